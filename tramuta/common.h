// Helpers shared by the subcommands of tramuta: looking at the files named
// on the command line, loading a table with a message, naming outputs.
#ifndef TRAMUTEX_TRAMUTA_COMMON_H_
#define TRAMUTEX_TRAMUTA_COMMON_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "tables/leggicod.h"

namespace tramuta {

// What stands under a name given on the command line.
enum class presence { file, missing, folder };

// Looks the name up as the record layer would open it (backslashes as folder
// separators, case-blind matching where the host needs it).
presence look_at(std::string_view name);

// The Italian reason why a name that is not a file cannot be read.
std::string why_not(presence p);

// The host's name of a file name given on the command line.
std::string host_name(std::string_view name);

// Loads the table into kod. On failure writes "tramuta CMD: tabella NAME:
// REASON" to err and returns false.
bool load_or_say(std::string_view cmd, const std::string& name, codes& kod, std::ostream& err);

// A byte count with its unit word: "1 byte", "12 byte".
std::string bytes_text(long long n);

// "1 volta", "3 volte".
std::string times_text(long long n);

// Names of a conversion: the source as it is opened (".bra" added to a name
// without extension) and the output, "-cnv.txt" in the place of the
// extension, beside the source or in folder when it is not empty.
struct names {
  std::string source;
  std::string output;
  std::string error;  // not empty: the name cannot be used
};
names name_conversion(std::string_view given, std::string_view folder);

// The system's reason for a failure, in Italian where it is a common one;
// otherwise as the system gives it.
std::string italian_reason(const std::string& reason);

// The size of a file, -1 when it cannot be read.
long long file_size(std::string_view name);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_COMMON_H_
