#include "platform/standard_descriptors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// The locale the user's environment names says how a terminal reads bytes; the program's own
// locale is "C" before and after it asks.
TEST(StandardDescriptorsTest, TheUsersLocaleSaysWhetherTheTerminalReadsUtf8) {
  const char* const saved = std::getenv("LC_ALL");
  const std::string previous = saved != nullptr ? saved : "";
  const struct {
    const char* locale;
    bool utf8;
  } kCases[] = {{"C.UTF-8", true}, {"C", false}, {"POSIX", false}, {"no_SUCH.locale", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    ::setenv("LC_ALL", c.locale, 1);
    EXPECT_EQ(c.utf8, localeIsUtf8());
    EXPECT_STREQ("C", std::setlocale(LC_CTYPE, nullptr));
  }
  if (saved != nullptr) {
    ::setenv("LC_ALL", previous.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

}  // namespace
