// tramuta: the batch companion of Tramutex. Converts many print files at
// once, checks code tables, reports what a conversion would lose, and shows
// a file's cells as Unicode braille. Its messages go to the streams given;
// every subcommand returns the exit status.
#ifndef TRAMUTEX_TRAMUTA_TRAMUTA_H_
#define TRAMUTEX_TRAMUTA_TRAMUTA_H_

#include <ostream>
#include <string>
#include <vector>

namespace tramuta {

constexpr const char* version = "1.0";

struct converti_opts {
  std::string da;        // source table
  std::string a;         // target table
  std::string cartella;  // folder of the outputs; empty: beside each source
  std::vector<std::string> files;
  unsigned lavori = 0;    // files converted at once; 0: one per core
  bool progress = false;  // a progress line on err
};

// Converts each file as one run of the interactive program would, on several
// threads. out gets the unmatched dot codes, then one line per file in the
// order given. Returns 0 when every file was converted, 1 when any failed,
// 2 when a table does not load or no file is given.
int converti(const converti_opts& o, std::ostream& out, std::ostream& err);

struct verifica_opts {
  std::vector<std::string> tables;
  bool severo = false;  // warnings count as errors
};

// Checks code tables: the loader's verdict, the header's number and title,
// and what the loader accepts without a word. Returns 0 when clean, 1 on
// errors (or warnings with severo), 2 when no table is given.
int verifica(const verifica_opts& o, std::ostream& out, std::ostream& err);

struct analizza_opts {
  std::string da;
  std::string a;
  std::string file;
};

// The report of what converting file from da to a keeps and loses. Returns
// 0 when nothing is lost, 1 otherwise, 2 when a table or the file cannot be
// read.
int analizza(const analizza_opts& o, std::ostream& out, std::ostream& err);

struct mostra_opts {
  std::string tabella;
  std::string file;
  bool affianca = false;  // the bytes as characters beside the cells
};

// Writes the file's cells as Unicode braille in UTF-8, line by line, with a
// legend. Returns 0, or 2 when the table or the file cannot be read.
int mostra(const mostra_opts& o, std::ostream& out, std::ostream& err);

struct importa_opts {
  std::vector<std::string> tables;
  std::string uscita;  // the code table to write; "-" for standard output
  std::string codifica = "ISO-8859-1";
  std::string titolo;
};

// Reads public braille tables (liblouis, BRLTTY) and writes them as one code
// table, with a report on err. Returns 0 when written, 1 when the tables have
// errors (nothing written) or the file cannot be written, 2 for a usage
// error, a table that cannot be read or an unknown code page.
int importa(const importa_opts& o, std::ostream& out, std::ostream& err);

struct esporta_opts {
  std::string tabella;
  std::string formato;  // "dis" or "ttb"
  std::string codifica = "ISO-8859-1";
  std::string uscita;  // "-" for standard output
};

// Writes a code table as a liblouis display table or a BRLTTY text table.
// Returns 0 when written, 1 when the table is irregular or the file cannot
// be written, 2 for a usage error or a table that cannot be read.
int esporta(const esporta_opts& o, std::ostream& out, std::ostream& err);

// Parses the command line and runs the subcommand. progress allows the
// progress line of converti (err is a terminal). Returns the exit status; 2
// for a usage error, 0 after --help or --version.
int run(int argc, const char* const argv[], std::ostream& out, std::ostream& err, bool progress);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_TRAMUTA_H_
