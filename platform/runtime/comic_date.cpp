/*
 * Converts between calendar dates and TDateTime day counts by going through days since 1970-01-01
 * and shifting by kUnixEpochDays. Encoding validates first and either returns false or raises
 * EConvertError. Decoding floors the value, so the time of day is dropped. The text helpers build
 * on decoding, and Now on the day count.
 */
#include "platform/runtime/comic_date.h"

#include "platform/runtime/exception.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February are counted as months of the previous year, so a leap day falls at the
  // end of the counted year; 1970-01-01 traces through to 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  // The month must be 1 to 12 because kDays is indexed without a check; TryEncodeDate checks it
  // before calling.
  return kDays[month - 1];
}

bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  date = static_cast<TDateTime>(DaysFromCivil(year, month, day) + kUnixEpochDays);
  return true;
}

TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day) {
  TDateTime date = 0.0;
  if (!TryEncodeDate(year, month, day, date)) {
    char message[96];
    std::snprintf(message, sizeof message, "%d-%d-%d is not a valid date specification",
                  static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    throw EConvertError(message);
  }
  return date;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
  // floor rounds toward minus infinity, so -0.25 decodes as 1899-12-29 rather than 1899-12-30.
  const int64_t days = static_cast<int64_t>(std::floor(date));
  CivilFromDays(days - kUnixEpochDays, year, month, day);
}

std::string DatePath(TDateTime date) {
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d", year, month, day);
  return text;
}

std::string ShortDateText(TDateTime date) {
  int year = 0, month = 0, day = 0;
  DecodeDate(date, year, month, day);
  char text[32];
  // The double modulo keeps the two-digit year non-negative for years before 1: -5 % 100 is -5,
  // plus 100 gives 95.
  std::snprintf(text, sizeof text, "%d-%d-%02d", day, month, ((year % 100) + 100) % 100);
  return text;
}

TDateTime Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const time_t seconds = tv.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  // The date comes from the local broken-down time, so the result is local time, not UTC.
  const int64_t days = DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) + kUnixEpochDays;
  const double secondsOfDay = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + tv.tv_usec / 1e6;
  return static_cast<double>(days) + secondsOfDay / 86400.0;
}
