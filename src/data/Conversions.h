#pragma once
// The program's one reading of typed text as a number, a boolean or a date, and their one plain
// text form back. The tables, the run driver, the command line and the windows all read through
// it, so the same text means the same value wherever it is typed.
//
// Numbers: blanks (spaces and tabs) around the text are ignored, and a text of nothing but
// blanks is blank: no value, which a table stores as null. Commas are thousands separators and
// are read only where they group the whole part in threes ("20,000" and "1,234,567.5" read as
// numbers, "1,5" and "20,00" do not). A sign may lead; an exponent may follow ("1.5e3"). A number
// beyond a double, "inf" and "nan" are no numbers.
//
// Booleans: "true" and "false" in any letter case, or a number (0 is false, any other true).

#include <optional>
#include <string>
#include <string_view>

namespace tillwise {

// What a typed text holds as a number.
struct NumberReading {
    enum class Kind { Blank, Number, NotANumber };
    Kind kind = Kind::Blank;
    double value = 0.0;
};
NumberReading ReadNumber(std::string_view text);
// The number a text holds; none when it is blank or no number.
std::optional<double> NumberFromText(std::string_view text);
// The shortest text that reads back as exactly the same double ("0.1", "20000", "1e+300").
std::string NumberToText(double value);

struct BooleanReading {
    enum class Kind { Blank, Boolean, NotABoolean };
    Kind kind = Kind::Blank;
    bool value = false;
};
BooleanReading ReadBoolean(std::string_view text);
// "True" or "False", as the tables write a boolean as text.
std::string BooleanToText(bool value);

// A calendar date, written and read as "YYYY-MM-DD" (years 1 to 9999).
struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};
// The date a text holds; none when it is blank, not in that form or no day of the calendar.
std::optional<CalendarDate> DateFromText(std::string_view text);
std::string DateToText(const CalendarDate& date);

} // namespace tillwise
