/*
 * Gives the subcommands their file lookups and the Italian words of their messages. look_at
 * classifies a name, why_not puts the result into words, and load_or_say uses both to explain a
 * table that load_table could not load. name_conversion works on the text of a name alone and
 * settles the source and the output of a conversion. Calls to std::filesystem that touch the disk
 * take their name through host_name and an error_code, so a failure comes back as a value and not
 * as an exception.
 */
#include "tramuta/common.h"

#include <filesystem>
#include <system_error>

#include "dialogue/names.h"
#include "records/field.h"
#include "records/platform.h"

namespace tramuta {

namespace {

// The longest file name (without its folder) that the output naming takes:
// its dot must fall within the positions it scans, and "-cnv.txt" must fit.
constexpr std::size_t max_base = 120;

bool separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string host_name(std::string_view name) { return platform::os_name(name); }

presence look_at(std::string_view name) {
  if (name.empty()) return presence::missing;
  std::error_code ec;
  std::filesystem::file_status st = std::filesystem::status(host_name(name), ec);
  // A name whose status cannot be read, for example for lack of rights on its folder, counts as
  // missing too.
  if (ec || !std::filesystem::exists(st)) return presence::missing;
  if (std::filesystem::is_directory(st)) return presence::folder;
  return presence::file;
}

std::string why_not(presence p) {
  switch (p) {
    case presence::missing:
      return "file non trovato";
    case presence::folder:
      return "è una cartella, non un file";
    case presence::file:
      break;
  }
  return "impossibile leggere il file";
}

bool load_or_say(std::string_view cmd, const std::string& name, codes& kod, std::ostream& err) {
  load_result r = load_table(name, kod);
  if (r.status == load_status::ok) return true;
  err << "tramuta " << cmd << ": tabella " << name << ": ";
  if (r.status == load_status::irregular) {
    err << "formato irregolare alla riga " << r.line << "\n";
  } else {
    // The reason is looked up after the failure, so it tells what stands under the name at that
    // moment.
    err << why_not(look_at(name)) << "\n";
  }
  return false;
}

std::string bytes_text(long long n) { return std::to_string(n) + " byte"; }

std::string times_text(long long n) { return std::to_string(n) + (n == 1 ? " volta" : " volte"); }

names name_conversion(std::string_view given, std::string_view folder) {
  names r;
  // cut stops just after the last separator, so dir keeps it: "d/x.bra" splits into "d/" and
  // "x.bra", and a bare name leaves dir empty.
  std::size_t cut = given.size();
  while (cut > 0 && !separator(given[cut - 1])) --cut;
  std::string_view dir = given.substr(0, cut);
  std::string_view base = given.substr(cut);
  if (base.size() > max_base) {
    r.source = std::string(given);
    r.error = "nome del file troppo lungo (più di " + std::to_string(max_base) + " caratteri)";
    return r;
  }
  field<128> source(base), output;
  std::int32_t len = 0;
  name_output(source, output, len);
  // Read from the field after name_output has run, not from base.
  r.source = std::string(dir) + std::string(source.trimmed());
  std::string out_base(output.head(len));
  if (folder.empty()) {
    r.output = std::string(dir) + out_base;
  } else {
    r.output = std::string(folder);
    // back() is valid here because folder is not empty in this branch.
    if (!separator(r.output.back())) r.output += '/';
    r.output += out_base;
  }
  return r;
}

std::string italian_reason(const std::string& reason) {
  static const struct {
    std::errc code;
    const char* text;
  } known[] = {
      {std::errc::permission_denied, "permesso negato"},
      {std::errc::operation_not_permitted, "operazione non permessa"},
      {std::errc::no_such_file_or_directory, "file o cartella inesistente"},
      {std::errc::is_a_directory, "è una cartella"},
      {std::errc::not_a_directory, "un componente del nome non è una cartella"},
      {std::errc::no_space_on_device, "spazio esaurito sul disco"},
      {std::errc::read_only_file_system, "disco di sola lettura"},
      {std::errc::filename_too_long, "nome troppo lungo"},
      {std::errc::io_error, "errore di lettura o scrittura"},
  };
  // Compares texts, not codes: a reason that differs from the system's wording is returned
  // unchanged.
  for (const auto& k : known)
    if (reason == platform::reason_of(static_cast<int>(k.code))) return k.text;
  return reason;
}

long long file_size(std::string_view name) {
  std::error_code ec;
  std::uintmax_t n = std::filesystem::file_size(host_name(name), ec);
  return ec ? -1 : static_cast<long long>(n);
}

}  // namespace tramuta
