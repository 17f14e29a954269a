// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta's messages in Italian, the text of the program and the default,
// and in English from the shipped catalogue when the locale's variables ask
// for it.
#include "tramuta/i18n.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

#include "tramuta/run_test_util.h"

namespace {

struct both {
  std::vector<std::string> args;
  std::string italian;  // the first line of standard error, or of standard output
  std::string english;
  bool on_out = false;
};

const both messages_in_both[] = {
    {{"converti", "--boh"},
     "tramuta converti: opzione sconosciuta: --boh",
     "tramuta converti: unknown option: --boh"},
    {{"converti", "-a", "x.cod", "f"},
     "tramuta converti: manca l'opzione --da",
     "tramuta converti: missing option --da"},
    {{"converti", "-d", "x", "-a", "x", "--lavori", "z", "f"},
     "tramuta converti: valore non valido: --lavori z: vale un numero intero da 0 a 256",
     "tramuta converti: invalid value: --lavori z: takes a whole number from 0 to 256"},
    {{"converti", "-d", "a.cod", "-a", "a.cod"},
     "tramuta converti: nessun file da convertire",
     "tramuta converti: no file to convert"},
    {{"--help"},
     "tramuta: converte, verifica e mostra file Braille e tabelle dei codici",
     "tramuta: converts, checks and shows braille print files and code tables",
     true},
    {{"converti", "-h"},
     "converte file da una tabella dei codici a un'altra",
     "converts files from one code table to another",
     true},
};

// Runs with the messages of the language asked by LANGUAGE.
std::string first_line(const both& c, const char* language) {
  setenv("LANGUAGE", language, 1);
  setenv("LC_MESSAGES", "C.UTF-8", 1);
  tramuta::start_messages(TRAMUTA_BUILD_LOCALEDIR);
  tramuta_test::outcome r = tramuta_test::run(c.args);
  const std::string& text = c.on_out ? r.out : r.err;
  return text.substr(0, text.find('\n'));
}

TEST(Messages, EachInItalianAndInEnglish) {
#ifndef TRAMUTA_GETTEXT
  GTEST_SKIP() << "built without gettext: the messages are Italian only";
#endif
  if (std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  testutil::scratch_dir dir;
  testutil::lay("a.cod", "1 a\n65 1\n");
  for (const both& c : messages_in_both) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(first_line(c, "en"), c.english);
    // Italian is the default: asked for, or for a language without a catalogue.
    EXPECT_EQ(first_line(c, "it"), c.italian);
    EXPECT_EQ(first_line(c, "xx"), c.italian);
  }
  unsetenv("LANGUAGE");
  unsetenv("LC_MESSAGES");
  std::setlocale(LC_MESSAGES, "C");
}

}  // namespace
