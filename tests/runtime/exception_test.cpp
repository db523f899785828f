/*
 * Throws an EConvertError and checks that catching it as Exception yields the same text from both
 * Message() and what().
 */
#include "platform/runtime/exception.h"

#include <gtest/gtest.h>

TEST(Exception, CarriesItsMessageAndIsCaughtAsTheCommonType) {
  try {
    throw EConvertError("\"x\" is an invalid integer");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "\"x\" is an invalid integer");
    EXPECT_STREQ(e.what(), "\"x\" is an invalid integer");
  }
}
