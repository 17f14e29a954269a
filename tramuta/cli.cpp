// The command line of tramuta, parsed with CLI11; messages in Italian.
#include <CLI/CLI.hpp>
#include <string>

#include "tramuta/tramuta.h"

namespace tramuta {

namespace {

void italian(CLI::App& app) {
  auto f = app.get_formatter();
  f->label("Usage", "Uso");
  f->label("OPTIONS", "OPZIONI");
  f->label("SUBCOMMAND", "SOTTOCOMANDO");
  f->label("SUBCOMMANDS", "SOTTOCOMANDI");
  f->label("Positionals", "Argomenti");
  f->label("REQUIRED", "OBBLIGATORIO");
  f->label("TEXT", "TESTO");
  f->label("UINT", "NUMERO");
  f->column_width(32);
}

void common(CLI::App& app) {
  app.option_defaults()->group("Opzioni");
  app.set_help_flag("-h,--help", "mostra questo aiuto ed esce");
}

// What went wrong on the command line, in Italian.
std::string usage_error(const CLI::ParseError& e) {
  std::string what = e.what();
  auto after_colon = [&] {
    std::size_t c = what.find(": ");
    return c == std::string::npos ? what : what.substr(c + 2);
  };
  auto before_colon = [&] { return what.substr(0, what.find(':')); };
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr)
    return "argomenti non previsti: " + after_colon();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr)
    return before_colon() + ": manca il valore";
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr ||
      dynamic_cast<const CLI::ValidationError*>(&e) != nullptr)
    return "valore non valido: " + after_colon();
  const bool required = dynamic_cast<const CLI::RequiredError*>(&e) != nullptr;
  if (required && what.find("subcommand") != std::string::npos)
    return "manca il sottocomando (converti, verifica, analizza o mostra)";
  if (required) return "manca l'opzione " + what.substr(0, what.find(' '));
  return "uso errato: " + what;
}

}  // namespace

int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err, bool progress) {
  CLI::App app{"tramuta: converte, verifica e mostra file Braille e tabelle dei codici", "tramuta"};
  italian(app);
  common(app);
  app.set_version_flag("--version", std::string("tramuta ") + version,
                       "mostra la versione ed esce");
  app.require_subcommand(1);

  converti_opts co;
  co.progress = progress;
  CLI::App* conv = app.add_subcommand(
      "converti", "converte i file da una tabella dei codici a un'altra, come Tramutex");
  common(*conv);
  conv->group("Sottocomandi");
  conv->add_option("--da", co.da, "tabella dei codici dei file da convertire")
      ->type_name("TABELLA.cod")
      ->required();
  conv->add_option("--a", co.a, "tabella dei codici dei file convertiti")
      ->type_name("TABELLA.cod")
      ->required();
  conv->add_option("--cartella", co.cartella, "cartella dei file convertiti (invece che accanto)")
      ->type_name("CARTELLA");
  conv->add_option("--lavori", co.lavori, "file convertiti insieme (0: uno per core)")
      ->type_name("N");
  conv->add_option("FILE", co.files, "file da convertire")->type_name("");

  verifica_opts vo;
  CLI::App* ver = app.add_subcommand("verifica", "controlla tabelle dei codici senza convertire");
  common(*ver);
  ver->group("Sottocomandi");
  ver->add_flag("--severo", vo.severo, "tratta gli avvisi come errori");
  ver->add_option("TABELLA.cod", vo.tables, "tabelle da controllare")->type_name("");

  analizza_opts ao;
  CLI::App* ana = app.add_subcommand(
      "analizza", "dice prima di convertire quali byte passano, cambiano o vanno persi");
  common(*ana);
  ana->group("Sottocomandi");
  ana->add_option("--da", ao.da, "tabella dei codici del file")
      ->type_name("TABELLA.cod")
      ->required();
  ana->add_option("--a", ao.a, "tabella dei codici voluta")->type_name("TABELLA.cod")->required();
  ana->add_option("FILE", ao.file, "file da analizzare")->type_name("")->required();

  mostra_opts mo;
  CLI::App* mos = app.add_subcommand("mostra", "mostra le celle del file in Braille Unicode");
  common(*mos);
  mos->group("Sottocomandi");
  mos->add_option("--tabella", mo.tabella, "tabella dei codici del file")
      ->type_name("TABELLA.cod")
      ->required();
  mos->add_flag("--affianca", mo.affianca, "mostra accanto a ogni riga i byte come caratteri");
  mos->add_option("FILE", mo.file, "file da mostrare")->type_name("")->required();

  importa_opts io;
  CLI::App* imp = app.add_subcommand(
      "importa", "legge tabelle pubbliche (liblouis, BRLTTY) e ne fa una tabella dei codici");
  common(*imp);
  imp->group("Sottocomandi");
  imp->add_option("-o,--uscita", io.uscita,
                  "tabella dei codici da scrivere (- per lo standard output)")
      ->type_name("USCITA.cod");
  imp->add_option("--codifica", io.codifica, "codifica a 8 bit dei byte (ISO-8859-1 se manca)")
      ->type_name("CODIFICA");
  imp->add_option("--titolo", io.titolo, "titolo della tabella (se manca, quello della fonte)")
      ->type_name("TITOLO");
  imp->add_option("TABELLA", io.tables, "tabelle .dis, .ctb, .utb, .ttb ... da importare")
      ->type_name("")
      ->required();

  esporta_opts eo;
  CLI::App* esp = app.add_subcommand(
      "esporta", "scrive una tabella dei codici come tabella liblouis (.dis) o BRLTTY (.ttb)");
  common(*esp);
  esp->group("Sottocomandi");
  esp->add_option("--formato", eo.formato, "dis (liblouis) o ttb (BRLTTY)")
      ->type_name("dis|ttb")
      ->required();
  esp->add_option("--codifica", eo.codifica, "codifica a 8 bit dei byte (ISO-8859-1 se manca)")
      ->type_name("CODIFICA");
  esp->add_option("-o,--uscita", eo.uscita, "file da scrivere (- per lo standard output)")
      ->type_name("FILE");
  esp->add_option("TABELLA.cod", eo.tabella, "tabella dei codici da esportare")
      ->type_name("")
      ->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    std::string cmd = "tramuta";
    for (const CLI::App* s : app.get_subcommands()) cmd += " " + s->get_name();
    if (cmd == "tramuta" && argc > 1 && argv[1][0] != '-')
      err << cmd << ": sottocomando sconosciuto: " << argv[1] << "\n";
    else
      err << cmd << ": " << usage_error(e) << "\n";
    err << "per l'aiuto: " << cmd << " --help\n";
    return 2;
  }

  if (conv->parsed()) return converti(co, out, err);
  if (ver->parsed()) return verifica(vo, out, err);
  if (ana->parsed()) return analizza(ao, out, err);
  if (imp->parsed()) return importa(io, out, err);
  if (esp->parsed()) return esporta(eo, out, err);
  return mostra(mo, out, err);
}

}  // namespace tramuta
