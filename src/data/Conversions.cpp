/*
 * Parses typed text into numbers, booleans and dates, and formats them back. ReadNumber trims
 * blanks, drops the thousands separators through withoutSeparators and parses the rest with
 * std::from_chars. ReadBoolean checks for the two words and then falls back to the same number
 * parse. Dates are read field by field and checked against month lengths and leap years.
 */
#include "data/Conversions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tillwise {

namespace {

// Strips only spaces and tabs at both ends, so other whitespace such as a newline stays in and
// makes the number parse fail.
std::string_view trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    return text.substr(begin, text.find_last_not_of(" \t") + 1 - begin);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text without its thousands separators, or none when a comma stands anywhere but between
// groups of three digits of the whole part.
std::optional<std::string> withoutSeparators(std::string_view t) {
    // The whole part starts after an optional sign and runs over digits and commas; e.g.
    // "-1,234.5" gives "1,234".
    std::size_t wholeBegin = t.empty() || (t[0] != '+' && t[0] != '-') ? 0 : 1;
    std::size_t wholeEnd = wholeBegin;
    while (wholeEnd < t.size() && (isDigit(t[wholeEnd]) || t[wholeEnd] == ','))
        ++wholeEnd;
    const std::string_view whole = t.substr(wholeBegin, wholeEnd - wholeBegin);
    if (t.find(',', wholeEnd) != std::string_view::npos)
        return std::nullopt; // a comma after the whole part
    if (whole.find(',') == std::string_view::npos)
        return std::string(t);
    // Groups: one to three digits, then groups of exactly three.
    std::size_t groupBegin = 0;
    // "1,234,567" splits into "1", "234" and "567" and passes; "20,00" fails on its two-digit
    // group, and ",5" fails on the empty first group.
    for (bool firstGroup = true;; firstGroup = false) {
        const std::size_t comma = whole.find(',', groupBegin);
        const std::size_t length =
            (comma == std::string_view::npos ? whole.size() : comma) - groupBegin;
        if (firstGroup ? length < 1 || length > 3 : length != 3)
            return std::nullopt;
        if (comma == std::string_view::npos)
            break;
        groupBegin = comma + 1;
    }
    std::string plain;
    plain.reserve(t.size());
    for (char c : t)
        if (c != ',')
            plain += c;
    return plain;
}

// Only a is lowered, so b must already be lower case, as the literals passed here are.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (x != b[i])
            return false;
    }
    return true;
}

} // namespace

NumberReading ReadNumber(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.empty())
        return {NumberReading::Kind::Blank, 0.0};
    const std::optional<std::string> plain = withoutSeparators(t);
    if (!plain)
        return {NumberReading::Kind::NotANumber, 0.0};
    // from_chars takes no leading "+".
    const char* first = plain->data();
    const char* last = plain->data() + plain->size();
    // The '+' is skipped only when something other than '-' follows it, so "+5" reads 5, while "+"
    // alone and "+-5" fail in from_chars.
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-')
        ++first;
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // Refuses a parse error, trailing text such as "12abc", a value out of range, and "inf" or
    // "nan", which from_chars accepts but isfinite does not.
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return {NumberReading::Kind::NotANumber, 0.0};
    return {NumberReading::Kind::Number, value};
}

std::optional<double> NumberFromText(std::string_view text) {
    const NumberReading r = ReadNumber(text);
    if (r.kind != NumberReading::Kind::Number)
        return std::nullopt;
    return r.value;
}

std::string NumberToText(double value) {
    char buf[64];
    // to_chars without a format gives the shortest text that round-trips, which is far below 64
    // bytes for any double.
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

BooleanReading ReadBoolean(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.empty())
        return {BooleanReading::Kind::Blank, false};
    if (equalsIgnoringCase(t, "true"))
        return {BooleanReading::Kind::Boolean, true};
    if (equalsIgnoringCase(t, "false"))
        return {BooleanReading::Kind::Boolean, false};
    // Any number counts: "0.0" is false, while "1,000" and "-2" are true.
    if (const std::optional<double> n = NumberFromText(t))
        return {BooleanReading::Kind::Boolean, *n != 0.0};
    return {BooleanReading::Kind::NotABoolean, false};
}

std::string BooleanToText(bool value) {
    return value ? "True" : "False";
}

std::optional<CalendarDate> DateFromText(std::string_view text) {
    const std::string_view t = trimmed(text);
    if (t.size() != 10 || t[4] != '-' || t[7] != '-')
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int v = 0;
        const auto [ptr, ec] = std::from_chars(t.data() + at, t.data() + at + length, v);
        // from_chars on an int accepts a leading '-', so the first character must be a digit; the
        // whole slice must be consumed, so "20x4" is refused.
        if (ec != std::errc() || ptr != t.data() + at + length || !isDigit(t[at]))
            return std::nullopt;
        return v;
    };
    const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
    if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1)
        return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years and 1900 is not, so "1900-02-29" is refused while "2000-02-29"
    // passes.
    const bool leap = (*y % 4 == 0 && *y % 100 != 0) || *y % 400 == 0;
    const int days = kDays[*m - 1] + (*m == 2 && leap ? 1 : 0);
    if (*d > days)
        return std::nullopt;
    return CalendarDate{*y, *m, *d};
}

std::string DateToText(const CalendarDate& date) {
    char buf[32];
    // Zero padding turns year 5, month 3, day 7 into "0005-03-07", which DateFromText reads back.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buf;
}

} // namespace tillwise
