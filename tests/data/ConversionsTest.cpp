// The one reading of typed text: every text reads the same through the conversions, a number
// field it is written into, and a text field read as a number or boolean.

#include "data/Conversions.h"
#include "data/Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace tillwise {
namespace {

using Kind = NumberReading::Kind;

// One field of each kind the tests write text into; the text width of 40 holds every case text.
TTable typedTable() {
    return TTable("typed", {{"Number", FieldType::Float64, 0, {}, {}},
                            {"Whole", FieldType::Int32, 0, {}, {}},
                            {"Flag", FieldType::Bool, 0, {}, {}},
                            {"Text", FieldType::Text, 40, {}, {}}});
}

// Each text is read three ways that must agree: by ReadNumber and NumberFromText, written into a
// Float64 field, and stored in a text field and then read as a number.
TEST(Conversions, EveryTextReadsAsTheSameNumberEverywhere) {
    struct Case {
        const char* text;
        Kind kind;
        double value;
    };
    // Commas count only as thousands separators, with a first group of one to three digits, then
    // groups of exactly three, all before the point: "1,234,567.5" reads as 1234567.5, while
    // "1234,567" and "1,5" are refused.
    const std::vector<Case> cases = {
        {"20000", Kind::Number, 20000},
        {"20,000", Kind::Number, 20000},
        {" 1,234,567.5 ", Kind::Number, 1234567.5},
        {"-1,000", Kind::Number, -1000},
        {"+42", Kind::Number, 42},
        {"\t0.25\t", Kind::Number, 0.25},
        {".5", Kind::Number, 0.5},
        {"1.5e3", Kind::Number, 1500},
        {"", Kind::Blank, 0},
        {"   ", Kind::Blank, 0},
        {"1,5", Kind::NotANumber, 0},      // not a thousands group: a decimal comma is refused
        {"20,00", Kind::NotANumber, 0},    // a group of two
        {"1234,567", Kind::NotANumber, 0}, // a first group of four
        {",100", Kind::NotANumber, 0},
        {"100,", Kind::NotANumber, 0},
        {"1.000,5", Kind::NotANumber, 0}, // a comma after the point
        {"1-2", Kind::NotANumber, 0},
        {"+-3", Kind::NotANumber, 0},
        {"$20", Kind::NotANumber, 0},
        {"12 acres", Kind::NotANumber, 0},
        {"inf", Kind::NotANumber, 0},
        {"nan", Kind::NotANumber, 0},
        {"1e999", Kind::NotANumber, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const NumberReading r = ReadNumber(c.text);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(NumberFromText(c.text).has_value(), c.kind == Kind::Number);
        if (c.kind == Kind::Number)
            EXPECT_EQ(r.value, c.value);

        // The same text written into a number field: null when blank, refused when no number.
        TTable t = typedTable();
        // Append opens a row for editing; values are read back with AsFloat before Post, and
        // through FloatAt and IntAt from the stored row after it.
        t.Append();
        t.FieldByName("Text").SetString(c.text);
        if (c.kind == Kind::NotANumber) {
            EXPECT_THROW(t.FieldByName("Number").SetString(c.text), TableError);
            // A text field holding a non-number throws when read as a number, just as writing that
            // text into a number field does.
            EXPECT_THROW(t.AsFloat("Text"), TableError);
        } else {
            t.FieldByName("Number").SetString(c.text);
            EXPECT_EQ(t.IsNull("Number"), c.kind == Kind::Blank);
            // A blank leaves the field null, yet AsFloat reads it as 0, the value in the case
            // table.
            EXPECT_EQ(t.AsFloat("Number"), c.value);
            EXPECT_EQ(t.AsFloat("Text"), c.value);
            t.Post();
            EXPECT_EQ(t.FloatAt(t.Row(), t.FieldIndex("Text")), c.value);
            // IntAt on text rounds to the nearest whole number as llround does: ".5" gives 1,
            // "0.25" gives 0.
            EXPECT_EQ(t.IntAt(t.Row(), t.FieldIndex("Text")), std::llround(c.value));
        }
    }
}

TEST(Conversions, EveryTextReadsAsTheSameBooleanEverywhere) {
    using BKind = BooleanReading::Kind;
    struct Case {
        const char* text;
        BKind kind;
        bool value;
    };
    // Any nonzero whole number reads as true ("-2"), names are read in any letter case, and other
    // words such as "yes" are refused.
    const std::vector<Case> cases = {
        {"True", BKind::Boolean, true},       {"true", BKind::Boolean, true},
        {"TRUE", BKind::Boolean, true},       {"1", BKind::Boolean, true},
        {"-2", BKind::Boolean, true},         {"False", BKind::Boolean, false},
        {"false", BKind::Boolean, false},     {"0", BKind::Boolean, false},
        {" ", BKind::Blank, false},           {"yes", BKind::NotABoolean, false},
        {"truth", BKind::NotABoolean, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        const BooleanReading r = ReadBoolean(c.text);
        EXPECT_EQ(r.kind, c.kind);
        // A blank reads as false.
        EXPECT_EQ(r.value, c.value);

        TTable t = typedTable();
        t.Append();
        t.FieldByName("Text").SetString(c.text);
        if (c.kind == BKind::NotABoolean) {
            EXPECT_THROW(t.FieldByName("Flag").SetString(c.text), TableError);
            EXPECT_THROW(t.AsBoolean("Text"), TableError);
            continue;
        }
        t.FieldByName("Flag").SetString(c.text);
        EXPECT_EQ(t.IsNull("Flag"), c.kind == BKind::Blank);
        EXPECT_EQ(t.AsBoolean("Flag"), c.value);
        EXPECT_EQ(t.AsBoolean("Text"), c.value);
        t.Post();
        EXPECT_EQ(t.BoolAt(t.Row(), t.FieldIndex("Text")), c.value) << "the row reads alike";
    }
}

TEST(Conversions, NumbersBooleansAndDatesComeBackFromTheirText) {
    // The smallest subnormal 5e-324 and the largest double must survive, so NumberToText writes
    // enough digits to read back exactly, yet as few as possible: 0.1 is written as "0.1".
    for (double v :
         {0.0, 0.1, -2.5, 20000.0, 1e300, 5e-324, 1.0 / 3.0, std::numeric_limits<double>::max()})
        EXPECT_EQ(NumberFromText(NumberToText(v)), v) << NumberToText(v);
    EXPECT_EQ(NumberToText(20000), "20000");
    EXPECT_EQ(NumberToText(0.1), "0.1");
    for (bool b : {true, false})
        EXPECT_EQ(ReadBoolean(BooleanToText(b)).value, b);
    EXPECT_EQ(BooleanToText(true), "True");

    struct DateCase {
        const char* text;
        std::optional<CalendarDate> date;
    };
    // Only YYYY-MM-DD with four-digit year and two-digit month and day is accepted, with
    // surrounding spaces allowed; leap days follow the Gregorian rule, so 2000-02-29 is accepted
    // and 1900-02-29 is not.
    const std::vector<DateCase> dates = {
        {"2020-03-12", CalendarDate{2020, 3, 12}},
        {" 2024-02-29 ", CalendarDate{2024, 2, 29}},
        {"2000-02-29", CalendarDate{2000, 2, 29}},
        {"1900-02-29", std::nullopt},
        {"2023-02-29", std::nullopt},
        {"2023-04-31", std::nullopt},
        {"2023-13-01", std::nullopt},
        {"2023-00-10", std::nullopt},
        {"2023-1-10", std::nullopt},
        {"20230110", std::nullopt},
        {"2023-01-+1", std::nullopt},
        {"", std::nullopt},
    };
    for (const DateCase& d : dates) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(DateFromText(d.text), d.date);
        if (d.date)
            EXPECT_EQ(DateFromText(DateToText(*d.date)), d.date);
    }
    // A year below 1000 is padded to four digits.
    EXPECT_EQ(DateToText({812, 1, 2}), "0812-01-02");
}

} // namespace
} // namespace tillwise
