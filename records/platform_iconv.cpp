// SPDX-License-Identifier: LGPL-2.1-or-later
// Eight-bit code pages on POSIX hosts, converted by iconv.
#include <iconv.h>

#include <cerrno>
#include <string>

#include "records/platform.h"
#include "records/platform_host.h"

namespace records::platform {

namespace {

// The iconv name of a code page name: the names every host knows in the
// spelling iconv wants, any other name as given.
std::string iconv_name(std::string_view name) {
  const host::code_page* p = host::known_code_page(name);
  return p != nullptr ? std::string(p->iconv) : std::string(name);
}

// An iconv descriptor, closed when it goes.
class converter {
 public:
  converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~converter() {
    if (ok()) iconv_close(cd_);
  }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts in whole; returns the bytes written, or -1 with errno set.
  long run(const char* in, std::size_t n, char* out, std::size_t room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    std::size_t il = n, ol = room;
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return -1;
    if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return -1;
    return static_cast<long>(op - out);
  }

 private:
  iconv_t cd_;
};

}  // namespace

bool encode_code_page(std::string_view name, const std::vector<char32_t>& chars,
                      std::vector<int>& bytes, failure& reason) {
  converter cv(iconv_name(name), "UTF-32LE");
  if (!cv.ok()) {
    reason = failure_as(why::code_page);
    return false;
  }
  bytes.assign(chars.size(), -1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    char in[4] = {static_cast<char>(c & 0xff), static_cast<char>((c >> 8) & 0xff),
                  static_cast<char>((c >> 16) & 0xff), static_cast<char>((c >> 24) & 0xff)};
    char out[8];
    if (cv.run(in, 4, out, sizeof out) == 1) bytes[i] = static_cast<unsigned char>(out[0]);
  }
  return true;
}

bool decode_code_page(std::string_view name, std::array<std::int32_t, 256>& chars,
                      failure& reason) {
  converter cv("UTF-32LE", iconv_name(name));
  if (!cv.ok()) {
    reason = failure_as(why::code_page);
    return false;
  }
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[16];
    errno = 0;
    long n = cv.run(&in, 1, reinterpret_cast<char*>(out), sizeof out);
    if (n < 0 && errno == EINVAL) {
      // A byte that begins a longer sequence: not an 8-bit code page.
      reason = failure_as(why::not_8bit);
      return false;
    }
    chars[b] = n == 4 ? static_cast<std::int32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                                  (static_cast<std::uint32_t>(out[3]) << 24))
                      : -1;
  }
  return true;
}

}  // namespace records::platform
