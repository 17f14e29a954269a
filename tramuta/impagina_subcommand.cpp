// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta impagina: a print file, a Unicode braille file or a PEF fitted to a
// page of W cells by H lines, and converted as converti converts.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "tramuta/i18n.h"
#include "tramuta/options.h"
#include "tramuta/table_pair.h"
#include "tramuta/tramuta.h"

namespace tramuta {

// Declares the options of impagina on its CLI11 subcommand and returns the runner that starts the
// job. The options write straight into one shared converti_opts, so nothing is copied between
// parsing and running. Once the command line is parsed, the runner makes the one check that needs
// two options together, notes whether --se-manca was given, and leaves the conversion to converti
// with adatta set.
const char* const impagina_help =
    N_("Una riga di al più W celle resta com'è; una più lunga va a capo dopo\n"
       "l'ultimo spazio entro W (lo spazio cade); una parola più lunga di W è\n"
       "tagliata a W, e il taglio è detto con pagina e riga. Un salto pagina del\n"
       "file apre sempre una pagina nuova; una pagina di più di H righe continua\n"
       "su una nuova. Le celle non cambiano mai, solo dove vanno a capo righe e\n"
       "pagine; i numeri di pagina scritti nel testo restano dove sono. Un CR da\n"
       "solo va a capo. I nomi sono quelli di converti (NOME-cnv.txt, NOME.pef).\n"
       "Il file va all'embossatrice così com'è (una coda di stampa raw, una copia\n"
       "sulla porta): un driver che traduce i byte disfa la conversione.\n"
       "\n"
       "Esempi:\n"
       "  tramuta impagina -d brf.cod -a pef --larghezza 32 --righe 27 dante.brf\n"
       "  tramuta impagina -d pef -a brf.cod --larghezza 40 --righe 25 libro.pef\n"
       "\n"
       "Stato di uscita: 0 tutti i file impaginati; 1 un file non impaginato o\n"
       "rifiutato (o, con --severo, una parola tagliata); 2 uso errato o una\n"
       "tabella che non si carica.\n");

runner setup_impagina(CLI::App& app) {
  // Parsing happens after this function has returned, so the fields the options write to must
  // still exist then. The runner's copy of the pointer keeps them alive.
  auto o = std::make_shared<converti_opts>();
  o->adatta = true;
  app.add_option("-d,--da", o->da, _("tabella dei codici dei file, unicode o pef"))
      ->type_name("TABELLA.cod")
      ->required();
  app.add_option("-a,--a", o->a, _("tabella dei file scritti, unicode o pef"))
      ->type_name("TABELLA.cod")
      ->required();
  add_number(app, "--larghezza", o->pagina.carta.larghezza, 1, max_width,
             _("celle per riga della pagina"))
      ->required();
  add_number(app, "--righe", o->pagina.carta.righe, 1, max_lines, _("righe per pagina"))
      ->required();
  add_number(app, "--margine", o->pagina.margine, 0, max_width,
             _("celle vuote all'inizio di ogni riga (0)"));
  app.add_flag("--solo-lf", o->pagina.solo_lf, _("righe finite da LF invece che da CR LF"));
  // The option is worded as a negative and the field as a positive: giving the flag stores false,
  // and leaving it out keeps the default of converti_opts.
  app.add_flag_callback(
      "--senza-salto-finale", [o] { o->pagina.salto_finale = false; },
      _("nessun salto pagina dopo l'ultima"));
  app.add_flag("-s,--severo", o->severo, _("esce con 1 quando una parola è stata tagliata"));
  // Kept so that --uscita can exclude it: one names a folder, the other a single file, and CLI11
  // refuses the two together.
  CLI::Option* cartella = app.add_option("-c,--cartella", o->cartella,
                                         _("cartella dei file scritti (invece che accanto)"))
                              ->type_name("CARTELLA");
  app.add_option("-o,--uscita", o->uscita, _("il file scritto, di un solo file (- stdout)"))
      ->type_name("FILE")
      ->excludes(cartella);
  add_number(app, "-j,--lavori", o->lavori, 0, max_jobs,
             _("file impaginati insieme (0: uno per core)"));
  add_fallback_option(app, o->se_manca, _("un byte senza cella nella tabella voluta"));
  // Looked up by name, so add_fallback_option must have run first: CLI11 throws for an option that
  // is not there.
  CLI::Option* se_manca = app.get_option("--se-manca");
  add_pef_options(app, o->pef);
  app.add_option("FILE", o->files, _("file da impaginare (- lo standard input)"))->type_name("");
  return [o, se_manca](messages& m) {
    // The range of --margine allows up to max_width by itself, so it is compared with the width
    // here, when both are known. With --larghezza 32, a margin of 31 leaves one cell and 32 is
    // refused.
    if (o->pagina.margine >= o->pagina.carta.larghezza) {
      m.error("", format(_("--margine %1: il margine lascia la riga senza celle (--larghezza %2)"),
                         o->pagina.margine, o->pagina.carta.larghezza));
      return 2;
    }
    // A value typed by the user may equal the default, so the count tells them apart, not the
    // content of se_manca.
    o->se_manca_data = se_manca->count() > 0;
    return converti(*o, m);
  };
}

}  // namespace tramuta
