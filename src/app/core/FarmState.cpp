#include "app/core/FarmState.h"

#include <cstring>

#include "data/Codepage.h"
#include "data/RiskTables.h"

namespace tillwise {

LegacyValueBlock::LegacyValueBlock() : values_(kSize, 0.0f) {
    for (int s = 1; s <= kScenarioCount; ++s)
        for (int f = 1; f <= kFieldsPerScenario; ++f)
            At(s, f, kLegacyCoverageLevelValue) = -1.0f;
}

bool LegacyValueBlock::operator==(const LegacyValueBlock& other) const {
    return values_.size() == other.values_.size() &&
           std::memcmp(values_.data(), other.values_.data(), values_.size() * sizeof(float)) == 0;
}

std::string StoredDescription(std::string_view text) {
    std::string bytes = Utf8ToCp1252(text);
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
