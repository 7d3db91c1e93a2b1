// Texts of any content through the one number grammar: the number it finds at the start must be
// the one the C library reads from the same characters.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/number_scan.h"
#include "fuzz/fuzz_check.h"

using namespace meter;

namespace {

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string s(reinterpret_cast<const char*>(data), size);
  const NumberScan n = scan_number(s);
  FUZZ_CHECK(n.end <= s.size());
  FUZZ_CHECK(n.fits || n.value == 0);

  const auto whole = number_text_value(s);
  FUZZ_CHECK(whole.has_value() == (n && n.fits && n.end == s.size()));
  if (whole) FUZZ_CHECK(*whole == n.value);
  // The number's characters are ASCII, so what follows it cannot change it in a QString.
  FUZZ_CHECK(lead_num(QString::fromUtf8(s.data(), qsizetype(s.size()))) == n.value);
  if (!n) return 0;

  size_t begin = 0;
  while (blank(s[begin])) ++begin;
  const std::string span = s.substr(begin, n.end - begin);
  for (char c : span) FUZZ_CHECK(c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' || (c >= '0' && c <= '9'));
  char* end = nullptr;
  errno = 0;
  const double c_value = std::strtod(span.c_str(), &end);
  FUZZ_CHECK(end == span.c_str() + span.size());
  if (n.fits) {
    FUZZ_CHECK(c_value == n.value);
  } else {
    FUZZ_CHECK(errno == ERANGE);
  }
  return 0;
}
