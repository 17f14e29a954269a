// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta: the batch companion of Tramutex. Converts many print files at
// once, checks code tables, reports what a conversion would lose, and shows
// a file's cells as Unicode braille. Each subcommand writes through the
// messages of its run (messages.h) and returns the exit status; subcommand.h
// tells how one joins the command line.
#ifndef TRAMUTEX_TRAMUTA_TRAMUTA_H_
#define TRAMUTEX_TRAMUTA_TRAMUTA_H_

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "tables/conversion.h"
#include "tramuta/impagina.h"
#include "tramuta/messages.h"
#include "tramuta/pef_side.h"
#include "tramuta/subcommand.h"

namespace tramuta {

constexpr const char* version = "1.0";

// The most files converted at once.
constexpr long long max_jobs = 256;

struct converti_opts {
  std::string da;        // source table
  std::string a;         // target table
  std::string cartella;  // folder of the outputs; empty: beside each source
  std::string uscita;    // the output of the one file given; "-": standard output
  std::vector<std::string> files;
  unsigned lavori = 0;  // files converted at once; 0: one per core
  tables::fallback se_manca = tables::fallback::zero;
  bool senza_avanzamento = false;  // no progress line
  std::string nome;                // the pattern of the outputs' names; empty: NOME-cnv.txt
  bool se_manca_data = false;      // --se-manca was given: a Unicode source's other text falls back
  pef_opts pef;                    // a PEF output's title, language and sides
  bool volumi = false;             // -d pef: one file per volume
  long long larghezza = 0;         // a PEF output's cols; 0: its longest line
  long long righe = 0;             // a PEF output's rows; 0: its longest page
  bool adatta = false;             // impagina: each file is fitted to the page first
  adattamento pagina;              // impagina: the page and the layout of the lines
  bool severo = false;             // impagina: a word cut makes the status 1
};

// Converts each file as one run of the interactive program would, on several
// threads. Writes one line per file in the order given, with the bytes made
// 0, and the unmatched cells of the files that hold them. Returns 0 when
// every file was converted, 1 when any failed, 2 when a table does not load
// or no file is given.
int converti(const converti_opts& o, messages& m);
runner setup_converti(CLI::App& app);
extern const char* const converti_help;

// Fits each file to a page of W cells by H lines, converting it as converti
// does (o.adatta set, o.pagina the page), with converti's names, lines and
// statuses; with severo a word cut at the width makes the status 1.
runner setup_impagina(CLI::App& app);
extern const char* const impagina_help;

struct verifica_opts {
  std::vector<std::string> tables;
  bool severo = false;  // warnings count as errors
};

// Checks code tables: the loader's verdict, the header's number and title,
// and what the loader accepts without a word. Returns 0 when clean, 1 on
// errors (or warnings with severo), 2 when a table cannot be read or none is
// given.
int verifica(const verifica_opts& o, messages& m);
runner setup_verifica(CLI::App& app);
extern const char* const verifica_help;

struct analizza_opts {
  std::string da;
  std::string a;
  std::vector<std::string> files;
  tables::fallback se_manca = tables::fallback::zero;  // the fallback whose effect is told
  paper carta;                                         // the paper of the layout report
  bool severo = false;  // a layout that does not fit the paper makes the status 1
};

// The report of what converting each file from da to a keeps and loses.
// Then how the file lays out on paper. Returns 0 when nothing is lost, 1
// otherwise (or, severo, when the layout does not fit the paper), 2 when a
// table or a file cannot be read.
int analizza(const analizza_opts& o, messages& m);
runner setup_analizza(CLI::App& app);
extern const char* const analizza_help;

struct mostra_opts {
  std::string tabella;
  std::vector<std::string> files;
  bool affianca = false;       // the bytes as characters beside the cells
  bool senza_legenda = false;  // no legend after the cells
};

// Writes each file's cells as Unicode braille in UTF-8, line by line, with a
// legend. Returns 0, or 2 when the table or a file cannot be read.
int mostra(const mostra_opts& o, messages& m);
runner setup_mostra(CLI::App& app);
extern const char* const mostra_help;

struct indovina_opts {
  std::vector<std::string> files;    // print files; names ending in .cod are candidates
  std::vector<std::string> tabelle;  // folders whose .cod files are candidates
  paper carta;                       // the paper of the layout report
  bool severo = false;               // a layout that does not fit the paper is a finding
  bool solo_migliore = false;        // print only the first table's name
};

// Ranks the candidate tables (those named, those of the folders, else those
// of the current folder) for each file, best first, then the layout of the
// file on paper. Returns 0 when one table stands clearly first for every
// file, 1 when the best cannot be told apart from a table that gives other
// cells, when no table fits, or (severo) when the layout does not fit the
// paper; 2 when a file cannot be read or no table loads.
int indovina(const indovina_opts& o, messages& m);
runner setup_indovina(CLI::App& app);
extern const char* const indovina_help;

struct importa_opts {
  std::vector<std::string> tables;
  std::string uscita;  // the code table to write; "-" for standard output
  std::string codifica = "ISO-8859-1";
  std::string titolo;
};

// Reads public braille tables (liblouis, BRLTTY) and writes them as one code
// table; the report (bytes with a cell, characters left out and why, skipped
// instructions, the findings of the tables' lines) goes to standard error,
// so that standard output can take the table. Returns 0 when written, 1 when
// the tables have errors (nothing written) or the file cannot be written, 2
// for a table that cannot be read or an unknown code page.
int importa(const importa_opts& o, messages& m);
runner setup_importa(CLI::App& app);
extern const char* const importa_help;

struct esporta_opts {
  std::string tabella;
  std::string formato;  // "dis" or "ttb"
  std::string codifica = "ISO-8859-1";
  std::string uscita;  // "-" for standard output
};

// Writes a code table as a liblouis display table or a BRLTTY text table.
// Returns 0 when written, 1 when the table is irregular or the file cannot
// be written, 2 for an unknown format or code page or a table that cannot
// be read.
int esporta(const esporta_opts& o, messages& m);
runner setup_esporta(CLI::App& app);
extern const char* const esporta_help;

// Lists the code tables that a bare name finds (table_names.h), one line
// each with its title and folder, in the order they are looked for; a name
// that an earlier folder has too is marked "coperta". Returns 0, or 1 when
// no table is found.
int tabelle(messages& m);
runner setup_tabelle(CLI::App& app);
extern const char* const tabelle_help;

// Parses the command line and runs the subcommand. progress allows a
// progress line on err (a terminal). reader_gone, when given, tells whether
// out failed because its reader went away (a broken pipe). Returns the exit
// status: 2 for a usage error, 0 after --help or --version, 1 when out or
// err could not be written, 141 without a word when out's reader is gone.
int run(int argc, const char* const argv[], std::istream& in, std::ostream& out, std::ostream& err,
        bool progress, bool (*reader_gone)() = nullptr);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_TRAMUTA_H_
