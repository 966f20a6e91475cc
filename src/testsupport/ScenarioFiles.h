#pragma once
// Scenario files built byte by byte from the documented layout, independent of the writer, and a
// sample farm state; shared by the scenario file tests and the mutation loop.

#include "app/core/FarmState.h"
#include "app/core/RiskData.h"
#include "data/DataPacket.h"

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace tillwise::testing {

inline constexpr std::size_t kLegacyOffset = 256;
inline constexpr std::size_t kSoilOffset911 = 41216;
inline constexpr std::size_t kPacketLengthOffset911 = 41692;

// One old-format field: its 40 legacy values, all 0 except value 11 (-1) unless set.
struct LegacyField {
    int scenario = 1;
    int field = 1;
    std::vector<std::pair<int, float>> values; // (value number, value)
};

// The parts of a scenario file of any version, written in the order of the layout.
struct FileLayout {
    std::int32_t version = 911;
    std::uint32_t magic = TRiskData::kMagic;
    int legacyFieldsPerScenario = 32; // 16 for version 907
    std::vector<LegacyField> legacy;
    std::array<std::int32_t, 8> soil{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<std::int32_t, 8> risk{-1, -1, -1, -1, -1, -1, -1, -1};
    std::optional<std::int32_t> trw;                 // written only when set
    std::array<std::string, 8> descriptions;         // single-byte text, written as given
    std::optional<std::vector<std::uint8_t>> packet; // written (with its length) only when set
};

class ByteWriter {
public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void i32(std::int32_t v) {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
    }
    void f32(float v) { i32(static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(v))); }
    std::vector<std::uint8_t> bytes;
};

inline std::vector<std::uint8_t> BuildFile(const FileLayout& layout) {
    ByteWriter body;
    for (int s = 1; s <= 8; ++s)
        for (int f = 1; f <= layout.legacyFieldsPerScenario; ++f)
            for (int v = 0; v < 40; ++v) {
                float value = v == 11 ? -1.0f : 0.0f;
                for (const auto& lf : layout.legacy)
                    if (lf.scenario == s && lf.field == f)
                        for (auto [n, x] : lf.values)
                            if (n == v)
                                value = x;
                body.f32(value);
            }
    for (auto i : layout.soil)
        body.i32(i);
    for (auto i : layout.risk)
        body.i32(i);
    if (layout.trw)
        body.i32(*layout.trw);
    for (const auto& d : layout.descriptions) {
        body.u8(static_cast<std::uint8_t>(d.size()));
        for (int i = 0; i < 50; ++i)
            body.u8(i < static_cast<int>(d.size()) ? static_cast<std::uint8_t>(d[i]) : 0);
    }
    if (layout.packet) {
        body.i32(static_cast<std::int32_t>(layout.packet->size()));
        body.bytes.insert(body.bytes.end(), layout.packet->begin(), layout.packet->end());
    }
    // Whole words complemented; a tail of 1..3 bytes stays as it is.
    const std::size_t words = body.bytes.size() / 4;
    for (std::size_t i = 0; i < 4 * words; ++i)
        body.bytes[i] = static_cast<std::uint8_t>(~body.bytes[i]);

    ByteWriter file;
    file.i32(static_cast<std::int32_t>(layout.magic));
    file.i32(layout.version);
    file.i32(layout.packet ? static_cast<std::int32_t>(layout.packet->size()) : 0);
    file.bytes.resize(256, 0);
    file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
    return file.bytes;
}

inline std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A field record by field name; unnamed fields stay null.
inline void AddRecord(TTable& store, int scenario, int field,
                      const std::vector<std::pair<std::string, TValue>>& values) {
    std::vector<TValue> row(static_cast<std::size_t>(store.FieldCount()));
    row[store.FieldIndex("ScenarioID")] = scenario;
    row[store.FieldIndex("FieldID")] = field;
    for (const auto& [name, v] : values)
        row[store.FieldIndex(name)] = v;
    store.AppendRow(row);
}

// A farm with records in three scenarios (nulls, results, reserved fields, bools, a gap), a soil
// type other than the risk area's default, a location and descriptions.
inline void FillSample(FarmState& state) {
    AddRecord(state.store, 1, 1,
              {{"Description", std::string("North quarter")},
               {"Unit", std::string("bushels")},
               {"Crop", 32},
               {"SFI", 1},
               {"Acres", 160.0},
               {"YieldLow", 20.5},
               {"YieldHigh", 60.25},
               {"YieldMost", 42.0},
               {"PriceLow", 4.1},
               {"PriceHigh", 7.3},
               {"PriceMost", 5.85},
               {"Insurance", true},
               {"SPE", false},
               {"CoverageLevel", 3},
               {"CoverageAdjustment", 1.05},
               {"B1", 23.95},
               {"B4", 11.02},
               {"B", 180.4},
               {"C1", 45.0},
               {"C", 61.5},
               {"CM", 51.123456789},
               {"CMSD", 80.5},
               {"GM", -10.25},
               {"GMSD", 81.0},
               {"D2", 3.5}});
    AddRecord(state.store, 1, 2,
              {{"Description", std::string("Café field")},
               {"Crop", 3},
               {"MaltBarley", 60.0},
               {"PriceLow2", 3.9},
               {"PriceHigh2", 5.1},
               {"PriceMost2", 4.4}});
    AddRecord(state.store, 3, 5, {}); // only its key: a gap before it, every other field null
    AddRecord(state.store, 8, 32, {{"Acres", 0.0}, {"Insurance", false}});
    for (int s = 0; s < 8; ++s) {
        state.values.soilTypeIndex[s] = 0; // Brown, while risk area 9 defaults to Dark Brown
        state.values.riskAreaIndex[s] = 8;
    }
    state.values.TRW = 401023;
    state.values.descriptions = {
        "Base plan", "", "More canola — wet year", std::string(50, 'x'), "", "", "", "Last"};
    state.values.legacy.At(2, 7, 3) = 12.5f;
}

// The store's content as comparable bytes.
inline std::vector<std::uint8_t> StoreBytes(const TTable& store) {
    return WriteDataPacket(store);
}

} // namespace tillwise::testing
