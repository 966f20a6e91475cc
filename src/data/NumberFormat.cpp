/*
 * Formats doubles by a pattern of up to three ";" sections, and dates by runs of M, D and Y.
 * FormatFloat picks a section by the value's sign and by whether the value rounds to zero under
 * the first section, then parses that section into a Layout. formatWith renders the magnitude
 * through roundedDigits, which rounds on decimal text rather than on the double. FormatToday
 * passes the local date to FormatDate.
 */
#include "data/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <vector>

namespace tillwise {

namespace {

// Splits on ";" only outside quotes, and keeps the quote characters in each section so
// parseSection can see them. At least one section always comes back, so sections[0] exists even
// for an empty pattern.
std::vector<std::string> splitSections(std::string_view pattern) {
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : pattern) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

struct Layout {
    std::string prefix; // literal text before the first digit placeholder
    std::string suffix; // literal text after it (and between placeholders)
    int intRequired = 0;
    int decRequired = 0;
    int decOptional = 0;
    bool grouping = false;
    bool hasDigits = false;
};

// After the first placeholder or ".", all literal text goes to the suffix, so "0 t 0" formats 5 as
// "05 t ". A "#" before the point only marks that the section has digits.
Layout parseSection(const std::string& section) {
    Layout l;
    bool afterPoint = false;
    char quote = 0;
    for (char c : section) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                (l.hasDigits ? l.suffix : l.prefix) += c;
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '0':
            l.hasDigits = true;
            (afterPoint ? l.decRequired : l.intRequired) += 1;
            break;
        case '#':
            l.hasDigits = true;
            if (afterPoint)
                l.decOptional += 1;
            break;
        case ',':
            if (!afterPoint)
                l.grouping = true;
            break;
        case '.':
            afterPoint = true;
            l.hasDigits = true;
            break;
        default:
            (l.hasDigits ? l.suffix : l.prefix) += c;
        }
    }
    // Optional places after required ones only ever trim, so "0.0#" keeps 1 to 2 decimals.
    return l;
}

// Splits |value| rounded half away from zero to `decimals` places into integer and fraction
// digit strings.
void roundedDigits(double value, int decimals, std::string& intPart, std::string& fracPart) {
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // So 2.675 rounds up to 2.68 at two places, although its binary value lies just below 2.675.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    std::string s(buf, r.ptr);
    const auto point = s.find('.');
    std::string ip = point == std::string::npos ? s : s.substr(0, point);
    std::string fp = point == std::string::npos ? "" : s.substr(point + 1);
    bool roundUp = static_cast<int>(fp.size()) > decimals && fp[decimals] >= '5';
    fp.resize(static_cast<std::size_t>(decimals), '0');
    // The carry runs through both parts as one string. For 9.995 at two places the digits are
    // "999"; all nines become "000", a leading "1" makes "1000", and that splits back into "10"
    // and "00".
    if (roundUp) {
        std::string digits = ip + fp;
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits.insert(digits.begin(), '1');
        ip = digits.substr(0, digits.size() - fp.size());
        fp = digits.substr(digits.size() - fp.size());
    }
    // A zero integer part comes back empty; only intRequired in formatWith puts a "0" back.
    const auto nz = ip.find_first_not_of('0');
    ip = nz == std::string::npos ? "" : ip.substr(nz);
    intPart = ip;
    fracPart = fp;
}

// Uses the first section's decimal places even when the negative or zero section is the one used
// afterwards.
bool roundsToZero(double value, const Layout& l) {
    std::string ip, fp;
    roundedDigits(value, l.decRequired + l.decOptional, ip, fp);
    return ip.empty() && fp.find_first_not_of('0') == std::string::npos;
}

std::string formatWith(const Layout& l, double magnitude) {
    if (!l.hasDigits)
        return l.prefix + l.suffix;
    std::string ip, fp;
    roundedDigits(magnitude, l.decRequired + l.decOptional, ip, fp);
    // Zeros are trimmed only down to the required places, so "0.00##" prints 1.5 as "1.50".
    while (static_cast<int>(fp.size()) > l.decRequired && !fp.empty() && fp.back() == '0')
        fp.pop_back();
    if (static_cast<int>(ip.size()) < l.intRequired)
        ip.insert(0, static_cast<std::size_t>(l.intRequired) - ip.size(), '0');
    // For example, "1234567" becomes "1,234,567".
    if (l.grouping && ip.size() > 3) {
        std::string grouped;
        const int n = static_cast<int>(ip.size());
        for (int i = 0; i < n; ++i) {
            if (i > 0 && (n - i) % 3 == 0)
                grouped += ',';
            grouped += ip[i];
        }
        ip = grouped;
    }
    std::string out = l.prefix + ip;
    if (!fp.empty())
        out += "." + fp;
    return out + l.suffix;
}

} // namespace

std::string FormatFloat(std::string_view pattern, double value) {
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value > 0 ? "INF" : "-INF";
    const auto sections = splitSections(pattern);
    const Layout first = parseSection(sections[0]);
    // The decision uses the rounded value, so -0.001 under "0.00" counts as zero and prints "0.00"
    // with no minus sign.
    const bool zero = roundsToZero(value, first);
    if (zero && sections.size() >= 3 && !sections[2].empty())
        return formatWith(parseSection(sections[2]), 0.0);
    if (value < 0 && !zero) {
        // The negative section gets the magnitude, so any sign must be part of that section's own
        // text.
        if (sections.size() >= 2 && !sections[1].empty())
            return formatWith(parseSection(sections[1]), -value);
        return "-" + formatWith(first, -value);
    }
    return formatWith(first, std::fabs(value));
}

std::string FormatDate(std::string_view pattern, int year, int month, int day) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string out;
    std::size_t i = 0;
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < pattern.size() && pattern[i + n] == c)
            ++n;
        return n;
    };
    while (i < pattern.size()) {
        const char c = pattern[i];
        const std::size_t n = (c == 'M' || c == 'D' || c == 'Y') ? run(c) : 1;
        // Any run of three or more M gives the short name, so "MMMM" also gives "Mar". A month
        // outside 1..12 gives "?".
        if (c == 'M' && n >= 3)
            out += (month >= 1 && month <= 12) ? months[month - 1] : "?";
        else if (c == 'M' || c == 'D') {
            const int v = c == 'M' ? month : day;
            // Only a run of exactly two pads, so "DDD" prints day 5 as "5".
            if (n == 2 && v < 10)
                out += '0';
            out += std::to_string(v);
        } else if (c == 'Y')
            out += n >= 4 ? std::to_string(year) : std::to_string(year % 100 + 100).substr(1);
        else
            out += c;
        i += n;
    }
    return out;
}

std::string FormatToday(std::string_view pattern) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, hence the adjustments.
    localtime_r(&now, &local);
    return FormatDate(pattern, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

} // namespace tillwise
