/*
 * Checks that StrToInt reads optionally signed decimal text over the full int32 range, leading
 * zeros included, and that anything else (blanks, hex, exponents, separators, overflow or empty
 * text) raises EConvertError quoting the text.
 */
#include "platform/runtime/int_text.h"

#include "platform/runtime/exception.h"

#include <gtest/gtest.h>

TEST(StrToInt, ReadsSignedDecimalIntegers) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {{"2024", 2024}, {"06", 6}, {"00", 0}, {"-1", -1}, {"+7", 7},
               {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
}

TEST(StrToInt, RefusesAnythingElseNamingTheText) {
  for (const char* text : {"0/", "", "-", " 1", "1 ", "0x10", "$10", "2147483648", "1e3", "/2"}) {
    try {
      StrToInt(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), std::string("\"") + text + "\" is an invalid integer");
    }
  }
}
