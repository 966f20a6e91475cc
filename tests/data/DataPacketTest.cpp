/*
 * Tests the binary data packet that tables are written to and read from: round trips of every
 * field type with nulls and the key index, the header layout, change-logged packets, read limits,
 * and refusal of cut or damaged packets. everyType, fill and contents give a five-field table with
 * three rows, including nulls and an empty text, and flatten a table into rows in Order() for
 * comparison. Bytes assembles packets by hand, so the reader can be fed input the writer never
 * makes. Each refusal throws DataPacketError, and the tests check that a refused read leaves the
 * target table's rows as they were.
 */
#include "data/DataPacket.h"
#include "data/Table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

using namespace tillwise;

namespace {

std::vector<FieldDef> everyType() {
    return {{"Key", FieldType::Int32, 0, {}, {}},
            {"Small", FieldType::Int16, 0, {}, {}},
            {"Amount", FieldType::Float64, 0, {}, {}},
            {"Flag", FieldType::Bool, 0, {}, {}},
            {"Label", FieldType::Text, 8, {}, {}}};
}

void fill(TTable& t) {
    t.SetIndex({"Key"}, true);
    // The rows cover the edge cases: "café" is five bytes in the code page and fits the width of
    // 8, 32767 is the Int16 maximum, and an empty text is kept apart from a null.
    const std::vector<std::vector<TValue>> rows = {
        {3, -7, 1.25, true, std::string("café")},
        {1, std::monostate{}, -0.5, false, std::monostate{}},
        {2, 32767, std::monostate{}, std::monostate{}, std::string("")},
    };
    for (const auto& r : rows)
        t.AppendRow(r);
}

// Walks t.Order() rather than storage positions, so two tables compare equal when their rows match
// in that order.
std::vector<std::vector<TValue>> contents(const TTable& t) {
    std::vector<std::vector<TValue>> rows;
    for (int r : t.Order()) {
        std::vector<TValue> row;
        for (int f = 0; f < t.FieldCount(); ++f)
            row.push_back(t.ValueAt(r, f));
        rows.push_back(row);
    }
    return rows;
}

// A little packet builder for hand-made packets, following the documented layout.
struct Bytes {
    std::vector<std::uint8_t> b;
    // All values are written little-endian: u16(0x1234) pushes 0x34 then 0x12, u32 writes its low
    // half first, and f64 writes the bit pattern as two u32 values.
    Bytes& u8(unsigned v) {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& f64(double v) {
        const auto x = std::bit_cast<std::uint64_t>(v);
        return u32(static_cast<std::uint32_t>(x)).u32(static_cast<std::uint32_t>(x >> 32));
    }
    // A string is one length byte followed by its raw bytes, with no terminator.
    Bytes& str(const std::string& s) {
        u8(static_cast<unsigned>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
};

} // namespace

TEST(DataPacket, RoundTripKeepsEveryTypeNullsAndOrder) {
    TTable source("src", everyType());
    fill(source);
    const auto packet = WriteDataPacket(source);

    // With no fields declared, the reader takes the fields and the index from the packet; a table
    // with declared fields keeps them, and writing it again reproduces the packet byte for byte.
    TTable fresh("fresh"); // takes the packet's definition
    ReadDataPacket(fresh, packet);
    ASSERT_EQ(fresh.FieldCount(), 5);
    EXPECT_EQ(fresh.Def(1).type, FieldType::Int16);
    EXPECT_EQ(fresh.Def(4).size, 8);
    EXPECT_EQ(fresh.IndexFields(), std::vector<int>{0});
    EXPECT_EQ(contents(fresh), contents(source));

    TTable declared("declared", everyType()); // keeps its own definition
    declared.SetIndex({"Key"}, true);
    ReadDataPacket(declared, packet);
    EXPECT_EQ(contents(declared), contents(source));
    EXPECT_EQ(WriteDataPacket(declared), packet);
}

TEST(DataPacket, HeaderAndMetadataFollowTheLayout) {
    TTable t("t", everyType());
    fill(t);
    const auto p = WriteDataPacket(t);
    ASSERT_GE(p.size(), 24u);
    EXPECT_EQ(std::vector<std::uint8_t>(p.begin(), p.begin() + 4),
              (std::vector<std::uint8_t>{0x96, 0x19, 0xE0, 0xBD}));
    // Bytes 12 and 13 hold the field count, the row count starts at byte 14, and bytes 22 and 23
    // hold the offset where the metadata ends and the first row begins.
    EXPECT_EQ(p[12] | (p[13] << 8), 5); // fields
    EXPECT_EQ(p[14], 3);                // rows
    const int metadata = p[22] | (p[23] << 8);
    // The first row follows the metadata: status 0, then the null map.
    EXPECT_EQ(p[metadata], 0);
    // The text field carries its width, the key field its flags.
    const std::string s(p.begin(), p.end());
    EXPECT_NE(s.find("WIDTH"), std::string::npos);
    EXPECT_NE(s.find("PROVFLAGS"), std::string::npos);
    EXPECT_NE(s.find("PRIMARY_KEY"), std::string::npos);
}

// Two fields (int32 "ID", text "Name" of width 10); rows with status 0 (plain), 0x01
// (superseded original), 0x08 (its modified version), 0x02 (deleted), 0x04 (inserted).
std::vector<std::uint8_t> changeLoggedPacket() {
    Bytes b;
    // Same header positions as the writer's: 2 fields, 5 rows, and at bytes 22 and 23 a zero that
    // is filled in once the metadata length is known.
    b.u8(0x96).u8(0x19).u8(0xE0).u8(0xBD).u32(1).u32(24).u16(2).u32(5).u32(3).u16(0);
    b.str("ID").u16(4).u16(1).u16(0).u16(0);
    b.str("Name").u16(1).u16(0x49).u16(0).u16(1).str("WIDTH").u16(2).u16(2).u16(10);
    b.u16(1).str("CHANGE_LOG").u16(4).u16(0x82).u32(3).u32(2).u32(1).u32(8);
    const std::size_t metadata = b.b.size();
    b.b[22] = static_cast<std::uint8_t>(metadata);
    b.b[23] = static_cast<std::uint8_t>(metadata >> 8);
    // Each row is a status byte, a null map byte of 0 (no nulls), the ID as u32 and the Name as a
    // length-prefixed string.
    auto row = [&](unsigned status, std::uint32_t id, const std::string& name) {
        b.u8(status).u8(0).u32(id).str(name);
    };
    row(0x00, 1, "kept");
    row(0x01, 2, "old");
    row(0x08, 2, "new");
    row(0x02, 3, "gone");
    row(0x04, 4, "added");
    return b.b;
}

TEST(DataPacket, ChangeLoggedPacketKeepsOnlyCurrentRows) {
    TTable t("t");
    ReadDataPacket(t, changeLoggedPacket());
    std::vector<std::string> names;
    for (t.First(); !t.Eof(); t.Next())
        names.push_back(std::to_string(t.AsInteger("ID")) + t.AsString("Name"));
    // The superseded "2old" and the deleted "3gone" are dropped, while the modified and inserted
    // rows are kept.
    EXPECT_EQ(names, (std::vector<std::string>{"1kept", "2new", "4added"}));
}

TEST(DataPacket, LimitsRefuseLargeRowCountsAndChangeLogs) {
    auto refusal = [](TTable& table, const std::vector<std::uint8_t>& packet,
                      const DataPacketLimits& limits) -> std::string {
        try {
            ReadDataPacket(table, packet, limits);
        } catch (const DataPacketError& e) {
            return e.what();
        }
        return "read";
    };
    TTable source("src", everyType());
    fill(source);
    const auto packet = WriteDataPacket(source);
    ASSERT_EQ(source.StoredRowCount(), 3);

    TTable t("t", everyType());
    t.AppendRow({9, 1, 2.0, true, std::string("before")});
    const auto before = contents(t);
    // A limit of 2 refuses the 3-row packet before any row reaches the table, so t keeps its one
    // earlier row.
    EXPECT_THAT(refusal(t, packet, {2, false}),
                ::testing::HasSubstr("claims 3 records, more than the 2 it can hold"));
    EXPECT_EQ(contents(t), before);
    TTable fresh("f");
    // With the second limit set, a change-logged packet is refused at its first non-plain row,
    // record 2 with status 0x01, and fresh stays empty.
    EXPECT_THAT(refusal(fresh, changeLoggedPacket(), {100, true}),
                ::testing::HasSubstr("record 2 is marked as changed or deleted (row status 0x01)"));
    EXPECT_EQ(fresh.StoredRowCount(), 0);
    // Within the limits the packet reads.
    EXPECT_EQ(refusal(t, packet, {3, true}), "read");
    // The row limit is inclusive, and a successful read replaces the earlier row instead of adding
    // to it: 3 rows, not 4.
    EXPECT_EQ(t.StoredRowCount(), 3);
}

TEST(DataPacket, EveryTruncationIsRefusedAndLeavesTheTableAsItWas) {
    TTable source("src", everyType());
    fill(source);
    const auto packet = WriteDataPacket(source);

    TTable target("target", everyType());
    target.AppendRow({9, 1, 2.0, true, std::string("before")});
    const auto before = contents(target);
    // Tries every prefix, from empty to one byte short, so cuts inside the header, the metadata
    // and the rows are all covered.
    for (std::size_t n = 0; n < packet.size(); ++n) {
        std::vector<std::uint8_t> cut(packet.begin(), packet.begin() + n);
        EXPECT_THROW(ReadDataPacket(target, cut), DataPacketError) << "length " << n;
        ASSERT_EQ(contents(target), before) << "length " << n;
    }
}

TEST(DataPacket, DamagedPacketsAreRefused) {
    TTable source("src", everyType());
    fill(source);
    const auto good = WriteDataPacket(source);
    // Offset of the first row, used by the last case to keep only its first bytes.
    const int metadata = good[22] | (good[23] << 8);

    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    const std::vector<Case> cases = {
        {"wrong magic", [](auto& p) { p[0] = 0; }},
        {"row count too high", [](auto& p) { p[14] = 4; }},
        {"row count negative", [](auto& p) { p[17] = 0x80; }},
        {"metadata length lies", [](auto& p) { p[22] += 1; }},
        {"unknown field type", [](auto& p) { p[24 + 1 + 3 + 2] = 0x3F; }}, // type of "Key"
        {"trailing bytes", [](auto& p) { p.push_back(0); }},
        {"null map hides nothing but values missing", [&](auto& p) { p.resize(metadata + 2); }},
    };
    for (const auto& c : cases) {
        auto p = good;
        c.damage(p);
        TTable t("t", everyType());
        EXPECT_THROW(ReadDataPacket(t, p), DataPacketError) << c.what;
        EXPECT_EQ(t.StoredRowCount(), 0) << c.what;
    }
}

// "twelve chars" is 12 bytes, more than the 8-byte width of the reading table's field.
TEST(DataPacket, TextLongerThanItsFieldIsRefused) {
    TTable wide("t", {{"Label", FieldType::Text, 20, {}, {}}});
    wide.AppendRow({std::string("twelve chars")});
    const auto p = WriteDataPacket(wide);
    TTable narrow("t", {{"Label", FieldType::Text, 8, {}, {}}});
    EXPECT_THROW(ReadDataPacket(narrow, p), DataPacketError);
}

// The source has no index, so writing keeps both rows with key 1, and the keyed table refuses them
// on read.
TEST(DataPacket, DuplicateKeysAreRefused) {
    TTable source("src", everyType());
    source.AppendRow({1, 0, 0.0, false, std::string("a")});
    source.AppendRow({1, 0, 0.0, false, std::string("b")});
    const auto p = WriteDataPacket(source);
    TTable keyed("t", everyType());
    keyed.SetIndex({"Key"}, true);
    EXPECT_THROW(ReadDataPacket(keyed, p), DataPacketError);
}

TEST(DataPacket, TextThatIsNotCleanUtf8StillReadsBack) {
    // Stray or cut-off UTF-8 bytes become one "?" each in the packet's code page; the writer must
    // still keep every text within its field, or the packet it wrote could not be read again.
    const std::string texts[] = {
        std::string(10, '\x80'), // continuation bytes without a lead byte
        "abcdefg\xE2\x82",       // a sequence cut off at the end
        "\xC3"
        "a\xC3"
        "b\xC3"
        "c\xC3"
        "d", // lead bytes followed by plain characters
    };
    for (const std::string& text : texts) {
        TTable source("t", {{"Label", FieldType::Text, 8, {}, {}}});
        source.AppendRow({text});
        const auto p = WriteDataPacket(source);
        TTable target("t", {{"Label", FieldType::Text, 8, {}, {}}});
        ASSERT_NO_THROW(ReadDataPacket(target, p)) << text;
        target.First();
        // Ten stray bytes become ten "?", more than the width of 8, so the writer has to shorten
        // the text; "\xC3a\xC3b\xC3c\xC3d" becomes "?a?b?c?d", exactly 8.
        EXPECT_LE(target.AsString("Label").size(), 8u) << text;
    }
}
