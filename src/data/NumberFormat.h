#pragma once
// The program's one formatter of numbers and dates for display and print.
//
// Number patterns: "0" a required digit, "#" an optional digit, "," thousands grouping, "." the
// decimal point; every other character, "$" and "%" among them, is copied unchanged ("%" does
// not scale the number); text in single or double quotes is copied as it stands. Up to three
// sections separated by ";" serve positive numbers, negative numbers and zero: "0.00;; " prints
// a blank for a number that rounds to zero. Without a negative section a minus sign goes in
// front. Rounding is half away from zero on the number's shortest decimal form.

#include <string>
#include <string_view>

namespace tillwise {

std::string FormatFloat(std::string_view pattern, double value);

// Dates: "MMM" the month's short English name, "MM"/"M" its number, "DD"/"D" the day,
// "YYYY"/"YY" the year; other characters are copied. FormatDate("MMM D, YYYY", 2020, 3, 12)
// gives "Mar 12, 2020".
std::string FormatDate(std::string_view pattern, int year, int month, int day);
// Today's date in the local time zone, in the given pattern.
std::string FormatToday(std::string_view pattern);

} // namespace tillwise
