// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta verifica: its report and exit status from the
// built program.
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

const std::vector<e2e::row> verifica_rows = {
    {
        .name = "verifica_duplicate_under_severo",
        .files = {{"t.cod", "1 t\n65 1\n65 2\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"t\"\n"
               "t.cod:3: errore: il byte 65 è già alla riga 2: vale l'ultima (punti 2 invece di "
               "1)\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 1 errore\n",
        .status = 1,
        .args = {"verifica", "--severo", "t.cod"},
    },
    {
        .name = "verifica_checks_of_the_dots_and_the_header",
        .files = {{"t.cod", "65 235\n41 19\n42 653\n43 1123\n44 1 2\n"}},
        .out = "t.cod: intestazione: numero 65, titolo \"235\"\n"
               "t.cod:1: avviso: la riga 1 sembra una riga di codici (byte 65, punti 235), non "
               "un'intestazione: viene saltata e il byte 65 resta senza punti\n"
               "t.cod:2: avviso: punti 19 del byte 41: la cifra 9 non è un punto (da 1 a 8)\n"
               "t.cod:3: avviso: punti 653 del byte 42: cifre non in ordine crescente (una "
               "tabella che scrive 356 non ha la stessa cella)\n"
               "t.cod:4: avviso: punti 1123 del byte 43: il punto 1 è ripetuto\n"
               "t.cod:5: avviso: 3 numeri sulla riga: il byte 44 prende l'ultimo come punti (2)\n"
               "t.cod: 4 byte con il loro codice dei punti\n"
               "t.cod: 5 avvisi\n",
        .args = {"verifica", "t.cod"},
    },
    {
        .name = "verifica_line_cut_only_by_its_cr",
        .files = {{"t.cod", "1 x\r\n65 1" + std::string(75, ' ') + "\r\n66 2\r\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: avviso: 79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come "
               "riga 3 (con il solo LF la riga non sarebbe tagliata)\n"
               "t.cod:3: errore: formato irregolare: nessun numero\n"
               "t.cod: 1 errore, 1 avviso\n",
        .status = 1,
        .args = {"verifica", "t.cod"},
    },
    {
        .name = "verifica_cell_of_two_bytes_is_a_note",
        .files = {{"t.cod", "1 t\n65 1\n97 1\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"t\"\n"
               "t.cod:3: nota: i byte 65 (riga 2), 97 (riga 3) hanno gli stessi punti 1: una "
               "conversione verso questa tabella scrive 97\n"
               "t.cod: 2 byte con il loro codice dei punti\n"
               "t.cod: in regola, 1 nota\n",
        .args = {"verifica", "--severo", "t.cod"},
    },
    {
        .name = "verifica_missing_table_status_2",
        .files = {{"t.cod", "1 t\n65 1\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"t\"\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .err = "tramuta verifica: manca.cod: file non trovato\n",
        .status = 2,
        .args = {"verifica", "manca.cod", "t.cod"},
    },
    {
        .name = "verifica_special_file",
        .err = "tramuta verifica: /dev/zero: non è un file regolare\n",
        .status = 2,
        .posix_only = true,
        .args = {"verifica", "/dev/zero"},
    },
};

}  // namespace

using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Verifica, RowTest, testing::ValuesIn(verifica_rows), e2e::row_name);
