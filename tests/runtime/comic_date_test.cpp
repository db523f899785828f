/*
 * Tests for the date helpers. EncodeDate turns a calendar day into a count of days since
 * 1899-12-30, and throws EConvertError for impossible dates. DatePath, ShortDateText and
 * DecodeDate read such counts back. The cases cover the epoch, years 1 and 9999, leap-year rules,
 * padded and unpadded text, whole-day steps across month and year ends, and Now.
 */
#include "platform/runtime/comic_date.h"

#include "platform/runtime/exception.h"

#include <gtest/gtest.h>

TEST(ComicDate, EncodesDaysSinceTheEpochOf1899) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  // Counting from 1899-12-30 as 0, December 31 is 1 and January 1 is 2.
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(EncodeDate(2024, 6, 20), 45463.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
}

TEST(ComicDate, RefusesImpossibleDatesWithUnsignedNumbers) {
  const struct {
    int y, m, d;
    const char* message;
  } cases[] = {
      {2024, 2, 30, "2024-2-30 is not a valid date specification"},
      {2023, 2, 29, "2023-2-29 is not a valid date specification"},
      {1900, 2, 29, "1900-2-29 is not a valid date specification"},
      {2024, 13, 1, "2024-13-1 is not a valid date specification"},
      {2024, 6, 0, "2024-6-0 is not a valid date specification"},
      {0, 1, 1, "0-1-1 is not a valid date specification"},
      {10000, 1, 1, "10000-1-1 is not a valid date specification"},
      {2024, -1, 5, "2024-65535-5 is not a valid date specification"},
  };
  for (const auto& c : cases) {
    try {
      // Casting to uint16_t makes the month -1 wrap to 65535, which the expected message shows.
      EncodeDate(static_cast<uint16_t>(c.y), static_cast<uint16_t>(c.m), static_cast<uint16_t>(c.d));
      // Reached only when no exception was thrown.
      ADD_FAILURE() << c.message;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // 2000 is divisible by 400, so it is a leap year; 1900 above is not.
  EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
  EXPECT_NO_THROW(EncodeDate(2024, 2, 29));
}

TEST(ComicDate, WritesThePathAndTheShortText) {
  const struct {
    int y, m, d;
    const char* path;
    const char* shortText;
  } cases[] = {
      {2024, 6, 20, "2024/06/20", "20-6-24"},  {2009, 1, 5, "2009/01/05", "5-1-09"},
      {2000, 12, 31, "2000/12/31", "31-12-00"}, {2000, 1, 1, "2000/01/01", "1-1-00"},
      {33, 3, 4, "0033/03/04", "4-3-33"},
  };
  for (const auto& c : cases) {
    const TDateTime date = EncodeDate(c.y, c.m, c.d);
    EXPECT_EQ(DatePath(date), c.path);
    EXPECT_EQ(ShortDateText(date), c.shortText);
    // Adding 0.75 adds eighteen hours, which stays within the same whole day.
    EXPECT_EQ(DatePath(date + 0.75), c.path) << "the time of day is ignored";
  }
}

TEST(ComicDate, TheDayBeforeCrossesMonthLeapDayAndYear) {
  // Subtracting 1 steps back exactly one calendar day.
  EXPECT_EQ(ShortDateText(EncodeDate(2024, 3, 1) - 1), "29-2-24");
  EXPECT_EQ(ShortDateText(EncodeDate(2025, 1, 1) - 1), "31-12-24");
  EXPECT_EQ(ShortDateText(EncodeDate(2023, 3, 1) - 1), "28-2-23");
}

TEST(ComicDate, NowLiesWithinToday) {
  const TDateTime now = Now();
  int y = 0, m = 0, d = 0;
  DecodeDate(now, y, m, d);
  const TDateTime today = EncodeDate(y, m, d);
  EXPECT_GE(now, today);
  EXPECT_LT(now, today + 1);
  // Rules out a result near the 1899 epoch, such as a zero value.
  EXPECT_GT(y, 2000);
}
