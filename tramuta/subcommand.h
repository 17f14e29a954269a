// SPDX-License-Identifier: LGPL-2.1-or-later
// How a subcommand joins tramuta.
//
// A subcommand is one entry of the list `subcommands()` in cli.cpp:
//
//   {"converti", "converte i file da una tabella dei codici a un'altra",
//    converti_help, setup_converti},
//
// - name and summary show in "tramuta --help" and "tramuta aiuto";
// - help is the end of its --help: one or two examples and the exit
//   statuses (every --help ends with them);
// - setup gets the subcommand's CLI11 app, which already has -h/--help,
//   -q/--silenzioso and -v/--dettagli, adds its own options, and returns the
//   function that runs it once the command line is parsed:
//
//     runner setup_converti(CLI::App& app) {
//       auto o = std::make_shared<converti_opts>();
//       app.add_option("-d,--da", o->da, "tabella dei file da convertire")->required();
//       return [o](messages& m) { return converti(*o, m); };
//     }
//
// The runner writes through messages (messages.h), which knows the
// subcommand's name, the streams and how much to say, and returns the exit
// status: 0 done, 1 a failure or a finding, 2 a usage error or a file that
// cannot be read. Options take a short form where they are common (-d, -a,
// -o, -t); a file name "-" is standard input. Usage errors (CLI11's) are
// reported by cli.cpp in Italian with their true reason.
#ifndef TRAMUTEX_TRAMUTA_SUBCOMMAND_H_
#define TRAMUTEX_TRAMUTA_SUBCOMMAND_H_

#include <functional>

#include "tramuta/messages.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tramuta {

using runner = std::function<int(messages&)>;

struct subcommand {
  const char* name;
  const char* summary;
  const char* help;  // examples and exit statuses, the end of --help
  runner (*setup)(CLI::App& app);
};

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_SUBCOMMAND_H_
