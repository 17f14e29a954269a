// SPDX-License-Identifier: LGPL-2.1-or-later
// The console texts and small code tables that the end-to-end rows share.
// Console bytes are written as a POSIX host shows them ("\n" line ends).
// A free-form line begins with a blank, so a text item " x" shows as "  x".
#ifndef TRAMUTEX_TESTS_ROWS_H_
#define TRAMUTEX_TESTS_ROWS_H_

#include <string>
#include <string_view>

#include "tests/e2e.h"

namespace rows {

using namespace std::string_literals;

// The four banner lines; the third is the program's own credit line.
inline const std::string banner =
    "  \n"
    "  Conversione di codice di file di stampa per Stampilux \n"
    "  Da un codice Braille all'altro, un byte per cella \n"
    "  \n";
inline const std::string closing = " Invio per chiudere Tramutex ";
inline const std::string blank_line = "  \n";
inline const std::string input_ended = "  Errore: input della console terminato \n";

// The file-name prompt with its empty line before it; with a remembered name,
// the name stands right-justified in 32 columns.
inline std::string ask_name() { return "\n Nome del file da convertire: "; }
inline std::string ask_name(std::string_view remembered) {
  return "\n Nome del file da convertire (" + e2e::rjust(remembered, 32) + "): ";
}
inline const std::string not_found =
    "  Errore: file non trovato nella cartella di lavoro \n"
    "  se si trova in altra cartella, digitarne il nome completo di percorso \n";
inline std::string folder_line(std::string_view folder) {
  return "  Cartella di lavoro: " + std::string(folder) + "\n";
}
// For output names of at most 61 characters, which share the line.
inline std::string converted(std::string_view output) {
  return "  File convertito " + std::string(output) + "\n";
}
// For output names of at most 62 characters, which share the line.
inline std::string created(std::string_view output) {
  return "  Creato il file " + std::string(output) + "\n";
}

inline const std::string heading = "  Tabelle di codici Braille disponibili \n";
inline std::string entry(int k, std::string_view name, std::string_view title) {
  return " " + std::to_string(k) + " " + e2e::pad(name, 32) + "  " + e2e::pad(title, 32) + "\n";
}
// The end of a run in a folder without code tables: the error line after
// the list's heading, then the closing prompt.
inline const std::string no_tables =
    "  Errore: nessuna tabella dei codici (file .cod) nella cartella corrente \n" + closing;
inline const std::string ask_source = " Numero della tabella dei codici del file da convertire: ";
inline const std::string ask_target = " Numero della tabella dei codici del file convertito: ";
inline const std::string invalid = "  Numero non valido \n";
// The pair line takes two console lines: the target name starts the second.
inline std::string pair_line(std::string_view source, std::string_view target) {
  return "  Impostata conversione fra " + e2e::pad(source, 32) + "e \n " + e2e::pad(target, 32) +
         "\n";
}
inline const std::string confirm = " Confermi? (Invio per confermare o \"n\" per altra scelta";
inline std::string irregular(std::string_view table, int line) {
  return "  Errore: formato irregolare del file " + e2e::pad(table, 32) + "\n  alla riga  " +
         std::to_string(line) + "\n";
}

// Two small code tables with the same three cells on different bytes, and a
// print file written in the first: converted to the second it becomes lower
// case, while the control bytes pass unchanged.
inline const std::string a_cod = "1 'Tabella A'\r\n65 1\r\n66 12\r\n67 14\r\n";
inline const std::string b_cod = "2 'Tabella B'\r\n97 1\r\n98 12\r\n99 14\r\n";
inline const std::string in_a = "ABC\r\nCBA\x0c";
inline const std::string in_b = "abc\r\ncba\x0c";
inline std::string list_ab() {
  return heading + entry(1, "a.cod", "Tabella A") + entry(2, "b.cod", "Tabella B");
}
// From the line that names the new file to the closing prompt.
inline std::string finish(std::string_view output) {
  return blank_line + created(output) + blank_line + closing;
}

}  // namespace rows

#endif  // TRAMUTEX_TESTS_ROWS_H_
