/*
 * Serializes a TTable into the binary packet and reads one back into a table. WriteDataPacket uses
 * Writer to emit the header, each field descriptor with its properties and the table properties.
 * It then patches the metadata length into the header and appends the rows in table order.
 * ReadDataPacket walks the same layout with Reader, whose reads check the bytes left and throw
 * DataPacketError when they run out. It checks the header's counts against the buffer size before
 * allocating, fills a staging table, and touches the target table only at the end.
 */
#include "data/DataPacket.h"

#include "data/Codepage.h"
#include "data/Table.h"

#include <bit>
#include <cstring>
#include <string>

namespace tillwise {

namespace {

// Compared with the first four bytes of a packet before anything else is read.
constexpr std::uint8_t kMagic[4] = {0x96, 0x19, 0xE0, 0xBD};

// Field kinds: the low six bits of a descriptor's type.
enum Kind : std::uint16_t {
    // Any other kind in the low six bits makes fieldTypeOf refuse the field.
    kSigned = 1,
    kUnsigned = 2,
    kBoolean = 3,
    kFloat = 4,
    kText = 9,
};
// The value is preceded by a length of width bytes; a text field of width 1 thus holds up to 255
// bytes.
constexpr std::uint16_t kVarying = 0x40;
// A u32 count follows, then that many elements of width bytes each; fieldTypeOf refuses this flag
// on a field, so only properties carry it.
constexpr std::uint16_t kArray = 0x80;

// Row status bits of a change log that mark a row as not current.
constexpr std::uint8_t kNotCurrent = 0x01 | 0x02 | 0x20;

// ------------------------------------------------------------------------------- writing

class Writer {
public:
    void u8(std::uint8_t v) { out.push_back(v); }
    // le writes the low byte first; i32 goes out as its two's complement bits.
    void u16(std::uint16_t v) { le(v, 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    void i32(std::int32_t v) { le(static_cast<std::uint32_t>(v), 4); }
    // The double's bits go out unchanged, and the reader bit_casts them back.
    void f64(double v) { le(std::bit_cast<std::uint64_t>(v), 8); }
    // Writes one length byte and then the raw bytes, so the string must be 255 bytes or shorter;
    // row texts are cut to that length before this call.
    void name(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    void le(std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // WriteDataPacket patches bytes 22 and 23 of this buffer in place once the metadata is
    // complete.
    std::vector<std::uint8_t> out;
};

struct Descriptor {
    std::uint16_t width;
    std::uint16_t type;
};

// fieldTypeOf maps each of these width and kind pairs back to the same FieldType, so a packet
// written here reads back with the same definition.
Descriptor descriptorOf(FieldType t) {
    switch (t) {
    case FieldType::Int16:
        return {2, kSigned};
    case FieldType::Int32:
        return {4, kSigned};
    case FieldType::Float64:
        return {8, kFloat};
    case FieldType::Bool:
        return {2, kBoolean};
    case FieldType::Text:
        return {1, kText | kVarying};
    }
    return {4, kSigned};
}

// The elements are 1-based field numbers as 4-byte unsigned words, in the layout of readProperty's
// array branch.
void writeIntArrayProperty(Writer& w, const std::string& name, const std::vector<int>& values) {
    w.name(name);
    w.u16(4);
    w.u16(kArray | kUnsigned);
    w.u32(static_cast<std::uint32_t>(values.size()));
    for (int v : values)
        w.u32(static_cast<std::uint32_t>(v));
}

// ------------------------------------------------------------------------------- reading

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes(b) {}

    // Compares n with what is left rather than computing pos + n, so a huge n cannot overflow; pos
    // never passes the size, so the subtraction cannot wrap.
    void need(std::size_t n) const {
        if (n > bytes.size() - pos)
            throw DataPacketError("the data packet is truncated");
    }
    // n is at most 8 on every path, because readProperty and fieldTypeOf bound the widths.
    std::uint64_t le(int n) {
        need(static_cast<std::size_t>(n));
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(bytes[pos + i]) << (8 * i);
        pos += static_cast<std::size_t>(n);
        return v;
    }
    std::uint8_t u8() { return static_cast<std::uint8_t>(le(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(le(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(le(4)); }
    std::string text(std::size_t n) {
        need(n);
        std::string s(reinterpret_cast<const char*>(bytes.data() + pos), n);
        pos += n;
        return s;
    }
    void skip(std::size_t n) {
        need(n);
        pos += n;
    }
    std::size_t remaining() const { return bytes.size() - pos; }

    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};

struct Property {
    std::string name;
    std::uint16_t width = 0;
    std::uint16_t type = 0;
    std::vector<std::uint64_t> numbers; // array elements, or the one plain value
};

Property readProperty(Reader& r) {
    Property p;
    p.name = r.text(r.u8());
    p.width = r.u16();
    p.type = r.u16();
    if (p.type & kArray) {
        const std::uint32_t count = r.u32();
        // Checked before the loop: count times width must fit in the bytes left, so a damaged
        // count such as 0xFFFFFFFF throws instead of looping, and the 64-bit product cannot
        // overflow.
        if (p.width == 0 || p.width > 8 ||
            static_cast<std::uint64_t>(count) * p.width > r.remaining())
            throw DataPacketError("the data packet property '" + p.name + "' is damaged");
        for (std::uint32_t i = 0; i < count; ++i)
            p.numbers.push_back(r.le(p.width));
    } else if (p.type & kVarying) {
        if (p.width == 0 || p.width > 4)
            throw DataPacketError("the data packet property '" + p.name + "' is damaged");
        // A varying value is skipped by its length prefix and numbers stays empty, so a WIDTH
        // given this way is ignored.
        r.skip(static_cast<std::size_t>(r.le(p.width)));
    } else if (p.width <= 8) {
        p.numbers.push_back(r.le(p.width));
    } else {
        r.skip(p.width);
    }
    return p;
}

struct PacketField {
    std::string name;
    std::uint16_t width = 0;
    std::uint16_t type = 0;
    FieldType fieldType = FieldType::Int32;
    // Taken from the WIDTH property, or set to a default after fieldTypeOf.
    int textSize = 0;
    int target = -1; // field position in the table
};

FieldType fieldTypeOf(const PacketField& f) {
    const std::uint16_t kind = f.type & 0x3F;
    if (f.type & kArray)
        throw DataPacketError("the data packet field '" + f.name + "' has an unsupported type");
    switch (kind) {
    case kSigned:
        if (f.width == 1 || f.width == 2)
            return FieldType::Int16;
        if (f.width == 4)
            return FieldType::Int32;
        break;
    case kUnsigned:
        // Unsigned 1- or 2-byte values go to Int32 because 65535 does not fit Int16; 4-byte
        // unsigned values are refused.
        if (f.width == 1 || f.width == 2)
            return FieldType::Int32;
        break;
    case kBoolean:
        if (f.width == 1 || f.width == 2 || f.width == 4)
            return FieldType::Bool;
        break;
    case kFloat:
        if (f.width == 8)
            return FieldType::Float64;
        break;
    case kText:
        // A varying text needs a 1- or 2-byte length prefix; a fixed text accepts any width of at
        // least 1.
        if ((f.type & kVarying) ? (f.width >= 1 && f.width <= 2) : f.width >= 1)
            return FieldType::Text;
        break;
    }
    throw DataPacketError("the data packet field '" + f.name + "' has an unsupported type");
}

std::string HexByte(std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // e.g. 165 gives "0xA5".
    return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0xF];
}

// "record 3" or, with a key, "the record ScenarioID 2, FieldID 5".
std::string RowName(const TTable& table, int row, std::int32_t number) {
    std::string keys;
    for (int f : table.IndexFields()) {
        if (!keys.empty())
            keys += ", ";
        // Key values are read as integers, and a null key prints as "blank".
        keys +=
            table.Def(f).name + " " +
            (table.IsNullAt(row, f) ? std::string("blank") : std::to_string(table.IntAt(row, f)));
    }
    // number is the 0-based packet row, shown 1-based.
    return keys.empty() ? "record " + std::to_string(number + 1) : "the record " + keys;
}

// Int16 and Int32 accept each other either way; each value is range-checked per row against the
// table's type.
bool compatible(FieldType packet, FieldType table) {
    auto integral = [](FieldType t) { return t == FieldType::Int16 || t == FieldType::Int32; };
    if (integral(packet) && integral(table))
        return true;
    return packet == table;
}

} // namespace

std::vector<std::uint8_t> WriteDataPacket(const TTable& table) {
    const int fields = table.FieldCount();
    // Only a primary-key index marks fields; a plain index writes no key.
    std::vector<bool> keyField(fields, false);
    if (table.IndexIsPrimaryKey())
        for (int f : table.IndexFields())
            keyField[f] = true;

    Writer w;
    w.out.insert(w.out.end(), kMagic, kMagic + 4);
    // The header is 4 + 4 + 4 + 2 + 4 + 4 + 2 = 24 bytes, the size the reader requires before it
    // checks the magic.
    w.u32(1);
    w.u32(24);
    w.u16(static_cast<std::uint16_t>(fields));
    w.i32(table.StoredRowCount());
    w.u32(3);
    w.u16(0); // metadata length, filled in below

    for (int f = 0; f < fields; ++f) {
        const FieldDef& d = table.Def(f);
        const Descriptor desc = descriptorOf(d.type);
        w.name(d.name);
        w.u16(desc.width);
        w.u16(desc.type);
        // A reserved word, which the reader skips.
        w.u16(0);
        // Each field has 0, 1 or 2 properties: WIDTH for a text, PROVFLAGS for a primary-key
        // field.
        const int props = (d.type == FieldType::Text ? 1 : 0) + (keyField[f] ? 1 : 0);
        w.u16(static_cast<std::uint16_t>(props));
        if (d.type == FieldType::Text) {
            w.name("WIDTH");
            w.u16(2);
            w.u16(kUnsigned);
            // The field size goes out as a plain 2-byte value, which the reader takes as the text
            // size.
            w.u16(static_cast<std::uint16_t>(d.size));
        }
        if (keyField[f]) {
            w.name("PROVFLAGS");
            w.u16(4);
            w.u16(0x8001);
            w.u32(7);
        }
    }

    std::vector<int> key;
    if (table.IndexIsPrimaryKey())
        for (int f : table.IndexFields())
            key.push_back(f + 1);
    // LCID is always written; DEFAULT_ORDER and PRIMARY_KEY are added when there is a primary key.
    w.u16(static_cast<std::uint16_t>(key.empty() ? 1 : 3));
    if (!key.empty()) {
        writeIntArrayProperty(w, "DEFAULT_ORDER", key);
        writeIntArrayProperty(w, "PRIMARY_KEY", key);
    }
    w.name("LCID");
    w.u16(4);
    w.u16(kSigned);
    w.u32(1033);

    // Everything so far counts as metadata, header included, because the reader checks its
    // position against this length.
    const std::size_t metadata = w.out.size();
    // The length is stored low byte first in the header's last word.
    w.out[22] = static_cast<std::uint8_t>(metadata);
    w.out[23] = static_cast<std::uint8_t>(metadata >> 8);

    // Two bits per field, four fields per byte; e.g. 5 fields need (5 + 3) / 4 = 2 bytes.
    const std::size_t nullBytes = (static_cast<std::size_t>(fields) + 3) / 4;
    for (int row : table.Order()) {
        w.u8(0);
        const std::size_t mapAt = w.out.size();
        w.out.resize(mapAt + nullBytes, 0);
        for (int f = 0; f < fields; ++f) {
            if (table.IsNullAt(row, f)) {
                // Field f sets the low bit of its pair, so f = 6 sets 0x10 in byte 1; the reader
                // treats either bit of the pair as null.
                w.out[mapAt + f / 4] |= static_cast<std::uint8_t>(1u << (2 * (f % 4)));
                continue;
            }
            switch (table.Def(f).type) {
            case FieldType::Int16:
                // Only the low 16 bits are written; the reader sign-extends a 2-byte signed value.
                w.le(static_cast<std::uint16_t>(table.IntAt(row, f)), 2);
                break;
            case FieldType::Int32:
                w.i32(table.IntAt(row, f));
                break;
            case FieldType::Float64:
                w.f64(table.FloatAt(row, f));
                break;
            case FieldType::Bool:
                w.u16(table.BoolAt(row, f) ? 1 : 0);
                break;
            case FieldType::Text: {
                // One byte per character, but a stray byte of broken UTF-8 also becomes one:
                // cut to the field, so the packet never holds a text its reader refuses.
                std::string s = Utf8ToCp1252(table.TextAt(row, f));
                const int size = table.Def(f).size;
                // A size of 1 to 254 caps the text at that many bytes, and any other size caps it
                // at 255, the most one length byte holds; e.g. size 40 keeps 40 bytes of a
                // 50-character text.
                const std::size_t limit =
                    size > 0 && size < 255 ? static_cast<std::size_t>(size) : 255;
                if (s.size() > limit)
                    s.resize(limit);
                w.name(s);
                break;
            }
            }
        }
    }
    return std::move(w.out);
}

void ReadDataPacket(TTable& table, std::span<const std::uint8_t> bytes,
                    const DataPacketLimits& limits) {
    Reader r(bytes);
    // The whole header must be present before memcmp reads the magic.
    r.need(24);
    if (std::memcmp(bytes.data(), kMagic, 4) != 0)
        throw DataPacketError("the data packet has no valid header");
    // Skips the magic and two words, so the field count is read at offset 12, the row count at 14
    // and the metadata length at 22, as the writer lays them out.
    r.skip(12);
    const std::uint16_t fieldCount = r.u16();
    // Read as signed, so a count of 2^31 or more turns negative and is refused below.
    const std::int32_t rowCount = static_cast<std::int32_t>(r.u32());
    r.skip(4);
    const std::uint16_t metadataLength = r.u16();
    if (fieldCount == 0)
        throw DataPacketError("the data packet has no fields");
    if (rowCount < 0)
        throw DataPacketError("the data packet's row count is damaged");
    if (static_cast<std::uint64_t>(rowCount) > limits.maxRows)
        throw DataPacketError("the data packet claims " + std::to_string(rowCount) +
                              " records, more than the " + std::to_string(limits.maxRows) +
                              " it can hold");
    // Every allocation below is bounded by what the layout allows: a row takes at least its status
    // byte and null map, a field descriptor at least its name length byte and four words.
    constexpr std::size_t kSmallestDescriptor = 1 + 4 * 2;
    const std::size_t nullBytes = (static_cast<std::size_t>(fieldCount) + 3) / 4;
    // e.g. 1,000 rows of 5 fields need at least 1,000 × (1 + 2) = 3,000 bytes after the metadata;
    // metadataLength is checked against the buffer first, so the subtraction cannot wrap.
    if (metadataLength > bytes.size() ||
        static_cast<std::uint64_t>(fieldCount) * kSmallestDescriptor > metadataLength ||
        static_cast<std::uint64_t>(rowCount) * (1 + nullBytes) > bytes.size() - metadataLength)
        throw DataPacketError("the data packet is truncated");

    std::vector<PacketField> fields(fieldCount);
    for (auto& f : fields) {
        // Converted to UTF-8 so the names can match the table's field names.
        f.name = Cp1252ToUtf8(r.text(r.u8()));
        f.width = r.u16();
        f.type = r.u16();
        r.skip(2);
        const std::uint16_t props = r.u16();
        for (std::uint16_t i = 0; i < props; ++i) {
            Property p = readProperty(r);
            // Only a WIDTH with a plain value counts.
            if (p.name == "WIDTH" && !p.numbers.empty())
                f.textSize = static_cast<int>(p.numbers[0]);
        }
        f.fieldType = fieldTypeOf(f);
        if (f.fieldType == FieldType::Text && f.textSize == 0)
            f.textSize = (f.type & kVarying) ? 255 : f.width;
    }
    std::vector<int> primaryKey;
    const std::uint16_t tableProps = r.u16();
    for (std::uint16_t i = 0; i < tableProps; ++i) {
        Property p = readProperty(r);
        // DEFAULT_ORDER, LCID and any other property are still read, to keep the position aligned,
        // and then dropped.
        if (p.name == "PRIMARY_KEY")
            for (auto n : p.numbers)
                primaryKey.push_back(static_cast<int>(n));
    }
    // Descriptors and properties must end exactly where the header says the rows begin.
    if (r.pos != metadataLength)
        throw DataPacketError("the data packet's metadata length is damaged");

    // Stage into a fresh table of the target's (or the packet's) definition.
    TTable staging(table.Name());
    // A table with no fields takes the packet's fields in packet order, so packet field i lands at
    // position i.
    if (table.FieldCount() == 0) {
        std::vector<FieldDef> defs;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            defs.push_back({fields[i].name, fields[i].fieldType, fields[i].textSize, {}, {}});
            fields[i].target = static_cast<int>(i);
        }
        try {
            staging.Define(defs);
        } catch (const TableError& e) {
            throw DataPacketError(std::string("the data packet's fields are damaged: ") + e.what());
        }
        for (int k : primaryKey) {
            // Key entries are 1-based, so 0 or a number past the field count is refused; the index
            // is stored 0-based.
            if (k < 1 || k > fieldCount)
                throw DataPacketError("the data packet's primary key is damaged");
            staging.indexFields_.push_back(k - 1);
        }
        staging.primaryKey_ = !primaryKey.empty();
    } else {
        staging.CopyStructure(table);
        for (auto& f : fields) {
            // Fields are matched by name, so the packet's field order need not match the table's.
            f.target = table.FieldIndex(f.name);
            if (f.target < 0)
                throw DataPacketError("the data packet has a field '" + f.name + "' that table " +
                                      table.Name() + " does not have");
            if (!compatible(f.fieldType, table.Def(f.target).type))
                throw DataPacketError("the data packet field '" + f.name +
                                      "' does not match the table's field");
        }
    }

    // Rows go straight into the staging table's columns: no per-value variants on this path,
    // which loads the large reference tables at start-up.
    staging.BulkReserve(static_cast<std::size_t>(rowCount));
    // Only builds the error; each caller throws it.
    auto invalid = [&](const std::string& why) {
        return DataPacketError("the data packet holds an invalid value: " + why);
    };
    for (std::int32_t i = 0; i < rowCount; ++i) {
        const std::uint8_t status = r.u8();
        r.need(nullBytes);
        // The null map is read in place, after need has confirmed all of it is present.
        const std::uint8_t* nullMap = bytes.data() + r.pos;
        r.skip(nullBytes);
        // A row marked by a change log is kept when it will be refused, so the refusal can name
        // it by its key.
        const bool current = (status & kNotCurrent) == 0 || limits.plainRowsOnly;
        // The index this row gets. A row left out adds no row, and every write below is guarded by
        // current, so at is never written for it.
        const int at = static_cast<int>(staging.rowCount_);
        if (current)
            staging.AddEmptyRow();
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // A null field has no bytes in the row.
            if ((nullMap[f / 4] >> (2 * (f % 4))) & 0x3)
                continue;
            const PacketField& pf = fields[f];
            TTable::Column& column = staging.columns_[static_cast<std::size_t>(pf.target)];
            const FieldDef& def = staging.defs_[static_cast<std::size_t>(pf.target)];
            // The switch follows the packet's kind, because the bytes are in the packet's
            // encoding. Values of rows left out are still read, so the next row starts in the
            // right place.
            switch (pf.type & 0x3F) {
            case kSigned:
            case kUnsigned: {
                const std::uint64_t raw = r.le(pf.width);
                // Sign extension by shifting: a 2-byte 0xFFFF shifts left 48 and back to give -1,
                // while an unsigned 0xFFFF stays 65535.
                const int shift = 64 - 8 * pf.width;
                const std::int64_t x = (pf.type & 0x3F) == kSigned
                                           ? static_cast<std::int64_t>(raw << shift) >> shift
                                           : static_cast<std::int64_t>(raw);
                if (!current)
                    break;
                const std::int64_t lo = def.type == FieldType::Int16 ? -32768 : INT32_MIN;
                const std::int64_t hi = def.type == FieldType::Int16 ? 32767 : INT32_MAX;
                // The range comes from the target field, so an Int16 field refuses 40000 even when
                // the packet field is Int32.
                if (x < lo || x > hi)
                    throw invalid(std::to_string(x) + " does not fit field '" + def.name + "'");
                const TValue v = static_cast<std::int32_t>(x);
                // CheckValue runs only when the field has a minimum or a maximum.
                if (def.minValue || def.maxValue) {
                    try {
                        staging.CheckValue(pf.target, v);
                    } catch (const TableError& e) {
                        throw invalid(e.what());
                    }
                }
                column.ints[at] = static_cast<std::int32_t>(x);
                column.nulls[at] = 0;
                break;
            }
            case kBoolean: {
                // Any nonzero value of 1, 2 or 4 bytes is true.
                const bool b = r.le(pf.width) != 0;
                if (current) {
                    column.ints[at] = b ? 1 : 0;
                    column.nulls[at] = 0;
                }
                break;
            }
            case kFloat: {
                // fieldTypeOf admits a float field only at width 8.
                const double x = std::bit_cast<double>(r.le(8));
                if (current) {
                    column.floats[at] = x;
                    column.nulls[at] = 0;
                }
                break;
            }
            case kText: {
                const std::size_t len =
                    (pf.type & kVarying) ? static_cast<std::size_t>(r.le(pf.width)) : pf.width;
                std::string s = r.text(len);
                // A fixed text is cut at its first NUL; e.g. "ABC" followed by seven zero bytes in
                // a 10-byte field gives "ABC".
                if (!(pf.type & kVarying))
                    s.resize(std::strlen(s.c_str()));
                // Counts Windows-1252 bytes, one per character, and also runs for rows that are
                // left out.
                if (s.size() > static_cast<std::size_t>(def.size))
                    throw DataPacketError("a text in the data packet is longer than its field '" +
                                          pf.name + "'");
                if (current) {
                    column.texts[at] = Cp1252ToUtf8(s);
                    column.nulls[at] = 0;
                }
                break;
            }
            }
        }
        // Any non-zero status is refused, not only the not-current bits.
        if (status != 0 && limits.plainRowsOnly)
            throw DataPacketError(RowName(staging, at, i) +
                                  " is marked as changed or deleted (row status " +
                                  HexByte(status) + "), which this program never writes");
    }
    if (r.remaining() != 0)
        throw DataPacketError("the data packet has bytes after its last row");
    try {
        // TableError from FinishBulk is re-raised as DataPacketError.
        staging.FinishBulk();
    } catch (const TableError& e) {
        throw DataPacketError(std::string("the data packet's records are damaged: ") + e.what());
    }

    // Reached only after every check has passed: an empty table takes the staging definition, then
    // the staged records.
    if (table.FieldCount() == 0) {
        table.CopyStructure(staging);
    }
    table.TakeRecords(staging);
}

} // namespace tillwise
