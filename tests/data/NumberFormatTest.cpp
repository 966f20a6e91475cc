/*
 * Checks FormatFloat against spreadsheet-style number patterns and FormatDate against date
 * patterns. Each case pairs a pattern and a value with the exact text expected, covering grouping
 * commas, rounding half away from zero, optional '#' digits, quoted literals and ';' sign
 * sections.
 */
#include "data/NumberFormat.h"

#include <gtest/gtest.h>

using namespace tillwise;

TEST(NumberFormat, Patterns) {
    struct Case {
        const char* pattern;
        double value;
        const char* expected;
    };
    // With ';' sections the second handles negatives, e.g. "0.00;(0.00)" gives (3.50) for -3.5,
    // and a third section replaces values that round to zero, so 0.004 under "0.00;; " gives " ".
    const Case cases[] = {
        {"#,##0.0", 1234.56, "1,234.6"},
        {"#,##0.0", -1234.56, "-1,234.6"},
        {"#,##0.0", 0.04, "0.0"},
        {"#,##0.0", -0.04, "0.0"}, // rounds to zero: no minus sign
        {"#,##0", 1234567.5, "1,234,568"},
        {"#,##0", 999.5, "1,000"},
        {"$#,##0", -25000, "-$25,000"},
        {"$#,##0", 0, "$0"},
        {"0.00", 2.675, "2.68"}, // half away from zero on the decimal form
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"###.00%", 0.85, ".85%"},
        {"###.00%", 85.0, "85.00%"}, // "%" does not scale
        {"0.00;; ", 0.0, " "},
        {"0.00;; ", 0.004, " "},
        {"0.00;; ", 3.5, "3.50"},
        {"0.00;; ", -3.5, "-3.50"},
        {"0.00;(0.00)", -3.5, "(3.50)"},
        {"#.##", 5, "5"},
        {"#.##", 5.1, "5.1"},
        {"#", 0, ""},
        {"#,###", 12345, "12,345"},
        {"0", 0.5, "1"},
        {"0.0#", 1.0, "1.0"},
        {"0.0#", 1.234, "1.23"},
        {"\"Yield \"0.0", 3, "Yield 3.0"},
    };
    // One EXPECT covers every row, so the streamed pattern and value identify which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " with " << c.value;
}

TEST(NumberFormat, Dates) {
    // MMM gives the short month name and D an unpadded day, while DD, MM and YY pad to two digits,
    // so 2009 becomes 09.
    EXPECT_EQ(FormatDate("MMM D, YYYY", 2020, 3, 12), "Mar 12, 2020");
    EXPECT_EQ(FormatDate("MMM D, YYYY", 2026, 12, 1), "Dec 1, 2026");
    EXPECT_EQ(FormatDate("DD/MM/YY", 2009, 1, 5), "05/01/09");
}
