// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta converti: the batch conversion, several files at once.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "records/platform.h"
#include "tables/conversion.h"
#include "tables/pef.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"
#include "tramuta/options.h"
#include "tramuta/pef_side.h"
#include "tramuta/table_pair.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;
using tables::conversion;
using tables::fallback;
using tables::fate;
using tables::is_pef_name;
using tables::pass_result;
using tables::pass_status;
using tables::pef_result;
using tables::pick;
using tables::symbol_counts;
using tables::symbol_invalid;
using tables::symbol_other;
using tables::symbols;
using tables::table;
using tables::volume_name;

namespace tramuta {

const char* const converti_help =
    N_("Ogni file diventa NOME-cnv.txt accanto a sé (o nella --cartella): l'estensione lascia il\n"
       "posto a \"-cnv.txt\"; un nome che non esiste e non ha estensione prende \".bra\". Il file\n"
       "\"-\" è lo standard input; con --uscita - il file convertito va sullo standard output,\n"
       "scritto tutto alla fine della conversione.\n"
       "La tabella \"unicode\" è il testo UTF-8 in Braille Unicode (U+2800..U+28FF); con\n"
       "--se-manca un byte senza cella nella tabella voluta diventa 0 (zero), perde i punti 7 e 8\n"
       "(togli-78), diventa uno spazio (spazio) o fa rifiutare il file (errore). In un file\n"
       "unicode un carattere che non è braille né impaginazione è un errore, senza --se-manca.\n"
       "La tabella \"pef\" è un documento PEF 2008-1: -a pef scrive NOME.pef, con --larghezza\n"
       "e --righe (se no la riga e la pagina più lunghe), --titolo, --lingua, --fronte-retro.\n"
       "\n"
       "Esempi:\n"
       "  tramuta converti -d brf.cod -a italiano.cod dante.brf inglese.brf\n"
       "  tramuta converti -d brf.cod -a italiano.cod - -o - < dante.brf | tramuta mostra -t "
       "italiano.cod -\n"
       "  tramuta converti -d italiano.cod -a unicode --se-manca errore dante-it.bra\n"
       "\n"
       "Una perdita non ferma la conversione: il file è scritto come dice --se-manca e la sua\n"
       "riga dice che cosa è andato perso (byte resi 0 o spazio, punti 7 e 8 tolti, dati dopo\n"
       "un byte 26), come fa iconv -c; lo stato di uscita è allora 1.\n"
       "Quando più byte della tabella voluta hanno gli stessi punti, si scrive il byte stesso\n"
       "se la tabella voluta gli dà quei punti, se no l'ultimo elencato.\n"
       "\n"
       "Stato di uscita: 0 tutti i file convertiti, ogni cella arrivata; 1 un file non\n"
       "convertito o rifiutato (gli altri lo sono) o una perdita; 2 uso errato, una tabella che\n"
       "non si carica o una cartella di uscita che non esiste.\n");

runner setup_converti(CLI::App& app) {
  auto o = std::make_shared<converti_opts>();
  app.add_option("-d,--da", o->da, _("tabella dei codici dei file da convertire, o unicode"))
      ->type_name("TABELLA.cod")
      ->required();
  app.add_option("-a,--a", o->a, _("tabella dei codici dei file convertiti, o unicode"))
      ->type_name("TABELLA.cod")
      ->required();
  CLI::Option* cartella = app.add_option("-c,--cartella", o->cartella,
                                         _("cartella dei file convertiti (invece che accanto)"))
                              ->type_name("CARTELLA");
  app.add_option("-o,--uscita", o->uscita,
                 _("il file convertito, per un solo file dato (- lo standard output)"))
      ->type_name("FILE")
      ->excludes(cartella);
  CLI::Option* nome =
      app.add_option("--nome", o->nome,
                     _("il nome dei file convertiti: {nome} il nome del file senza estensione, "
                       "{est} la sua estensione (se manca: {nome}-cnv.txt)"))
          ->type_name("SCHEMA");
  app.add_flag_callback(
         "--stessa-estensione", [o] { o->nome = same_extension; },
         _("il file convertito tiene l'estensione del file: {nome}-cnv{est}"))
      ->excludes(nome);
  add_number(app, "-j,--lavori", o->lavori, 0, max_jobs,
             _("file convertiti insieme (0: uno per core)"));
  app.add_flag("--senza-avanzamento", o->senza_avanzamento,
               _("non mostra la riga dell'avanzamento sul terminale"));
  add_fallback_option(app, o->se_manca,
                      _("che cosa scrivere per un byte senza cella nella tabella voluta"));
  CLI::Option* se_manca = app.get_option("--se-manca");
  add_number(app, "--larghezza", o->larghezza, 1, max_width, _("celle per riga del PEF scritto"));
  add_number(app, "--righe", o->righe, 1, max_lines, _("righe per pagina del PEF scritto"));
  add_pef_options(app, o->pef);
  app.add_flag("--volumi", o->volumi, _("con -d pef, un file per volume (NOME-cnv-1.txt, ...)"));
  app.add_option("FILE", o->files, _("file da convertire (- lo standard input)"))->type_name("");
  return [o, se_manca](messages& m) {
    o->se_manca_data = se_manca->count() > 0;
    return converti(*o, m);
  };
}

namespace {

// Closes a source that no conversion took.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct job {
  names n;
  std::string opened;      // the host's name of the source
  std::string read_as;     // the same as the record layer opens it: without trailing blanks
  std::string shown;       // the source as the lines name it
  std::string error;       // filled when the file is not converted
  std::string output_key;  // the output as key() has it; empty for standard output
  // The checking: the source opened once, kept for its conversion; or, when
  // the file is there and yet cannot be opened, why (told at its turn).
  std::unique_ptr<std::FILE, file_closer> source;
  platform::failure unread;
  bool opened_once = false;  // the source's opening was tried
  bool reopen = false;       // its stream was let go early: it is opened again in its turn
  long long bytes = 0;
  std::unique_ptr<symbol_counts> counts;  // the source's symbols, until the file's line is out
  long long refused_at = 0;               // --se-manca errore: the position refused
  int refused_symbol = 0;
  data_cut cut;                    // data left out after a byte 26
  long long line = 0, column = 0;  // refused: where in the file, when told so
  std::string refused_text;        // refused: why, when told so
  adattato fitted;                 // impagina: what fitting changed
  long long volumes = 0;           // --volumi: the files written
  bool done = false;
};

// Each name reduced once to the host's full name, so that two spellings of
// one file (a/x.bra, ./a/x.bra) count as one, and folded to one case: names
// are matched without regard to case, so x-cnv.txt and X-cnv.txt end up as
// one file once either exists.
std::string key(const std::string& host) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(host, ec);
  if (!ec) p = std::filesystem::weakly_canonical(p, ec);
  std::string k = ec ? host : p.generic_string();
  for (char& c : k) c = platform::ascii_lower(c);
  return k;
}

// Names one source given on the command line, once: the name completed as
// the dialogue completes it (".bra" added to a name without extension that
// stands for nothing), the host's name that is opened, and the output's name
// as the host will write it. Nothing is opened here.
void name_job(job& j, const std::string& given, const converti_opts& o, const std::string& input) {
  if (given == stdio_name) {
    j.n.source = j.opened = j.read_as = input;
    j.n.output = o.uscita;
    j.shown = given;
    return;
  }
  j.n = name_conversion(given, o.cartella, o.nome, /*as_given=*/false);
  // Only a name that a completion changes asks which of the two is the file.
  if (j.n.error.empty() && j.n.source != given && entry_of(given) != platform::entry::none)
    j.n = name_conversion(given, o.cartella, o.nome, /*as_given=*/true);
  if (is_pef_name(o.a)) j.n.output = pef_output_name(j.n.output);
  if (!o.uscita.empty()) j.n.output = o.uscita;
  if (j.n.output != stdio_name) {
    j.n.output = host_name(j.n.output);
    // A name that cannot be used writes nothing.
    if (j.n.error.empty()) j.output_key = key(j.n.output);
  }
  j.shown = j.n.source;
  j.opened = host_name(j.n.source);
  std::string_view bare = j.n.source;
  while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
  j.read_as = bare.size() == j.n.source.size() ? j.opened : host_name(bare);
}

// Opens the source of j, the one opening of its checking: the stream is
// kept for the conversion. A source that cannot be opened is refused here
// when the name stands for nothing, a folder or no regular file; a file that
// is there and cannot be read is told as its conversion's failure.
void open_job(job& j, bool from_stdin) {
  j.opened_once = true;
  j.reopen = false;
  platform::failure why;
  j.source.reset(platform::open_read(j.read_as, why));
  if (j.source && input_file::after_opening != nullptr) input_file::after_opening(j.n.source);
  if (from_stdin) {
    if (!j.source) j.unread = why;
    return;
  }
  platform::entry e = j.source ? platform::entry::file : entry_of(why, j.opened);
  if (j.read_as != j.opened) {
    // A name with trailing blanks: the record layer reads it without them,
    // as the names of its fields are padded with blanks; what the name says
    // is the file, or why not, is the name as given.
    e = platform::entry_at(j.opened);
    if (e != platform::entry::file) j.source.reset();
  }
  if (e != platform::entry::file) {
    // A name too long is told as such, unless it is a folder or a special file.
    j.error = e == platform::entry::none && !j.n.error.empty() ? j.n.error : why_not(e);
    return;
  }
  if (!j.n.error.empty()) {
    j.error = j.n.error;
    j.source.reset();
    return;
  }
  j.shown = j.opened;
  if (!j.source) j.unread = why;
}

// The checking of a batch: each source opened once, in the order given, by
// the thread that converts it right after, and the files that would write
// the same output or read what another one writes refused. A file's fault
// is its source's own first, then a clash of names, as when every file was
// checked before the first conversion:
// - a source whose name is the output of a file of the batch is opened
//   before any conversion, as a conversion could make it;
// - a clash can depend on a later file (a source that a later file writes):
//   those writers are opened when the source is checked.
// The streams opened so, before their turn, are kept for it, up to
// max_held_ahead of them; past that, such a stream is let go and its file
// opened again in its turn (when it is read at all: a source that a file of
// the batch writes is refused). So a batch of any size holds at most one
// source per thread and max_held_ahead open.
class checking {
 public:
  static constexpr std::size_t max_held_ahead = 16;

  // Opens the sources that a conversion could make; the jobs are named.
  checking(std::vector<job>& jobs, const converti_opts& o)
      : jobs_(jobs), o_(o), source_keys_(jobs.size()) {
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
      if (!jobs_[i].output_key.empty()) writers_[jobs_[i].output_key].list.push_back(i);
      if (jobs_[i].n.error.empty()) source_keys_[i] = key(jobs_[i].opened);
    }
    for (std::size_t i = 0; i < jobs_.size(); ++i)
      if (!source_keys_[i].empty() && writers_.count(source_keys_[i]) > 0) open_ahead(i);
  }

  // Checks job i; every job before it is checked already.
  void check(std::size_t i) {
    job& j = jobs_[i];
    open_in_turn(i);
    if (j.error.empty()) check_names(i);
    if (!j.error.empty()) j.source.reset();
    std::string().swap(source_keys_[i]);
  }

 private:
  struct writers {
    std::vector<std::size_t> list;  // the jobs that write one output, in order
    std::size_t next = 0;           // the first of them not yet ruled out
    bool found = false;             // list[next] is the one that writes it
  };

  bool from_stdin(std::size_t i) const { return o_.files[i] == stdio_name; }

  void open_in_turn(std::size_t i) {
    job& j = jobs_[i];
    ahead_.erase(i);
    if (!j.opened_once || j.reopen) open_job(j, from_stdin(i));
  }

  // A job opened before its turn: a source that a conversion could make, or
  // the writer of an earlier job's source.
  void open_ahead(std::size_t k) {
    job& j = jobs_[k];
    if (j.opened_once) return;
    open_job(j, from_stdin(k));
    if (!j.source) return;
    if (ahead_.size() < max_held_ahead) {
      ahead_.insert(k);
    } else {
      j.source.reset();
      j.reopen = true;
    }
  }

  // True when job k's source passed its opening and k may write its output:
  // the output is no other name of the source itself.
  bool may_write(std::size_t k) {
    open_ahead(k);
    const job& j = jobs_[k];
    return j.error.empty() && source_keys_[k] != j.output_key;
  }

  // The first job that may write the output of key out; none when no job
  // does.
  std::optional<std::size_t> writer_of(const std::string& out) {
    auto it = writers_.find(out);
    if (it == writers_.end()) return std::nullopt;
    writers& w = it->second;
    while (!w.found && w.next < w.list.size()) {
      if (may_write(w.list[w.next]))
        w.found = true;
      else
        ++w.next;
    }
    if (!w.found) return std::nullopt;
    return w.list[w.next];
  }

  void check_names(std::size_t i) {
    job& j = jobs_[i];
    const std::string& src = source_keys_[i];
    if (!j.output_key.empty()) {
      if (j.output_key == src) {
        j.error = _("il file di uscita è il file stesso");
        return;
      }
      const std::optional<std::size_t> w = writer_of(j.output_key);
      if (w && *w != i) {
        j.error = format(_("ha lo stesso file di uscita di %1"), shown_name(jobs_[*w].shown));
        return;
      }
    }
    const std::optional<std::size_t> w = writer_of(src);
    if (w && *w != i) j.error = format(_("è il file di uscita di %1"), shown_name(jobs_[*w].shown));
  }

  std::vector<job>& jobs_;
  const converti_opts& o_;
  std::unordered_map<std::string, writers> writers_;
  std::vector<std::string> source_keys_;   // each source as key() has it, until checked
  std::unordered_set<std::size_t> ahead_;  // opened before their turn, streams kept
};

std::string reserve_temp(const char* stem, std::string& reason);

// The same with the reason as the record layer's failure (a missing
// temporary folder is a missing file), for a pass's result.
std::string reserve_temp(const char* stem, platform::failure& why);

// A temporary file that goes away with the object.
struct scratch {
  std::string name;
  ~scratch() {
    if (!name.empty()) platform::remove_file(name);
  }
};

// The PEF reader's streams on a source: each a new stream, at its start, on
// the file the checking opened. By its name as given where the host gives
// no second stream, or where the checking opened the name without its
// trailing blanks (the PEF reader has no fields that pad a name).
platform::stream_opener pef_streams_of(const job& j) {
  return [&j](platform::failure& why) -> std::FILE* {
    std::FILE* f = j.read_as == j.opened ? stream_from_start(j.source.get(), why) : nullptr;
    return f != nullptr ? f : platform::open_read(j.opened, why);
  };
}

// impagina: the source (a PEF read first as Unicode braille) fitted to the
// page through c, then written as PEF when that is the target.
pass_result fit_one(job& j, const converti_opts& o, const conversion& c,
                    const std::string& output) {
  pass_result r;
  table uni;
  uni.unicode = true;
  auto same = std::make_unique<conversion>();
  build_conversion(uni, uni, fallback::zero, *same);
  scratch read, fitted;
  std::string source = j.opened;
  if (is_pef_name(o.da)) {
    read.name = reserve_temp("tramuta-pef", r.reason);
    if (read.name.empty()) {
      r.status = pass_status::no_output;
      return r;
    }
    pef_result p = read_pef_file(pef_streams_of(j), read.name, *same, *j.counts);
    j.source.reset();  // from here on the pages are read from the document's cells
    if (p.pass.status == pass_status::refused) {
      j.line = p.error.line;
      j.column = p.error.column;
      j.refused_text = engine_text(p.error.text);
    }
    if (p.pass.status != pass_status::ok) return p.pass;
    source = read.name;
  }
  std::string to = output;
  if (is_pef_name(o.a)) {
    fitted.name = reserve_temp("tramuta-pagine", r.reason);
    if (fitted.name.empty()) {
      r.status = pass_status::no_output;
      return r;
    }
    to = fitted.name;
  }
  // The stream opened by the checking goes to the pass, which closes it.
  r = j.source ? fit_file(j.source.release(), j.opened, to, c, o.pagina, *j.counts, j.fitted)
               : fit_file(source, to, c, o.pagina, *j.counts, j.fitted);
  if (r.status != pass_status::ok || !is_pef_name(o.a)) return r;
  auto n = std::make_unique<symbol_counts>();
  pef_result p = write_pef_file(
      to, output, *same,
      writer_options(o.pef, j.shown, o.pagina.carta.larghezza, o.pagina.carta.righe), *n);
  if (p.pass.status == pass_status::refused) j.refused_text = engine_text(p.error.text);
  return p.pass;
}

void convert_one(job& j, const converti_opts& o, const conversion& c, const std::string& output) {
  j.counts = std::make_unique<symbol_counts>();
  pass_result r;
  const bool plain = !o.adatta && !is_pef_name(o.da) && !is_pef_name(o.a);
  if (!j.source) {
    // The file is there, and its opening failed: told as the pass tells it.
    r.status = pass_status::no_source;
    r.reason = j.unread;
  } else if (plain) {
    // The data a byte 26 leaves out of a print file are looked for in the
    // file just converted, through a second stream on it.
    platform::failure why;
    std::unique_ptr<std::FILE, file_closer> again(platform::read_again(j.source.get(), why));
    // The stream opened by the checking goes to the pass, which closes it.
    r = convert_file(j.source.release(), j.opened, output, c, *j.counts);
    if (r.status == pass_status::ok) {
      if (!again) again.reset(platform::open_read(j.read_as, why));
      std::string reason;
      if (again) (void)find_data_cut(again.get(), j.cut, reason);  // it was just read whole
    }
  } else if (o.adatta) {
    r = fit_one(j, o, c, output);
    j.source.reset();
    if (r.status == pass_status::refused && (j.line > 0 || !j.refused_text.empty())) {
      j.error = "rifiutato";
      return;
    }
  } else {
    if (!is_pef_name(o.da)) j.source.reset();  // the PEF writer reads its source by its name
    pef_result p =
        is_pef_name(o.da)
            ? read_pef_file(pef_streams_of(j), output, c, *j.counts, o.volumi)
            : write_pef_file(j.opened, output, c,
                             writer_options(o.pef, j.shown, o.larghezza, o.righe), *j.counts);
    j.source.reset();
    r = p.pass;
    j.volumes = p.volumes;
    if (r.status == pass_status::refused) {
      if (is_pef_name(o.da)) {
        j.line = p.error.line;
        j.column = p.error.column;
        j.refused_text = engine_text(p.error.text);
        if (r.where >= 0 && j.refused_text.empty()) j.refused_symbol = static_cast<int>(r.where);
        j.error = "rifiutato";
        return;
      }
      j.refused_text = engine_text(p.error.text);
      if (!line_column(j.opened, r.where, c.from_unicode, j.line, j.column)) j.line = 0;
    }
  }
  switch (r.status) {
    case pass_status::ok:
      j.bytes = r.bytes;
      break;
    case pass_status::no_source:
      j.error = format(_("impossibile leggere il file (%1)"), reason_words(r.reason));
      break;
    case pass_status::no_output:
      j.error = format(_("impossibile scrivere il file %1 (%2)"),
                       j.n.output == stdio_name ? output : j.n.output, reason_words(r.reason));
      break;
    case pass_status::refused:
      j.refused_at = r.where;
      for (int s = 0; s < symbols; ++s)
        if (c.refuses[s] && j.counts->seen[s] > 0) j.refused_symbol = s;
      j.error = _("rifiutato");
      if (c.from_unicode && !o.se_manca_data &&
          (j.refused_symbol == symbol_other || j.refused_symbol == symbol_invalid)) {
        // Text that is not Unicode braille: told where, and a PEF named so.
        if (!line_column(j.n.source, r.where, true, j.line, j.column)) j.line = 0;
        j.refused_text =
            j.refused_symbol == symbol_other
                ? _("un carattere che non è una cella braille né impaginazione (con --se-manca "
                    "zero diventa 0)")
                : _("byte che non sono UTF-8 (con --se-manca zero diventa 0)");
        if (looks_like_pef(j.n.source))
          j.refused_text += _("; il file è un documento PEF: si legge con -d pef");
      }
      break;
  }
}

// True when a symbol of the file did not arrive as its own cell.
bool lossy(const conversion& c, const symbol_counts& n) {
  return count_of(c, n, fate::no_cell) + count_of(c, n, fate::no_target) +
             count_of(c, n, fate::rescued) >
         0;
}

// What a byte 26 left out, for the file's line.
std::string cut_text(const data_cut& cut) {
  if (cut.at == 0) return "";
  return format(P_(", i dati finiscono al byte 26 alla posizione %1: %2 restano fuori",
                   ", i dati finiscono al byte 26 alla posizione %1: %2 restano fuori", cut.rest),
                cut.at, bytes_text(cut.rest));
}

// What impagina changed, for the file's line.
std::string fitted_text(const adattato& f, const converti_opts& o) {
  if (!o.adatta) return "";
  return format(_("; righe spezzate %1, parole tagliate %2, pagine %3 -> %4"), f.broken, f.cut,
                f.pages_before, f.pages_after);
}

// A Unicode source's characters that are no braille and bytes that are not
// UTF-8 refuse the file.
void strict_text(conversion& c) {
  for (int s : {symbol_other, symbol_invalid}) {
    c.refuses[s] = true;
    c.out[s][0] = 0;
  }
}

std::string progress_line(std::size_t done, std::size_t total, long long bytes) {
  char mib[32];
  std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  // The decimal comma, whatever the C locale writes.
  for (char* p = mib; *p != '\0'; ++p)
    if (*p == '.') *p = ',';
  return format(_("file %1 su %2, %3 MiB convertiti"), done, total, mib);
}

// A temporary file name in the system's temporary folder, reserved by an
// empty file that only this user may read; empty on failure.
std::string reserve_temp(const char* stem, platform::failure& why) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) {
    why = platform::failure_of(ENOENT);
    return {};
  }
  std::string name;
  std::FILE* f = platform::open_temp((dir / stem).string(), name, why, /*private_file=*/true);
  if (f == nullptr) return {};
  std::fclose(f);
  return name;
}

std::string reserve_temp(const char* stem, std::string& reason) {
  std::error_code ec;
  if ((void)std::filesystem::temp_directory_path(ec); ec) {
    reason = _("nessuna cartella temporanea");
    return {};
  }
  platform::failure why;
  std::string name = reserve_temp(stem, why);
  if (name.empty()) reason = reason_words(why);
  return name;
}

// The checks of the command line that come before any file is read: 0, or
// the exit status after the message.
int check_request(const converti_opts& o, messages& m) {
  if (o.files.empty()) {
    m.error("", _("nessun file da convertire"));
    return 2;
  }
  if (!o.uscita.empty() && o.files.size() != 1) {
    m.error("", format(_("--uscita vale per un solo file, non per %1"), o.files.size()));
    return 2;
  }
  if (o.uscita.empty() && std::find(o.files.begin(), o.files.end(), stdio_name) != o.files.end()) {
    m.error("", _("il file - (lo standard input) vuole --uscita"));
    return 2;
  }
  if (!o.nome.empty() && !pattern_error(o.nome).empty()) {
    m.error("", format(_("--nome %1: %2"), o.nome, pattern_error(o.nome)));
    return 2;
  }
  if (!o.cartella.empty()) {
    const platform::entry e = entry_of(o.cartella);
    if (e != platform::entry::folder) {
      m.error(o.cartella, e == platform::entry::none ? _("la cartella di uscita non esiste")
                                                     : _("non è una cartella"));
      return 2;
    }
  }
  return 0;
}

// The temporary files of standard input and standard output, removed with
// the object.
struct std_temps {
  std::string input;      // standard input, read whole
  std::string to_stdout;  // the converted file, copied to standard output at the end
  std_temps() = default;
  std_temps(const std_temps&) = delete;
  std_temps& operator=(const std_temps&) = delete;
  ~std_temps() {
    if (!input.empty()) platform::remove_file(input);
    if (!to_stdout.empty()) platform::remove_file(to_stdout);
  }
  // Makes those the run needs; false after the message.
  bool make(const converti_opts& o, messages& m) {
    std::string reason;
    if (o.files.front() == stdio_name && !spool_input(m.in(), input, reason)) {
      m.error("-", format(_("impossibile leggere lo standard input (%1)"), reason));
      return false;
    }
    if (o.uscita == stdio_name) {
      to_stdout = reserve_temp("tramuta-uscita", reason);
      if (to_stdout.empty()) {
        m.error("", format(_("impossibile creare un file temporaneo (%1)"), reason));
        return false;
      }
    }
    return true;
  }
};

// The threads that convert the jobs, each taking the next file not yet
// taken, checking it (one thread at a time, in the order of the files) and
// converting it; wait(i) returns once the job i is done.
class worker_pool {
 public:
  worker_pool(std::vector<job>& jobs, checking& check, const converti_opts& o, const conversion& c,
              const std::string& to_stdout)
      : jobs_(jobs), check_(check), o_(o), c_(c), to_stdout_(to_stdout) {
    unsigned n = o.lavori != 0 ? o.lavori : std::max(1u, std::thread::hardware_concurrency());
    n = static_cast<unsigned>(std::min<std::size_t>(n, jobs.size()));
    for (unsigned t = 0; t < n; ++t) threads_.emplace_back([this] { work(); });
  }
  ~worker_pool() {
    for (std::thread& t : threads_) t.join();
  }
  worker_pool(const worker_pool&) = delete;
  worker_pool& operator=(const worker_pool&) = delete;

  void wait(std::size_t i) {
    std::unique_lock<std::mutex> lock(mu_);
    cv_.wait(lock, [&] { return jobs_[i].done; });
  }

 private:
  void work() {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard<std::mutex> lock(check_mu_);
        i = next_++;
        if (i >= jobs_.size()) return;
        check_.check(i);
      }
      job& j = jobs_[i];
      if (j.error.empty())
        convert_one(j, o_, c_, j.n.output == stdio_name ? to_stdout_ : j.n.output);
      {
        std::lock_guard<std::mutex> lock(mu_);
        j.done = true;
      }
      cv_.notify_all();
    }
  }

  std::vector<job>& jobs_;
  checking& check_;
  const converti_opts& o_;
  const conversion& c_;
  const std::string& to_stdout_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::mutex check_mu_;
  std::size_t next_ = 0;  // under check_mu_
  std::vector<std::thread> threads_;
};

// The two tables of a run, and the words of their names.
struct sides {
  const table& from;
  const table& to;
  const conversion& c;
  const std::string& da;
  const std::string& a;
  const converti_opts& o;
};

// Writes the lines of one finished job; returns true when it failed or lost
// anything.
bool report(job& j, const sides& t, const std::string& to_stdout, messages& m) {
  const converti_opts& o = t.o;
  if (!j.error.empty() && (j.line > 0 || !j.refused_text.empty())) {
    std::string text = j.refused_text.empty() ? fell_text(t.c, t.from, j.refused_symbol, t.da, t.a)
                                              : j.refused_text;
    if (j.line > 0)
      position_error(m, j.shown, j.line, j.column, text);
    else
      m.error(j.shown, text);
    return true;
  }
  if (!j.error.empty() && j.refused_at > 0) {
    m.error(j.shown, format(_("rifiutato (--se-manca errore): alla posizione %1 %2"), j.refused_at,
                            fell_text(t.c, t.from, j.refused_symbol, t.da, t.a)));
    return true;
  }
  if (!j.error.empty()) {
    m.error(j.shown, j.error);
    return true;
  }
  const bool to_stdout_now = j.n.output == stdio_name;
  // Standard output carries the bytes unchanged; set only now, as a thread's
  // first use of the record layer puts the console streams in text mode.
  if (to_stdout_now) platform::binary_stream(stdout);
  if (to_stdout_now && !copy_to(to_stdout, m.out())) return true;  // told once, at the end
  std::string line = bytes_text(j.bytes) +
                     (is_pef_name(o.a)    ? " in PEF"
                      : is_pef_name(o.da) ? " da PEF"
                                          : encoding_text(t.from, t.to)) +
                     fallback_summary(t.c, *j.counts, t.da, t.a) + fitted_text(j.fitted, o) +
                     cut_text(j.cut);
  if (o.volumi)
    line += format(P_(", %1 volume: %2", ", %1 volumi: %2", j.volumes), j.volumes,
                   volume_name(j.n.output, 1) +
                       (j.volumes > 1 ? " ... " + volume_name(j.n.output, j.volumes) : ""));
  // Written as the fallback says, and yet a loss: as iconv -c does.
  const bool lost = lossy(t.c, *j.counts) || j.cut.at > 0;
  if (to_stdout_now && lost)
    m.warning(j.shown, line);
  else if (to_stdout_now)
    m.note(j.shown, line);
  else if (!m.quiet())
    m.out() << shown_name(j.shown) << " -> " << shown_name(j.n.output) << ": " << line << "\n"
            << std::flush;
  for (const auto& [page, row] : j.fitted.cuts)
    m.warning(j.shown, format(_("una parola più lunga di %1 celle tagliata: pagina %2, riga %3"),
                              o.pagina.carta.larghezza - o.pagina.margine, page, row));
  if (const long long more = j.fitted.cut - static_cast<long long>(j.fitted.cuts.size()); more > 0)
    m.warning(j.shown,
              format(P_("e altre %1 parole tagliate", "e altre %1 parole tagliate", more), more));
  const bool cut_words = o.severo && j.fitted.cut > 0;
  for (int s = 0; s < symbols; ++s) {
    long long times = j.counts->seen[s];
    if (!fell(t.c.what[s]) || times == 0) continue;
    std::string what = fell_text(t.c, t.from, s, t.da, t.a) + ": " + made_text(t.c, s, times);
    if (t.c.what[s] == fate::no_cell && !t.from.unicode)
      m.note(j.shown, what);
    else
      m.warning(j.shown, what);
  }
  return lost || cut_words;
}

}  // namespace

int converti(const converti_opts& o, messages& m) {
  if (int status = check_request(o, m); status != 0) return status;
  table from, to;
  if (!load_side_or_say(m, o.da, from) || !load_side_or_say(m, o.a, to)) return 2;
  if (o.volumi && (!is_pef_name(o.da) || o.uscita == stdio_name)) {
    m.error("", _("--volumi vale con -d pef, e non con --uscita -"));
    return 2;
  }
  if ((o.larghezza > 0 || o.righe > 0) && !is_pef_name(o.a)) {
    m.error("", _("--larghezza e --righe valgono per -a pef (per impaginare: tramuta impagina)"));
    return 2;
  }
  auto c = std::make_unique<conversion>();
  build_conversion(from, to, o.se_manca, *c, pick::same_byte);
  // Text that is no braille in a Unicode source refuses the file unless a
  // fallback is asked for.
  if (from.unicode && !is_pef_name(o.da) && !o.se_manca_data) strict_text(*c);

  // Standard input is read whole into a temporary file first; standard
  // output gets the converted file once it is complete.
  std_temps temps;
  if (!temps.make(o, m)) return 1;

  // Many names in few folders: each folder is read once for the whole batch.
  platform::folder_memo memo;
  std::vector<job> jobs(o.files.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) name_job(jobs[i], o.files[i], o, temps.input);
  checking check(jobs, o);

  // Lines go out in the order of the files given, each as soon as it and
  // every file before it are done.
  const sides t{from, to, *c, o.da, o.a, o};
  bool failed = false;
  long long bytes = 0;
  {
    worker_pool pool(jobs, check, o, *c, temps.to_stdout);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      pool.wait(i);
      failed = report(jobs[i], t, temps.to_stdout, m) || failed;
      jobs[i].counts.reset();
      bytes += jobs[i].bytes;
      if (!o.senza_avanzamento) m.progress(progress_line(i + 1, jobs.size(), bytes));
    }
  }
  m.clear_progress();
  if (o.adatta && !m.quiet() && o.uscita != stdio_name)
    m.out() << _("I numeri di pagina scritti nel testo restano dove sono: non sono rinumerati.\n");
  return failed ? 1 : 0;
}

}  // namespace tramuta
