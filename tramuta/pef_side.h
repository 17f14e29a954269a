// SPDX-License-Identifier: LGPL-2.1-or-later
// PEF on the command line of tramuta: the name `pef` where a table goes,
// the options of a PEF output, a PEF source read as Unicode braille, and
// errors told with the line and column of the file.
#ifndef TRAMUTEX_TRAMUTA_PEF_SIDE_H_
#define TRAMUTEX_TRAMUTA_PEF_SIDE_H_

#include <string>
#include <string_view>

#include "tables/pef.h"
#include "tramuta/messages.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tramuta {

class input_file;

// The options of a PEF output, on converti and impagina.
struct pef_opts {
  std::string titolo;  // dc:title; empty: the source's name without extension
  std::string lingua;  // dc:language
  bool fronte_retro = false;
};

// Adds --titolo, --lingua and --fronte-retro to a subcommand.
void add_pef_options(CLI::App& app, pef_opts& o);

// The writer's options for one source: the title from the source's name
// when none is given.
tables::pef_options writer_options(const pef_opts& o, std::string_view source, long long cols,
                                   long long rows);

// The output name for a PEF: NAME.pef in the place of NAME-cnv.txt.
std::string pef_output_name(const std::string& converted);

// "FILE:RIGA:COLONNA: errore: text" on standard error.
void position_error(messages& m, std::string_view file, long long line, long long column,
                    std::string_view text);

// The line and column (from 1) of the byte at position where (from 1) of a
// file: lines end at line feeds; in a Unicode source a column is a UTF-8
// character. False when the file cannot be read.
bool line_column(const std::string& path, long long where, bool unicode, long long& line,
                 long long& column);

// True when the start of the file looks like a PEF document.
bool looks_like_pef(const std::string& path);

// True when a file name ends with ".pef" (in any case).
bool is_pef_file_name(std::string_view name);

// Checks a PEF document for verifica: each break of a rule as
// "FILE:RIGA:COLONNA: errore: ..." on standard output, then the summary
// line. Returns 0 when it holds, 1 when it breaks a rule, 2 when it cannot
// be read.
int verifica_pef(messages& m, const std::string& shown, const input_file& in);

// A PEF source read once into a temporary file of Unicode braille (rows
// end with CR LF, pages with a form feed), which goes away with the object,
// for the subcommands that read Unicode braille. A document that breaks a
// rule is told with its line and column.
class pef_input {
 public:
  pef_input(messages& m, const std::string& shown, const input_file& in);
  ~pef_input();
  pef_input(const pef_input&) = delete;
  pef_input& operator=(const pef_input&) = delete;

  bool ok() const { return ok_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool ok_ = false;
};

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_PEF_SIDE_H_
