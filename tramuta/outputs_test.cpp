// SPDX-License-Identifier: LGPL-2.1-or-later
// Outputs of tramuta that are no files: a FIFO, a socket or a link to a
// device named as the output of converti, importa or esporta is refused with
// the usual error line (status 1), and left as it was; standard input is
// spooled where only this user can read it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tramuta/inputs.h"
#include "tramuta/run_test_util.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;
namespace testutil = records::testutil;

namespace {

namespace fs = std::filesystem;

using tramuta_test::run;

using testutil::bound_socket;

const struct {
  const char* what;
  std::vector<std::string> args;  // the output name follows
  std::string err;                // OUT stands for the output name
} writers[] = {
    {"converti",
     {"converti", "--da", "a.cod", "--a", "b.cod", "x.bra", "-o"},
     "tramuta converti: x.bra: impossibile scrivere il file OUT (non è un file regolare)\n"},
    {"importa",
     {"importa", "p.ttb", "-o"},
     "tramuta importa: OUT: impossibile scrivere il file: non è un file regolare\n"},
    {"esporta",
     {"esporta", "a.cod", "--formato", "dis", "-o"},
     "tramuta esporta: OUT: impossibile scrivere il file: non è un file regolare\n"},
};

TEST(OutputNameTest, WhatIsNoFileIsNotReplaced) {
  testutil::scratch_dir dir;
  testutil::lay("a.cod", "1 'alfa'\r\n65 1\r\n66 12\r\n");
  testutil::lay("b.cod", "2 beta\r\n33 1\r\n34 12\r\n");
  testutil::lay("x.bra", "AB");
  testutil::lay("p.ttb", "# BRLTTY Text Table - Prova\nchar a 1\n");
  ASSERT_EQ(mkfifo("coda", 0600), 0);
  const int sock = bound_socket("presa");
  ASSERT_GE(sock, 0);
  fs::create_symlink("/dev/null", "nulla");
  const struct {
    const char* name;
    fs::file_type was;
  } outputs[] = {
      {"coda", fs::file_type::fifo},
      {"presa", fs::file_type::socket},
      {"nulla", fs::file_type::symlink},
  };
  for (const auto& w : writers) {
    for (const auto& o : outputs) {
      SCOPED_TRACE(std::string(w.what) + " -o " + o.name);
      std::vector<std::string> args = w.args;
      args.push_back(o.name);
      std::string out, err;
      EXPECT_EQ(run(args, out, err), 1);
      std::string want = w.err;
      want.replace(want.find("OUT"), 3, o.name);
      EXPECT_NE(err.find(want), std::string::npos) << err;
      EXPECT_EQ(fs::symlink_status(o.name).type(), o.was);
    }
  }
  close(sock);
  EXPECT_EQ(testutil::entries(dir.path()), "a.cod b.cod coda nulla p.ttb presa x.bra");
}

// The copy of standard input is readable and writable by its owner only,
// whatever the umask.
TEST(OutputNameTest, StandardInputIsSpooledPrivately) {
  testutil::scratch_dir dir;
  const mode_t old = umask(022);
  std::istringstream in("AB");
  std::string name, reason;
  ASSERT_TRUE(tramuta::spool_input(in, name, reason)) << reason;
  struct stat st;
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testutil::slurp(name), "AB");
  fs::remove(name);
  umask(old);
}

// The words of a failure are made here, from its kind and number: the common
// ones in Italian, a name that is no file as the look at the name says it,
// any other as the system gives it.
TEST(ReasonWordsTest, ItalianForTheCommonOnes) {
  const struct {
    platform::failure f;
    std::string words;
  } cases[] = {
      {platform::failure_of(EACCES), "permesso negato"},
      {platform::failure_of(ENOSPC), "spazio esaurito sul disco"},
      {platform::failure_of(EISDIR), "è una cartella"},
      {platform::failure_of(ENOENT), "file o cartella inesistente"},
      {platform::failure_of(EPIPE), "il lettore ha chiuso la pipe"},
      {platform::failure_as(platform::why::not_regular), "non è un file regolare"},
      {platform::failure_of(EXDEV), platform::reason_of(EXDEV)},
  };
  for (const auto& c : cases) EXPECT_EQ(tramuta::reason_words(c.f), c.words);
  EXPECT_EQ(tramuta::code_page_words(platform::failure_as(platform::why::code_page), "cp9"),
            "codifica sconosciuta: cp9");
  EXPECT_EQ(tramuta::code_page_words(platform::failure_as(platform::why::not_8bit), "UTF-8"),
            "non è una codifica a 8 bit: UTF-8");
}

}  // namespace
