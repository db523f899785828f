#pragma once

#include <cstdint>
#include <string>

// A date-time value: days since 30 December 1899 as a 64-bit float, the time of day
// in the fraction. A comic date is such a value with no time of day.
using TDateTime = double;

// Gregorian calendar rules.
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// The date-time value of a calendar date at midnight. The numbers come as unsigned
// 16-bit values, as the callers' integers are handed over (so -1 arrives as 65535).
// Raises EConvertError "<y>-<m>-<d> is not a valid date specification" unless the
// year is 1 to 9999, the month 1 to 12 and the day within that month.
TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day);
bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime& date);

// The calendar date of a date-time value; the time of day is ignored.
void DecodeDate(TDateTime date, int& year, int& month, int& day);

// "yyyy/mm/dd": four-digit year, two-digit month and day, always with "/".
std::string DatePath(TDateTime date);

// "d-m-yy": day and month without leading zeros, the year's last two digits always
// two; fixed, no locale (20 June 2024 gives 20-6-24, 5 January 2009 gives 5-1-09).
std::string ShortDateText(TDateTime date);

// The present local date and time of day.
TDateTime Now();
