// SPDX-License-Identifier: LGPL-2.1-or-later
// The messages of a run of a subcommand of tramuta, and their words.
//
// Messages follow the habits of command-line tools:
//   - results go to standard output (messages::out());
//   - diagnostics go to standard error, each as
//       tramuta SOTTOCOMANDO: FILE: messaggio        (an error)
//       tramuta SOTTOCOMANDO: FILE: avviso: messaggio (a warning)
//       tramuta SOTTOCOMANDO: FILE: nota: messaggio   (with --dettagli only)
//     or, without a file, "tramuta SOTTOCOMANDO: messaggio";
//   - findings about a line of a table go to standard output as
//       FILE:RIGA: errore|avviso|nota: messaggio
//     the form compilers use, so that editors jump to the line;
//   - --silenzioso keeps only the errors, --dettagli adds the notes;
//   - a progress line (standard error on a terminal) is cleared before any
//     other line is written and at the end.
#ifndef TRAMUTEX_TRAMUTA_MESSAGES_H_
#define TRAMUTEX_TRAMUTA_MESSAGES_H_

#include <chrono>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace tramuta {

// How much a run says: only errors, the usual lines, or notes as well.
enum class verbosity { quiet, normal, verbose };

// The streams of one run of a subcommand and the way it writes to them.
class messages {
 public:
  messages(std::string cmd, std::istream& in, std::ostream& out, std::ostream& err,
           verbosity v = verbosity::normal, bool progress = false)
      : cmd_(std::move(cmd)), in_(in), out_(out), err_(err), v_(v), progress_(progress) {}

  const std::string& cmd() const { return cmd_; }
  bool quiet() const { return v_ == verbosity::quiet; }
  bool verbose() const { return v_ == verbosity::verbose; }
  // True when a progress line may be shown (a terminal, and not quiet).
  bool progress_allowed() const { return progress_ && !quiet(); }

  // Standard input, for the file name "-".
  std::istream& in() { return in_; }
  // Standard output for results, with the progress line cleared first.
  std::ostream& out();
  // Standard error, with the progress line cleared first.
  std::ostream& err();

  // "tramuta CMD: FILE: text" (or "tramuta CMD: text" when file is empty).
  void error(std::string_view file, std::string_view text);
  // The same with "avviso: " before the text; not under --silenzioso.
  void warning(std::string_view file, std::string_view text);
  // The same with "nota: " before the text; only under --dettagli.
  void note(std::string_view file, std::string_view text);
  // "FILE:LINE: level: text" on standard output; level is "errore",
  // "avviso" or "nota". Under --silenzioso only errors are written, notes
  // only under --dettagli.
  void finding(std::string_view file, long long line, std::string_view level,
               std::string_view text);

  // Shows text as the progress line ("\r" and the text, on standard error),
  // at most once an interval, and only once an interval has passed since
  // the last other line: a screen reader reads every change, and lines that
  // come fast need no progress between them.
  void progress(std::string_view text);
  // The interval of the progress line (a quarter of a second unless set).
  void progress_interval(std::chrono::milliseconds i) { interval_ = i; }
  // Blanks the progress line out, if one is shown.
  void clear_progress();

 private:
  std::string cmd_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  verbosity v_;
  bool progress_;
  std::size_t shown_ = 0;  // width of the progress line on the screen
  std::chrono::milliseconds interval_{250};
  std::chrono::steady_clock::time_point last_line_{}, last_drawn_{};
};

// A byte count with its unit word: "1 byte", "12 byte".
std::string bytes_text(long long n);

// "1 volta", "3 volte".
std::string times_text(long long n);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_MESSAGES_H_
