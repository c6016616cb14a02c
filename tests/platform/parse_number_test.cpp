#include "platform/parse_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The web build reads floating-point texts with strtold under from_chars' rules; every text must
// come out the same way, accepted or refused, as from_chars reads it here.
TEST(ParseNumberTest, TheStrtoldReaderAgreesWithFromChars) {
  const char* texts[] = {"0",     "1.5", "-2.25", "1e3",   "1E-3", ".5",   "5.",     "-0",   "+1",
                         " 1",    "1 ",  "0x10",  "-0x1",  "inf",  "-inf", "nan",    "1e40", "-1e40",
                         "1e309", "",    "-",     "1.2.3", "1e",   "abc",  "3.4e38", "1,5",  "\t2"};
  for (const char* text : texts) {
    float viaFromChars = -7, viaStrtold = -7;
    const bool a = engine::ParseNumber(std::string(text), viaFromChars);
    const bool b = engine::ParseFloatingByStrtold(std::string(text), viaStrtold);
    EXPECT_EQ(a, b) << "\"" << text << "\"";
    if (a && b && !std::isnan(viaFromChars)) {
      EXPECT_EQ(viaFromChars, viaStrtold) << "\"" << text << "\"";
    }
    double d1 = -7, d2 = -7;
    EXPECT_EQ(engine::ParseNumber(std::string(text), d1),
              engine::ParseFloatingByStrtold(std::string(text), d2))
        << "\"" << text << "\" as a double";
  }
}

}  // namespace
