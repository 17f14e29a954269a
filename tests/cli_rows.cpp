// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta's command line: the version and the usage
// errors, as a real process ends with them.
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

// The version and the licence.
const std::string version_text =
    "tramuta 1.0\n"
    "Licenza LGPL-2.1-or-later: GNU Lesser General Public License, versione 2.1\n"
    "o successiva, <https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html>.\n"
    "È software libero: lo si può cambiare e ridistribuire. Non c'è alcuna\n"
    "garanzia, nei limiti permessi dalla legge.\n";

// The usage errors expect status 2, which keeps them apart from the status 1 of a lossy analizza.
// None of these rows lists any files: a.cod, b.cod and t.cod are only words on the command line,
// and the error expected is about the options, not about a missing file. An option is reported by
// its long name even when typed short, so "-d" without a value gives "--da: manca il valore". The
// closing hint names the subcommand once that is known, and plain "tramuta --help" for the unknown
// "cambia". After "help cambia" the list of subcommands replaces the hint, so that text must
// change whenever a subcommand is added or renamed.
const std::vector<e2e::row> cli_rows = {
    {
        .name = "version",
        .out = version_text,
        .args = {"--version"},
    },
    {
        .name = "version_short",
        .out = version_text,
        .args = {"-V"},
    },
    {
        .name = "short_option_without_value",
        .err = "tramuta converti: --da: manca il valore\nper l'aiuto: tramuta converti --help\n",
        .status = 2,
        .args = {"converti", "-d"},
    },
    {
        .name = "option_given_twice",
        .err = "tramuta converti: --da: opzione data più di una volta\n"
               "per l'aiuto: tramuta converti --help\n",
        .status = 2,
        .args = {"converti", "--da", "a.cod", "--da", "b.cod", "--a", "c.cod", "x"},
    },
    {
        .name = "unknown_option",
        .err = "tramuta verifica: opzione sconosciuta: --lento\n"
               "per l'aiuto: tramuta verifica --help\n",
        .status = 2,
        .args = {"verifica", "--lento", "t.cod"},
    },
    {
        .name = "unknown_subcommand",
        .err = "tramuta: sottocomando sconosciuto: cambia\nper l'aiuto: tramuta --help\n",
        .status = 2,
        .args = {"cambia"},
    },
    {
        .name = "help_of_an_unknown_subcommand",
        .err = "tramuta aiuto: sottocomando sconosciuto: cambia\n"
               "i sottocomandi: converti, impagina, verifica, analizza, mostra, indovina, importa, "
               "esporta o "
               "tabelle\n",
        .status = 2,
        .args = {"help", "cambia"},
    },
};

}  // namespace

using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Cli, RowTest, testing::ValuesIn(cli_rows), e2e::row_name);
