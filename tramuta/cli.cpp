// SPDX-License-Identifier: LGPL-2.1-or-later
// The command line of tramuta, parsed with CLI11; messages in Italian,
// or in the language of the catalogue (i18n.h). The
// subcommands are listed once, in subcommands(); subcommand.h tells how one
// joins.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "records/platform.h"
#include "tramuta/i18n.h"
#include "tramuta/options.h"
#include "tramuta/subcommand.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;

namespace tramuta {

namespace {

// Every subcommand, in the order of the help.
const std::vector<subcommand>& subcommands() {
  // Built at the first call and kept for the whole run, so the reference handed out stays valid.
  // The texts are stored as written and pass through _() only where they are used. The subcommand
  // aiuto is not here: parse_and_run adds it by hand, and subcommand_names does not list it.
  static const std::vector<subcommand> list = {
      {"converti", N_("converte file da una tabella dei codici a un'altra"), converti_help,
       setup_converti},
      {"impagina", N_("adatta i file a W celle per H righe e li converte"), impagina_help,
       setup_impagina},
      {"verifica", N_("controlla tabelle dei codici senza convertire"), verifica_help,
       setup_verifica},
      {"analizza", N_("dice quali byte una conversione cambia o perde"), analizza_help,
       setup_analizza},
      {"mostra", N_("mostra le celle dei file in Braille Unicode"), mostra_help, setup_mostra},
      {"indovina", N_("dice la tabella di un file, e come sta sulla carta"), indovina_help,
       setup_indovina},
      {"importa", N_("fa una tabella dei codici da liblouis o BRLTTY"), importa_help,
       setup_importa},
      {"esporta", N_("fa una tabella liblouis o BRLTTY da una .cod"), esporta_help, setup_esporta},
      {"tabelle", N_("elenca le tabelle che un nome senza cartella trova"), tabelle_help,
       setup_tabelle},
  };
  return list;
}

const char* const main_help =
    N_("Esempi:\n"
       "  tramuta converti -d brf.cod -a italiano.cod dante.brf inglese.brf\n"
       "  tramuta verifica *.cod\n"
       "  tramuta aiuto converti\n"
       "\n"
       "Stato di uscita: 0 riuscito; 1 un file non convertito, una perdita o un errore trovato;\n"
       "2 uso errato o un file che non si può leggere.\n");

// Joins the names for the error messages, with " o " before the last and a comma before the
// others: "converti, impagina, ... , esporta o tabelle". A single name would get no separator.
std::string subcommand_names() {
  std::string s;
  const auto& list = subcommands();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) s += i + 1 == list.size() ? _(" o ") : ", ";
    s += list[i].name;
  }
  return s;
}

// CLI11 gives a subcommand the formatter of its parent, so one call on the main app relabels the
// help of them all.
void italian(CLI::App& app) {
  auto f = app.get_formatter();
  f->label("Usage", _("Uso"));
  f->label("OPTIONS", _("OPZIONI"));
  f->label("SUBCOMMAND", _("SOTTOCOMANDO"));
  f->label("SUBCOMMANDS", _("SOTTOCOMANDI"));
  f->label("Positionals", _("Argomenti"));
  f->label("REQUIRED", _("OBBLIGATORIO"));
  f->label("TEXT", _("TESTO"));
  f->label("UINT", _("NUMERO"));
  f->label("Excludes", _("Esclude"));
  f->column_width(30);
}

// The licence, under the version line.
constexpr const char* licence =
    N_("Licenza LGPL-2.1-or-later: GNU Lesser General Public License, versione 2.1\n"
       "o successiva, <https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html>.\n"
       "È software libero: lo si può cambiare e ridistribuire. Non c'è alcuna\n"
       "garanzia, nei limiti permessi dalla legge.");

// Called on the main app and on each subcommand, so that help and version work on either side of
// the subcommand's name. The group comes first because CLI11 copies the defaults into an option
// when it is added: set later, it would miss these flags.
void common(CLI::App& app) {
  app.option_defaults()->group(_("Opzioni"));
  app.set_help_flag("-h,--help,--aiuto", _("mostra questo aiuto ed esce"));
  app.set_version_flag("-V,--version,--versione",
                       std::string("tramuta ") + version + "\n" + _(licence),
                       _("mostra la versione e la licenza ed esce"));
}

// The options that a subcommand needs. CLI11 would check them before it
// looks for unknown options, so that a missing one would hide an unknown
// one: they are checked here, once the whole line is read.
struct needed {
  CLI::App* app;
  // Owned by the CLI::App, so they are valid only as long as it lives.
  std::vector<CLI::Option*> options;
};

// Must run after the subcommand's setup, which adds the options. It clears the required mark, so
// CLI11 no longer complains by itself, and writes the duty into the description, so the help still
// tells it. missing() does the check later.
needed take_required(CLI::App& app) {
  needed n{&app, {}};
  for (CLI::Option* o : app.get_options()) {
    if (!o->get_required()) continue;
    o->required(false);
    o->description(format(o->get_positional() ? _("%1 (obbligatorio)") : _("%1 (obbligatoria)"),
                          o->get_description()));
    n.options.push_back(o);
  }
  return n;
}

// "manca l'opzione --da", "manca l'argomento FILE", or "" when nothing is
// missing.
std::string missing(const needed& n) {
  // Goes in the order the options were added and names only the first one absent, even when
  // several are.
  for (const CLI::Option* o : n.options) {
    if (o->count() > 0) continue;
    if (o->get_positional()) return format(_("manca l'argomento %1"), o->get_name());
    return format(_("manca l'opzione %1"), o->get_name());
  }
  return "";
}

// The arguments named by an ExtrasError, in the order given.
std::vector<std::string> extras_of(const std::string& what) {
  std::vector<std::string> v;
  // A text ending in "not expected: b a" gives the words b and a, turned round below to a, b.
  // Without ": " the result is empty.
  std::size_t c = what.find(": ");
  if (c == std::string::npos) return v;
  std::istringstream in(what.substr(c + 2));
  for (std::string w; in >> w;) v.push_back(w);
  // CLI11 joins them last first.
  std::reverse(v.begin(), v.end());
  return v;
}

// A lone "-" is not an option, since it stands for standard input as a file name; hence the size
// above 1.
bool looks_like_option(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

// What went wrong on the command line, in Italian. top: no subcommand was
// recognised.
std::string usage_error(const CLI::ParseError& e, bool top) {
  // CLI11 tells some cases apart only in its English text, so the searches below depend on its
  // wording. A text that none of them knows ends in the last line, which shows it as it is.
  std::string what = e.what();
  auto before_colon = [&] { return what.substr(0, what.find(':')); };
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    std::vector<std::string> extras = extras_of(what);
    std::string options, others;
    for (const std::string& a : extras) {
      // Options and other words are gathered apart, because an unknown option is reported first
      // and alone: with "-z foo" only -z is named.
      std::string& to = looks_like_option(a) ? options : others;
      to += (to.empty() ? "" : " ") + a;
    }
    if (!options.empty())
      return format(options.find(' ') == std::string::npos ? _("opzione sconosciuta: %1")
                                                           : _("opzioni sconosciute: %1"),
                    options);
    if (top) return format(_("sottocomando sconosciuto: %1"), extras.front());
    return format(_("argomenti non previsti: %1"), others);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // From "--da: At Most 1 required but received 2" the part before the colon, --da, goes into
    // the message. Any other mismatch is told as a missing value.
    if (what.find("At Most") != std::string::npos)
      return format(_("%1: opzione data più di una volta"), before_colon());
    return format(_("%1: manca il valore"), before_colon());
  }
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&e) != nullptr) {
    std::size_t c = what.find(": ");
    return format(_("valore non valido: %1"), c == std::string::npos ? what : what.substr(c + 2));
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr) {
    std::size_t x = what.find(" excludes ");
    // The marker " excludes " is 10 characters long, so x + 10 is where the second name starts.
    if (x != std::string::npos)
      return format(_("%1 e %2 non vanno insieme"), what.substr(0, x), what.substr(x + 10));
  }
  const bool required = dynamic_cast<const CLI::RequiredError*>(&e) != nullptr;
  if (required && what.find("subcommand") != std::string::npos)
    return format(_("manca il sottocomando (%1)"), subcommand_names());
  if (required) return format(_("manca l'opzione %1"), what.substr(0, what.find(' ')));
  return format(_("uso errato: %1"), what);
}

// Builds the parser, reads the line, then runs the one subcommand chosen. cmd is handed back to
// run(), which needs the name for a failure found after this returns. Usage errors give 2, help
// gives 0, and otherwise the status is the runner's.
int parse_and_run(int argc, const char* const argv[], std::istream& in, std::ostream& out,
                  std::ostream& err, bool progress, std::string& cmd) {
  CLI::App app{_("tramuta: converte, verifica e mostra file Braille e tabelle dei codici"),
               "tramuta"};
  italian(app);
  common(app);
  app.require_subcommand(1);
  app.footer(_(main_help));

  // One variable for all the subcommands: their flags write to it through a reference while the
  // line is parsed, so it has to outlive app.parse.
  verbosity level = verbosity::normal;
  struct entry {
    CLI::App* app;
    runner run;
    needed need;
  };
  std::vector<entry> entries;
  for (const subcommand& s : subcommands()) {
    CLI::App* sub = app.add_subcommand(s.name, _(s.summary));
    common(*sub);
    sub->group(_("Sottocomandi"));
    CLI::Option* q = sub->add_flag_callback(
        "-q,--silenzioso", [&level] { level = verbosity::quiet; }, _("scrive solo gli errori"));
    CLI::Option* v = sub->add_flag_callback(
        "-v,--dettagli", [&level] { level = verbosity::verbose; }, _("scrive anche le note"));
    q->excludes(v);
    sub->footer(_(s.help));
    runner r = s.setup(*sub);
    // take_required comes after setup, or it would find no options to take.
    entries.push_back({sub, std::move(r), take_required(*sub)});
  }

  std::string topic;
  CLI::App* aiuto =
      app.add_subcommand("aiuto", _("mostra l'aiuto di tramuta o di un sottocomando"));
  aiuto->alias("help");
  common(*aiuto);
  aiuto->group(_("Sottocomandi"));
  aiuto->add_option("SOTTOCOMANDO", topic, _("il sottocomando di cui mostrare l'aiuto"))
      ->type_name("");

  try {
    // Help and version also arrive as exceptions, and their types derive from ParseError: their
    // handlers must stand before it, or a request for help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // When a subcommand was read before --help, app.help() gives that subcommand's help.
    out << fit_width(app.help());
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    out << fit_width(app.help("", CLI::AppFormatMode::All));
    return 0;
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    cmd = "tramuta";
    for (const CLI::App* s : app.get_subcommands()) cmd += " " + s->get_name();
    std::string why = usage_error(e, cmd == "tramuta");
    // A word where the subcommand goes that names none.
    if (cmd == "tramuta" && app.get_subcommands().empty()) {
      // Looks at the first argument only, as each path breaks. For "tramuta foo -x" it names foo
      // as the unknown subcommand, where usage_error would have named -x. With no arguments the
      // message on the missing subcommand stays, and a leading "--" keeps it too.
      for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--") break;
        why = format(
            looks_like_option(a) ? _("opzione sconosciuta: %1") : _("sottocomando sconosciuto: %1"),
            a);
        break;
      }
    }
    err << cmd << ": " << why << "\n";
    err << format(_("per l'aiuto: %1 --help"), cmd) << "\n";
    return 2;
  }

  if (aiuto->parsed()) {
    if (topic.empty()) {
      // The formatter is called directly because app.help() would pass to the subcommand just
      // read, aiuto, and print its help instead.
      out << fit_width(app.get_formatter()->make_help(&app, "tramuta", CLI::AppFormatMode::Normal));
      return 0;
    }
    for (const entry& x : entries) {
      if (x.app->get_name() == topic) {
        out << fit_width(x.app->help("tramuta"));
        return 0;
      }
    }
    err << "tramuta aiuto: " << format(_("sottocomando sconosciuto: %1"), topic) << "\n"
        << format(_("i sottocomandi: %1"), subcommand_names()) << "\n";
    return 2;
  }
  for (const entry& x : entries) {
    if (!x.app->parsed()) continue;
    cmd = "tramuta " + x.app->get_name();
    // By now the whole line has been accepted, so an unknown option has already been reported in
    // place of a missing one.
    if (std::string why = missing(x.need); !why.empty()) {
      err << cmd << ": " << why << "\n";
      err << format(_("per l'aiuto: %1 --help"), cmd) << "\n";
      return 2;
    }
    messages m(x.app->get_name(), in, out, err, level, progress);
    int status = x.run(m);
    // The progress is cleared before returning, ahead of anything run() may still write to err.
    m.clear_progress();
    return status;
  }
  return 2;
}

}  // namespace

// reader_gone is asked only after a failed flush of out, and may be null: the failure then counts
// as an ordinary write error.
int run(int argc, const char* const argv[], std::istream& in, std::ostream& out, std::ostream& err,
        bool progress, bool (*reader_gone)()) {
  // Stands as the prefix until parse_and_run puts the subcommand in, as in "tramuta mostra: ...".
  std::string cmd = "tramuta";
  int status = parse_and_run(argc, argv, in, out, err, progress, cmd);
  // A reader that stopped early (head) is no failure of the run: it ends
  // quietly, as the tools of the shell do; its temporaries are gone by now.
  if (!out.flush() && reader_gone != nullptr && reader_gone()) {
    (void)err.flush();
    return platform::broken_pipe_status;
  }
  // What could not reach the user is a failure, said where it still can be.
  if (!out.flush()) {
    err << cmd << ": " << _("impossibile scrivere lo standard output") << "\n";
    // Replaces whatever status the subcommand gave, a 2 included.
    status = 1;
  }
  // With err itself failing there is nowhere left to write, so the status alone tells it.
  if (!err.flush()) status = 1;
  return status;
}

}  // namespace tramuta
