/*
 * Reads and writes the scenario file: a header carrying the magic number at offset 0, the format
 * version at 4 and the stored-scenarios length at 8, then a body whose whole 4-byte words are
 * bitwise complemented. Open and OpenImage wrap a file or a memory image in a ByteSource, and
 * openFrom parses it through BodyReader into a fresh table and FarmValues, handing them to the
 * caller only when parsing succeeds. Files older than the packet layout hold their records only in
 * the legacy value block, which LoadOldData turns into table rows; newer files carry a data packet
 * whose records are range-checked. EncodeScenarioFile builds the newest layout in memory, and Save
 * passes it to ReplaceFileContents.
 */
#include "app/core/RiskData.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "app/core/ProgramPaths.h"
#include "app/core/ReplaceFile.h"
#include "data/Codepage.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"

namespace tillwise {

namespace {

// From this version on the body ends with the stored-scenarios packet; older versions must end
// right after the descriptions, and their records are rebuilt from the legacy block.
constexpr std::int32_t kVersionWithPacket = 909;
// From this version on a land location (TRW) follows the risk area indexes; older files leave TRW
// at 0.
constexpr std::int32_t kVersionWithLocation = 911;
// Files of this version hold 16 fields per scenario in the legacy block instead of
// kFieldsPerScenario.
constexpr std::int32_t kVersionSixteenFields = 907;
constexpr std::int32_t kOldestVersion = 907;
constexpr int kSixteenFields = 16;
// A description slot is one length byte followed by kDescriptionLength bytes of text.
constexpr std::size_t kDescriptionSlot = 1 + kDescriptionLength;
// Exclusive upper bounds for the soil type and risk area indexes checked by readIndexes.
constexpr int kSoilTypeCount = 5;
constexpr int kRiskAreaCount = 22;

// Old crop numbers 1..14 and the crop codes they stand for; any other number is alfalfa seed.
constexpr std::array<int, 15> kCropOfOldNumber = {1,  2,  9,  10, 15, 19, 20, 28,
                                                  29, 30, 31, 32, 33, 34, 35};

std::string quoted(const std::filesystem::path& p) {
    return "\"" + p.string() + "\"";
}

// Returns the error rather than throwing it, so callers write `throw damaged(...)` and the
// compiler sees the throw.
ScenarioFileError damaged(const std::filesystem::path& file, const std::string& detail) {
    return ScenarioFileError(ScenarioFileError::Kind::Damaged,
                             "The file " + quoted(file) +
                                 " is damaged or incomplete and was not opened: " + detail + ".");
}

// ----------------------------------------------------------------------------- reading

// Random access to the file's bytes; the size is known up front, so only what the layout asks for
// is ever read (a huge file of noise costs four bytes).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads exactly out.size() bytes at `offset`, which the caller has checked lie in the file.
    virtual void Read(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

class MemorySource final : public ByteSource {
public:
    // Keeps only a view, so the image must stay alive while the source is read.
    explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // memcpy with a null pointer is undefined even for zero bytes, and an empty span may have
        // a null data pointer.
        if (out.empty())
            return;
        std::memcpy(out.data(), bytes_.data() + offset, out.size());
    }

private:
    std::span<const std::uint8_t> bytes_;
};

class FileSource final : public ByteSource {
public:
    // OpenRegularFileForReading refuses pipes and devices; its message becomes a CannotRead error.
    // Once fdopen succeeds the FILE owns the descriptor, so only the failure path closes it
    // directly.
    explicit FileSource(const std::filesystem::path& path) : path_(path) {
        int fd = -1;
        try {
            fd = OpenRegularFileForReading(path);
        } catch (const FileAccessError& e) {
            throw cannotRead(e.what());
        }
        file_ = ::fdopen(fd, "rb");
        if (!file_) {
            const int err = errno;
            ::close(fd);
            throw cannotRead(err);
        }
        // The size is measured once here; every later range check, including BodyReader's
        // complemented end, uses this value.
        if (std::fseek(file_, 0, SEEK_END) != 0) {
            const int err = errno;
            std::fclose(file_);
            throw cannotRead(err);
        }
        const long end = std::ftell(file_);
        if (end < 0) {
            const int err = errno;
            std::fclose(file_);
            throw cannotRead(err);
        }
        size_ = static_cast<std::uint64_t>(end);
    }
    ~FileSource() override { std::fclose(file_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::uint64_t Size() const override { return size_; }
    void Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
        // A short read with no stream error means the file yields fewer bytes than measured,
        // reported as damage rather than as a read failure.
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0 ||
            std::fread(out.data(), 1, out.size(), file_) != out.size())
            throw std::ferror(file_) ? cannotRead(errno) : damaged(path_, "the file ends early");
    }

private:
    ScenarioFileError cannotRead(int err) const { return cannotRead(std::strerror(err)); }
    ScenarioFileError cannotRead(const std::string& reason) const {
        return ScenarioFileError(ScenarioFileError::Kind::CannotRead,
                                 "Cannot open file " + quoted(path_) + ". " + reason);
    }
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
};

// Assembles a little-endian value byte by byte, so the result does not depend on the host's byte
// order.
std::int32_t int32At(const std::uint8_t* p) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
        static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads the body in file order and undoes the complement: a byte lies in a complemented word when
// its word is one of the (file length - 256) div 4 whole words counted from offset 256.
class BodyReader {
public:
    // Example: with 10 body bytes after the header, complementedEnd_ is HeaderSize + 8, so the
    // last 2 bytes are read as stored. The caller has already checked that the file holds the
    // whole header.
    BodyReader(ByteSource& source, const std::filesystem::path& file)
        : source_(source), file_(file), size_(source.Size()),
          complementedEnd_(TRiskData::HeaderSize + (size_ - TRiskData::HeaderSize) / 4 * 4) {}

    std::uint64_t Remaining() const { return size_ - pos_; }

    // The count is checked against Remaining before reading, which keeps ByteSource::Read's
    // precondition; each byte is flipped only if its position lies before complementedEnd_.
    std::vector<std::uint8_t> Bytes(std::uint64_t count, const char* what) {
        if (count > Remaining())
            throw damaged(file_, std::string("the file ends inside ") + what);
        std::vector<std::uint8_t> out(static_cast<std::size_t>(count));
        source_.Read(pos_, out);
        for (std::size_t i = 0; i < out.size() && pos_ + i < complementedEnd_; ++i)
            out[i] = static_cast<std::uint8_t>(~out[i]);
        pos_ += count;
        return out;
    }
    std::int32_t Int32(const char* what) { return int32At(Bytes(4, what).data()); }

private:
    ByteSource& source_;
    const std::filesystem::path& file_;
    std::uint64_t size_;
    std::uint64_t complementedEnd_;
    // Reading starts just past the header, which is never complemented.
    std::uint64_t pos_ = TRiskData::HeaderSize;
};

// Values are stored scenario by scenario, field by field, as raw float bits. The block is zeroed
// first, so in 16-field files fields 17 and up stay 0, which LoadOldData skips as empty.
void readLegacyBlock(BodyReader& body, std::int32_t version, LegacyValueBlock& legacy) {
    const int fieldsInFile = version == kVersionSixteenFields ? kSixteenFields : kFieldsPerScenario;
    // Bytes per scenario: 4 × fields × kLegacyValuesPerField; the whole block is read in one Bytes
    // call.
    const std::size_t perScenario = std::size_t{4} * fieldsInFile * kLegacyValuesPerField;
    const std::vector<std::uint8_t> bytes =
        body.Bytes(perScenario * kScenarioCount, "the legacy value block");
    std::fill(legacy.Values().begin(), legacy.Values().end(), 0.0f);
    const std::uint8_t* p = bytes.data();
    for (int s = 1; s <= kScenarioCount; ++s)
        for (int f = 1; f <= fieldsInFile; ++f)
            for (int v = 0; v < kLegacyValuesPerField; ++v, p += 4)
                legacy.At(s, f, v) = std::bit_cast<float>(static_cast<std::uint32_t>(int32At(p)));
}

// Each index must be -1 or lie in 0..count-1; for soil types (count 5) a stored 5 is refused as
// damage.
void readIndexes(BodyReader& body, std::array<std::int32_t, kScenarioCount>& indexes, int count,
                 const char* what, const std::filesystem::path& file) {
    for (auto& index : indexes) {
        index = body.Int32(what);
        if (index < -1 || index >= count)
            throw damaged(file, std::string("a ") + what + " is out of range");
    }
}

// A length byte above kDescriptionLength is refused; the text is converted from CP1252 to UTF-8.
void readDescriptions(BodyReader& body, FarmValues& values, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes =
        body.Bytes(kDescriptionSlot * kScenarioCount, "the scenario descriptions");
    for (int s = 0; s < kScenarioCount; ++s) {
        const std::uint8_t* slot = bytes.data() + kDescriptionSlot * s;
        if (slot[0] > kDescriptionLength)
            throw damaged(file, "a scenario description is longer than 50 characters");
        values.descriptions[s] =
            Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(slot + 1), slot[0]));
    }
}

// The codes a record can hold are those the program itself writes: a crop of the crop list, a
// land use 1..3, a coverage level 1..4, or blank where the program leaves the choice open.
// Returns what is wrong with the record at `row`, or nothing.
std::string ImpossibleCode(const TTable& store, int row) {
    struct Code {
        const char* field;
        int highest;
        const char* meaning;
    };
    // Each code field with its highest allowed value and the wording used in the message.
    static constexpr Code kCodes[] = {
        {"Crop", kCropCount, "a crop code of the crop list"},
        {"SFI", 3, "a land use"},
        {"CoverageLevel", 4, "a coverage level"},
    };
    for (const Code& code : kCodes) {
        const int field = store.FieldIndex(code.field);
        // A null code passes, since the program leaves that choice open.
        if (store.IsNullAt(row, field))
            continue;
        const std::int32_t value = store.IntAt(row, field);
        // The message names the record by the values of its first two fields, field number then
        // scenario.
        if (value < 1 || value > code.highest)
            return "field " + std::to_string(store.IntAt(row, 1)) + " of scenario " +
                   std::to_string(store.IntAt(row, 0)) + " has " + code.field + " " +
                   std::to_string(value) + ", which is not " + code.meaning + " (1 to " +
                   std::to_string(code.highest) + ")";
    }
    return {};
}

OpenedScenarioFile parseScenarioFile(ByteSource& source, const std::filesystem::path& file,
                                     TTable& store, FarmValues& values,
                                     const TRiskData::CropUnitLookup& unitOf) {
    std::uint8_t head[8];
    // Fewer than 4 bytes or a wrong magic number means the file is not a scenario file at all;
    // past the magic number, a short header counts as damage.
    if (source.Size() < 4)
        throw ScenarioFileError(ScenarioFileError::Kind::NotAScenarioFile,
                                TRiskData::kInvalidFileText);
    source.Read(0, std::span(head, 4));
    if (static_cast<std::uint32_t>(int32At(head)) != TRiskData::kMagic)
        throw ScenarioFileError(ScenarioFileError::Kind::NotAScenarioFile,
                                TRiskData::kInvalidFileText);
    if (source.Size() < static_cast<std::uint64_t>(TRiskData::HeaderSize))
        throw damaged(file, "the file ends inside its header");
    // Only the version is read now; the header's length copy at offset 8 is compared once the
    // body's length is known.
    source.Read(4, std::span(head + 4, 4));

    OpenedScenarioFile opened;
    opened.version = int32At(head + 4);
    // Each version has its own layout; a version this program never wrote (a flipped bit, a
    // newer program) would parse as some other layout and lose records without a word.
    if (opened.version < kOldestVersion || opened.version > TRiskData::kVersion)
        throw damaged(file, "its format version " + std::to_string(opened.version) +
                                " is not one of the versions " + std::to_string(kOldestVersion) +
                                " to " + std::to_string(TRiskData::kVersion));
    // From here on every read goes through the body reader, which undoes the complement and checks
    // bounds, in the same order EncodeScenarioFile writes.
    BodyReader body(source, file);
    readLegacyBlock(body, opened.version, values.legacy);
    readIndexes(body, values.soilTypeIndex, kSoilTypeCount, "soil type index", file);
    readIndexes(body, values.riskAreaIndex, kRiskAreaCount, "risk area index", file);
    opened.hasLocation = opened.version >= kVersionWithLocation;
    values.TRW = opened.hasLocation ? body.Int32("the land location") : 0;
    readDescriptions(body, values, file);

    // The old layout must end exactly after the descriptions; extra bytes mean the version and the
    // content disagree.
    if (opened.version < kVersionWithPacket) {
        if (body.Remaining() != 0)
            throw damaged(file, "it has " + std::to_string(body.Remaining()) +
                                    " bytes after the end of its layout");
        try {
            // LoadOldData's errors carry no file name, so they are rewrapped as damage of this
            // file.
            TRiskData::LoadOldData(store, values, unitOf);
        } catch (const ScenarioFileError& e) {
            throw damaged(file, e.what());
        }
        return opened;
    }
    const std::int32_t packetLength = body.Int32("the length of the stored scenarios");
    // The length is checked for sign before the cast, then must equal exactly the bytes left in
    // the body.
    if (packetLength < 0 || static_cast<std::uint64_t>(packetLength) != body.Remaining())
        throw damaged(file, "the length of the stored scenarios does not match the file");
    std::uint8_t headerLength[4];
    // This raw read bypasses BodyReader, so the header copy is compared uncomplemented, as it was
    // written.
    source.Read(8, headerLength);
    if (int32At(headerLength) != packetLength)
        throw damaged(file, "the header's length of the stored scenarios differs from the body's");
    const std::vector<std::uint8_t> packet =
        body.Bytes(static_cast<std::uint64_t>(packetLength), "the stored scenarios");
    try {
        // Packet decoding is bounded by kStorePacketLimits; its errors become a damaged-file
        // message.
        ReadDataPacket(store, packet, kStorePacketLimits);
    } catch (const DataPacketError& e) {
        throw damaged(file, std::string("the stored scenarios cannot be read (") + e.what() + ")");
    }
    // Every record belongs to a scenario 1..8 and a field column 1..32; the windows rely on it.
    const int scenarioField = store.FieldIndex("ScenarioID");
    const int columnField = store.FieldIndex("FieldID");
    // The scenario and field numbers are read before the null test; a record is refused if either
    // is null or out of range.
    for (int row : store.Order()) {
        const int scenario = store.IntAt(row, scenarioField);
        const int column = store.IntAt(row, columnField);
        if (store.IsNullAt(row, scenarioField) || store.IsNullAt(row, columnField) ||
            scenario < 1 || scenario > kScenarioCount || column < 1 || column > kFieldsPerScenario)
            throw damaged(file, "a stored field has no valid scenario or field number");
        if (const std::string why = ImpossibleCode(store, row); !why.empty())
            throw damaged(file, why);
    }
    return opened;
}

// Shared by Open and OpenImage so both file and memory images go through the same parsing and
// all-or-nothing hand-over.
OpenedScenarioFile openFrom(ByteSource& source, const std::filesystem::path& file, TTable& store,
                            FarmValues& values, const TRiskData::CropUnitLookup& unitOf) {
    // Everything goes into a fresh state first; the caller's state changes only at the end, by
    // steps that cannot fail.
    TTable staging(store.Name());
    // The staging table takes the caller's field layout so the packet and LoadOldData fill the
    // same fields.
    staging.CopyStructure(store);
    FarmValues parsed;
    const OpenedScenarioFile opened = parseScenarioFile(source, file, staging, parsed, unitOf);
    store.TakeRecords(staging);
    values = std::move(parsed);
    return opened;
}

// ----------------------------------------------------------------------------- old files

[[noreturn]] void throwNoValid(const char* what, float value, int scenario, int field) {
    // snprintf cuts the message at 160 bytes rather than overrunning.
    char text[160];
    std::snprintf(text, sizeof text, "field %d of scenario %d has no valid %s (%g)", field,
                  scenario, what, static_cast<double>(value));
    throw ScenarioFileError(ScenarioFileError::Kind::Damaged, text);
}

// Any number other than 1..14 stands for alfalfa seed, but a value that is no number at all
// cannot have been written as an old crop number.
int cropOfOldNumber(float oldNumber, int scenario, int field) {
    // NaN and infinities are refused before rounding.
    if (!std::isfinite(oldNumber))
        throwNoValid("old crop number", oldNumber, scenario, field);
    // Example: 3.6 rounds to 4, giving kCropOfOldNumber[4] = 10; 0.4 rounds to 0 and 15 lies
    // outside 1..14, so both give element 0.
    const double n = std::round(static_cast<double>(oldNumber));
    return n >= 1 && n <= 14 ? kCropOfOldNumber[static_cast<std::size_t>(n)] : kCropOfOldNumber[0];
}

// trunc(value) + 1, the code of a list index; the code must lie in 1..highest.
std::int32_t codeOfIndex(float value, int highest, const char* what, int scenario, int field) {
    // Example: 2.7 truncates to 2 and becomes code 3; -1 becomes 0 and is refused; -0.5 truncates
    // toward zero and becomes code 1.
    const double code = std::trunc(static_cast<double>(value)) + 1;
    // Written so that NaN fails too.
    if (!(code >= 1 && code <= highest))
        throwNoValid(what, value, scenario, field);
    return static_cast<std::int32_t>(code);
}

// ----------------------------------------------------------------------------- writing

class Writer {
public:
    // Writes the little-endian byte order that int32At reads back.
    void Int32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    // Stores the float's bit pattern unchanged, matching readLegacyBlock's bit_cast.
    void Float(float v) { Int32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }
    void Bytes(std::span<const std::uint8_t> b) { out.insert(out.end(), b.begin(), b.end()); }
    std::vector<std::uint8_t> out;
};

std::string cannotCreateText(const std::filesystem::path& file, const std::string& reason) {
    return "Cannot create file " + quoted(file) + ". " + reason;
}

[[noreturn]] void throwCannotCreate(const std::filesystem::path& file, const std::string& reason) {
    throw ScenarioFileError(ScenarioFileError::Kind::CannotWrite, cannotCreateText(file, reason));
}

} // namespace

// ----------------------------------------------------------------------------- TRiskData

TRiskData::TRiskData(const ProgramPaths& paths) : FileName(paths.DefaultScenarioFile()) {}

// Writes the body in the order parseScenarioFile reads it for the current version, then
// complements it, then fills in the header.
std::vector<std::uint8_t> EncodeScenarioFile(const TTable& store, const FarmValues& values) {
    const std::vector<std::uint8_t> packet = WriteDataPacket(store);
    Writer w;
    // The header is reserved as zeros first and filled only after the complement, so it is never
    // flipped.
    w.out.resize(TRiskData::HeaderSize, 0);
    for (float v : values.legacy.Values())
        w.Float(v);
    for (std::int32_t i : values.soilTypeIndex)
        w.Int32(i);
    for (std::int32_t i : values.riskAreaIndex)
        w.Int32(i);
    w.Int32(values.TRW);
    // Each description is cut to kDescriptionLength bytes after conversion to CP1252, so the limit
    // counts bytes of that encoding.
    for (const std::string& description : values.descriptions) {
        std::string bytes = Utf8ToCp1252(description);
        bytes.resize(std::min<std::size_t>(bytes.size(), kDescriptionLength));
        std::uint8_t slot[kDescriptionSlot] = {};
        slot[0] = static_cast<std::uint8_t>(bytes.size());
        std::memcpy(slot + 1, bytes.data(), bytes.size());
        w.Bytes(slot);
    }
    w.Int32(static_cast<std::int32_t>(packet.size()));
    w.Bytes(packet);

    std::vector<std::uint8_t>& file = w.out;
    // The same rule as BodyReader: only whole 4-byte words after the header are flipped, and a
    // trailing 1 to 3 bytes stay as they are.
    const std::size_t words = (file.size() - TRiskData::HeaderSize) / 4;
    for (std::size_t i = TRiskData::HeaderSize; i < TRiskData::HeaderSize + 4 * words; ++i)
        file[i] = static_cast<std::uint8_t>(~file[i]);

    Writer header;
    header.Int32(static_cast<std::int32_t>(TRiskData::kMagic));
    header.Int32(TRiskData::kVersion);
    // The packet length is written both here and before the packet in the body; parseScenarioFile
    // refuses the file if the two differ.
    header.Int32(static_cast<std::int32_t>(packet.size()));
    std::copy(header.out.begin(), header.out.end(), file.begin());
    return std::move(file);
}

// The whole file is encoded before anything is written, and file-access errors are rewrapped as
// CannotWrite with the file's name.
void TRiskData::Save(const TTable& store, const FarmValues& values) const {
    const std::vector<std::uint8_t> bytes = EncodeScenarioFile(store, values);
    try {
        ReplaceFileContents(FileName, bytes);
    } catch (const FileAccessError& e) {
        throwCannotCreate(FileName, e.what());
    }
}

std::optional<OpenedScenarioFile> TRiskData::Open(TTable& store, FarmValues& values,
                                                  const CropUnitLookup& unitOf) const {
    std::error_code ec;
    // A missing file, or one whose existence cannot be determined, returns nullopt and leaves the
    // caller's table and values untouched.
    if (!std::filesystem::exists(FileName, ec))
        return std::nullopt;
    FileSource source(FileName);
    return openFrom(source, FileName, store, values, unitOf);
}

OpenedScenarioFile TRiskData::OpenImage(std::span<const std::uint8_t> image, TTable& store,
                                        FarmValues& values, const CropUnitLookup& unitOf) const {
    // FileName is used here only in error messages; the bytes come from the image.
    MemorySource source(image);
    return openFrom(source, FileName, store, values, unitOf);
}

// Rebuilds one record for each non-empty (scenario, field) pair of the legacy block into a
// separate table and hands it to `store` only after every pair converted; any conversion error
// leaves `store` as it was.
void TRiskData::LoadOldData(TTable& store, const FarmValues& values, const CropUnitLookup& unitOf) {
    TTable rebuilt(store.Name());
    rebuilt.CopyStructure(store);
    const int scenarioField = rebuilt.FieldIndex("ScenarioID");
    const int fieldIdField = rebuilt.FieldIndex("FieldID");
    const int descriptionField = rebuilt.FieldIndex("Description");
    const int unitField = rebuilt.FieldIndex("Unit");
    const int cropField = rebuilt.FieldIndex("Crop");
    const int sfiField = rebuilt.FieldIndex("SFI");
    const int coverageField = rebuilt.FieldIndex("CoverageLevel");
    // Legacy value v goes to the record field at position v + 4 (Crop .. GMSD).
    constexpr int kFirstLegacyField = 4;
    // The first scenario's risk area index is used to look up units for every scenario.
    const int riskAreaIndex = values.riskAreaIndex[0];

    std::vector<TValue> row(static_cast<std::size_t>(rebuilt.FieldCount()));
    for (int s = 1; s <= kScenarioCount; ++s) {
        for (int f = 1; f <= kFieldsPerScenario; ++f) {
            // A crop value of exactly 0 marks an unused field, which gets no record.
            if (values.legacy.At(s, f, 0) == 0.0f)
                continue;
            std::fill(row.begin(), row.end(), TValue{});
            row[scenarioField] = s;
            row[fieldIdField] = f;
            char description[64];
            std::snprintf(description, sizeof description, "Field %d, Scenario %d", f, s);
            row[descriptionField] = std::string(description);
            for (int v = 0; v < kLegacyValuesPerField; ++v) {
                const int field = kFirstLegacyField + v;
                const float value = values.legacy.At(s, f, v);
                // Booleans and floats come straight from the legacy value; integer codes are
                // converted after this loop.
                switch (rebuilt.Def(field).type) {
                case FieldType::Bool:
                    // Only an exact 1.0 counts as true.
                    row[field] = value == 1.0f;
                    break;
                case FieldType::Float64:
                    // A zero stays null rather than becoming 0.0.
                    if (value != 0.0f)
                        row[field] = static_cast<double>(value);
                    break;
                default: // the integer fields Crop, SFI and CoverageLevel are set below
                    break;
                }
            }
            const int crop = cropOfOldNumber(values.legacy.At(s, f, 0), s, f);
            row[cropField] = crop;
            // The lookup is optional, and an empty answer leaves the unit null.
            if (unitOf) {
                if (std::string unit = unitOf(crop, riskAreaIndex); !unit.empty())
                    row[unitField] = std::move(unit);
            }
            row[sfiField] = codeOfIndex(values.legacy.At(s, f, 1), 3, "land use index", s, f);
            const float coverage = values.legacy.At(s, f, kLegacyCoverageLevelValue);
            // -1 marks no chosen coverage level, left as null.
            if (coverage != -1.0f)
                row[coverageField] = codeOfIndex(coverage, 4, "coverage level index", s, f);
            rebuilt.AppendRow(row);
        }
    }
    store.TakeRecords(rebuilt);
}

std::string TRiskData::Caption() const {
    std::error_code ec;
    // If the absolute path cannot be built, the folder shown is the path's own parent, possibly
    // relative or empty.
    std::filesystem::path folder = std::filesystem::absolute(FileName, ec).parent_path();
    if (ec)
        folder = FileName.parent_path();
    return std::string("Tillwise$ (Version 5.20 - March 12, 2020)  - ") +
           FileName.filename().string() + " (" + folder.string() + ")";
}

// The file name without its folder or last extension.
std::string TRiskData::FileNamePanelText() const {
    return FileName.stem().string();
}

} // namespace tillwise
