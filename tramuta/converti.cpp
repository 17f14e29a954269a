// tramuta converti: the batch conversion, several files at once.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "tables/convert.h"
#include "tramuta/common.h"
#include "tramuta/tramuta.h"

namespace tramuta {

namespace {

struct job {
  names n;
  std::string error;  // filled when the file is not converted
  long long bytes = 0;
  bool done = false;
};

// Settles which files can be converted at all: readable sources, and no two
// files that would write the same output or read what another one writes.
void prepare(std::vector<job>& jobs, const converti_opts& o) {
  for (std::size_t i = 0; i < o.files.size(); ++i) {
    job& j = jobs[i];
    presence given = look_at(o.files[i]);
    j.n = name_conversion(o.files[i], o.cartella);
    if (given == presence::folder) {
      j.n.source = o.files[i];
      j.error = why_not(given);
    } else if (!j.n.error.empty()) {
      j.error = j.n.error;
    } else if (presence p = look_at(j.n.source); p != presence::file) {
      j.error = why_not(p);
    }
  }
  // Each name reduced once to the host's full name, so that two spellings of
  // one file (a/x.bra, ./a/x.bra) count as one.
  auto key = [](const std::string& name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(host_name(name), ec);
    if (!ec) p = std::filesystem::weakly_canonical(p, ec);
    return ec ? host_name(name) : p.generic_string();
  };
  std::unordered_map<std::string, std::size_t> outputs;
  std::vector<std::string> sources(jobs.size());
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].error.empty()) continue;
    sources[i] = key(jobs[i].n.source);
    auto [it, fresh] = outputs.emplace(key(jobs[i].n.output), i);
    if (!fresh) jobs[i].error = "ha lo stesso file di uscita di " + jobs[it->second].n.source;
  }
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (!jobs[i].error.empty()) continue;
    auto it = outputs.find(sources[i]);
    if (it != outputs.end() && it->second != i)
      jobs[i].error = "è il file di uscita di " + jobs[it->second].n.source;
  }
}

void convert_one(job& j, const codes& kod) {
  pass_result r = convert_file(j.n.source, j.n.output, kod);
  switch (r.status) {
    case pass_status::ok:
      j.bytes = r.bytes;
      break;
    case pass_status::no_source:
      j.error = "impossibile leggere il file (" + italian_reason(r.reason) + ")";
      break;
    case pass_status::no_output:
      j.error =
          "impossibile scrivere il file " + j.n.output + " (" + italian_reason(r.reason) + ")";
      break;
    case pass_status::refused:
      break;
  }
}

std::string progress_line(std::size_t done, std::size_t total, long long bytes) {
  char mib[32];
  std::snprintf(mib, sizeof mib, "%.1f", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return "\r file " + std::to_string(done) + " su " + std::to_string(total) + ", " + mib +
         " MiB convertiti ";
}

}  // namespace

int converti(const converti_opts& o, std::ostream& out, std::ostream& err) {
  if (o.files.empty()) {
    err << "tramuta converti: nessun file da convertire\n";
    return 2;
  }
  if (!o.cartella.empty() && look_at(o.cartella) != presence::folder) {
    err << "tramuta converti: cartella di uscita " << o.cartella << ": "
        << (look_at(o.cartella) == presence::missing ? "non esiste" : "non è una cartella") << "\n";
    return 2;
  }
  codes kod1 = {}, kod2 = {}, kod = {};
  if (!load_or_say("converti", o.da, kod1, err) || !load_or_say("converti", o.a, kod2, err))
    return 2;
  build_kod(kod1, kod2, kod, [](std::int32_t) {});
  for (int i = 33; i <= 255; ++i) {
    if (kod1[i] != 0 && kod[i] == 0)
      out << "punti " << kod1[i] << " del byte " << i << " di " << o.da
          << " senza corrispondenza in " << o.a << ": il byte diventa 0\n";
  }

  std::vector<job> jobs(o.files.size());
  prepare(jobs, o);

  std::mutex m;
  std::condition_variable cv;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= jobs.size()) return;
      job& j = jobs[i];
      if (j.error.empty()) convert_one(j, kod);
      {
        std::lock_guard<std::mutex> lock(m);
        j.done = true;
      }
      cv.notify_one();
    }
  };
  unsigned n = o.lavori != 0 ? o.lavori : std::max(1u, std::thread::hardware_concurrency());
  n = static_cast<unsigned>(std::min<std::size_t>(n, jobs.size()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < n; ++t) pool.emplace_back(work);

  // Lines go out in the order of the files given, each as soon as it and
  // every file before it are done.
  bool failed = false;
  std::size_t finished = 0;
  long long bytes = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return jobs[i].done; });
    }
    const job& j = jobs[i];
    if (j.error.empty()) {
      out << j.n.source << " -> " << j.n.output << ": " << bytes_text(j.bytes) << "\n";
    } else {
      out << j.n.source << ": errore: " << j.error << "\n";
      failed = true;
    }
    out.flush();
    ++finished;
    bytes += j.bytes;
    if (o.progress) err << progress_line(finished, jobs.size(), bytes) << std::flush;
  }
  for (std::thread& t : pool) t.join();
  if (o.progress) err << "\n";
  return failed ? 1 : 0;
}

}  // namespace tramuta
