// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/messages.h"

#include <system_error>

#include "records/platform.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"

namespace tramuta {

// Writes results and diagnostics around a progress line that is redrawn in place. Whatever goes
// through out() or err() first blanks that line and restarts its waiting time; warning() and
// note() filter by verbosity and hand on to error(). progress() uses err_ directly, since err()
// would wipe the line and reset the wait.
std::ostream& messages::out() {
  clear_progress();
  if (progress_) last_line_ = std::chrono::steady_clock::now();
  return out_;
}

std::ostream& messages::err() {
  clear_progress();
  if (progress_) last_line_ = std::chrono::steady_clock::now();
  return err_;
}

void messages::error(std::string_view file, std::string_view text) {
  std::ostream& e = err();
  e << "tramuta " << cmd_ << ": ";
  if (!file.empty()) e << shown_name(file) << ": ";
  e << text << "\n";
}

void messages::warning(std::string_view file, std::string_view text) {
  if (quiet()) return;
  error(file, std::string(_("avviso: ")) + std::string(text));
}

void messages::note(std::string_view file, std::string_view text) {
  if (!verbose()) return;
  error(file, std::string(_("nota: ")) + std::string(text));
}

void messages::finding(std::string_view file, long long line, std::string_view level,
                       std::string_view text) {
  // level is compared as the Italian word, so callers pass it untranslated; only shown is
  // translated.
  if (quiet() && level != "errore") return;
  if (level == "nota" && !verbose()) return;
  std::string_view shown = level;
  if (level == "errore")
    shown = _("errore");
  else if (level == "avviso")
    shown = _("avviso");
  else if (level == "nota")
    shown = _("nota");
  out() << shown_name(file) << ":" << line << ": " << shown << ": " << text << "\n";
}

void messages::progress(std::string_view text) {
  if (!progress_allowed()) return;
  auto now = std::chrono::steady_clock::now();
  // With 250 ms, a result at 0 and a draw at 300 hold the next draw back until 550.
  if (now - last_line_ < interval_ || now - last_drawn_ < interval_) return;
  last_drawn_ = now;
  err_ << "\r" << text;
  // A text of 5 bytes after one of 8 gets 3 blanks over the remains, then is written again to
  // bring the cursor back to its end.
  if (text.size() < shown_) err_ << std::string(shown_ - text.size(), ' ') << "\r" << text;
  err_.flush();
  shown_ = text.size();
}

void messages::clear_progress() {
  if (shown_ == 0) return;
  err_ << "\r" << std::string(shown_, ' ') << "\r" << std::flush;
  shown_ = 0;
}

std::string bytes_text(long long n) { return format(P_("%1 byte", "%1 byte", n), n); }

std::string times_text(long long n) { return format(P_("%1 volta", "%1 volte", n), n); }

}  // namespace tramuta
