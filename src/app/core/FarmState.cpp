/*
 * Gives the farm values their start state and holds the rules they are shown and stored by: the
 * legacy block's defaults, land location decoding and text, description cutting, and the scenario
 * store's table definition.
 */
#include "app/core/FarmState.h"

#include <cstring>

#include "data/Codepage.h"
#include "data/RiskTables.h"

namespace tillwise {

LegacyValueBlock::LegacyValueBlock() : values_(kSize, 0.0f) {
    // 8 x 32 = 256 coverage level entries start at -1, meaning no coverage level; every other
    // value stays 0.
    for (int s = 1; s <= kScenarioCount; ++s)
        for (int f = 1; f <= kFieldsPerScenario; ++f)
            At(s, f, kLegacyCoverageLevelValue) = -1.0f;
}

bool LegacyValueBlock::operator==(const LegacyValueBlock& other) const {
    return values_.size() == other.values_.size() &&
           std::memcmp(values_.data(), other.values_.data(), values_.size() * sizeof(float)) == 0;
}

std::optional<LandLocation> DecodeTRW(std::int32_t TRW) {
    if (TRW <= 0)
        return std::nullopt;
    const LandLocation l = UnpackTRW(TRW);
    if (l.township < 1 || l.township > 126 || l.range < 1 || l.range > 30 || l.meridian < 4 ||
        l.meridian > 6)
        return std::nullopt;
    return l;
}

std::string LocationText(std::int32_t TRW) {
    if (TRW == 0)
        return "none";
    if (const auto l = DecodeTRW(TRW))
        return "township " + std::to_string(l->township) + ", range " + std::to_string(l->range) +
               ", meridian " + std::to_string(l->meridian) + " (TRW " + std::to_string(TRW) + ")";
    return "TRW " + std::to_string(TRW) + " (not a land location)";
}

std::string StoredDescription(std::string_view text) {
    std::string bytes = Utf8ToCp1252(text);
    // The limit is applied after conversion, so it counts single-byte characters, not UTF-8 bytes.
    if (bytes.size() > static_cast<std::size_t>(kDescriptionLength))
        bytes.resize(kDescriptionLength);
    return Cp1252ToUtf8(bytes);
}

void DefineScenarioStore(TTable& store) {
    store.Define(FieldRecordFields());
    store.SetIndex({"ScenarioID", "FieldID"}, true);
}

FarmState::FarmState() : store("cdsRisk") {
    DefineScenarioStore(store);
}

} // namespace tillwise
