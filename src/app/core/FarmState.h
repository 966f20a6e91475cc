#pragma once
// The farm's whole working state as a plain value: the scenario store and the farm values saved
// beside it in a scenario file (descriptions, soil type and risk area indexes, land location code,
// and the legacy value block that files of old format versions draw their field records from).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/RiskTables.h"
#include "data/Table.h"

namespace tillwise {

inline constexpr int kScenarioCount = 8;
inline constexpr int kFieldsPerScenario = 32;
inline constexpr int kLegacyValuesPerField = 40;
// Longest scenario description, in single-byte characters.
inline constexpr int kDescriptionLength = 50;
// Legacy value of a field that holds its coverage level index (0..3, -1 for none).
inline constexpr int kLegacyCoverageLevelValue = 11;

// 8 scenarios x 32 fields x 40 single-precision values. Value v of a field holds the input under
// input row label v (0 the old crop number, 1 the land use index, 2 acres, ...).
class LegacyValueBlock {
public:
    static constexpr std::size_t kSize =
        std::size_t{kScenarioCount} * kFieldsPerScenario * kLegacyValuesPerField;

    // The start state: every value 0 except the coverage level index of every field, -1.
    LegacyValueBlock();

    // scenario 1..8, field 1..32, value 0..39
    float& At(int scenario, int field, int value) {
        return values_.at(Offset(scenario, field, value));
    }
    float At(int scenario, int field, int value) const {
        return values_.at(Offset(scenario, field, value));
    }
    // All values in file order: scenario-major, then field, then value.
    std::vector<float>& Values() { return values_; }
    const std::vector<float>& Values() const { return values_; }

    // Bit for bit, so that a NaN read from a file compares equal to itself.
    bool operator==(const LegacyValueBlock& other) const;

    static std::size_t Offset(int scenario, int field, int value) {
        return (static_cast<std::size_t>(scenario - 1) * kFieldsPerScenario +
                static_cast<std::size_t>(field - 1)) *
                   kLegacyValuesPerField +
               static_cast<std::size_t>(value);
    }

private:
    std::vector<float> values_;
};

// The values of the main window that a scenario file saves beside the store. Soil type and risk
// area are farm-wide: all eight entries hold the same value; readers use scenario 1's.
struct FarmValues {
    // UTF-8 texts that fit the single-byte code page in at most 50 characters (see
    // StoredDescription); empty at start.
    std::array<std::string, kScenarioCount> descriptions;
    // Soil type selector position 0..4, -1 for none.
    std::array<std::int32_t, kScenarioCount> soilTypeIndex;
    // Risk area number minus one, 0..21, -1 for none.
    std::array<std::int32_t, kScenarioCount> riskAreaIndex;
    // Land location code; 0 when none has been entered.
    std::int32_t TRW = 0;
    LegacyValueBlock legacy;

    FarmValues() {
        soilTypeIndex.fill(-1);
        riskAreaIndex.fill(-1);
    }
    bool operator==(const FarmValues&) const = default;
};

// The land location a TRW stands for, when it is one: township 1..126, range 1..30, meridian
// 4..6. A file keeps whatever location the user typed, found or not, so a TRW that is negative or
// otherwise no location is kept as it is and shown as a plain number, never as a made-up location.
std::optional<LandLocation> DecodeTRW(std::int32_t TRW);
// "none" for 0; "township 23, range 1, meridian 4 (TRW 401023)"; "TRW -5 (not a land location)".
std::string LocationText(std::int32_t TRW);

// A description as it is stored: converted to the single-byte code page (characters outside it
// become "?") and cut to its first 50 characters; returned as UTF-8 again.
std::string StoredDescription(std::string_view text);

// Defines an empty table as a scenario store: the 52 fields of a field record, unique ascending
// key (ScenarioID, FieldID).
void DefineScenarioStore(TTable& store);

// A farm state that owns its store; used by the command line and the tests. The program keeps the
// store in its data module and its farm values beside it.
struct FarmState {
    FarmState();
    TTable store;
    FarmValues values;
};

} // namespace tillwise
