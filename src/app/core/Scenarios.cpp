#include "app/core/Scenarios.h"

#include "data/DmRisk.h"

#include <stdexcept>

namespace tillwise {

namespace {

// Legacy values that hold a field's inputs (crop .. fixed cost total); the four after them are
// results, which a copy leaves alone.
constexpr int kLegacyInputValues = 36;
// Legacy values a clear resets: crop, land use, acres, yields, prices and insurance.
constexpr int kLegacyClearedValues = 10;

void CheckScenario(int scenario) {
    if (scenario < 1 || scenario > kScenarioCount)
        throw std::out_of_range("scenario " + std::to_string(scenario) + " is not 1..8");
}

// A copy has not been run: the margins its records carried are the source's, and a printout
// of the copy would show them as its own.
void ForgetFieldResults(TdmRisk& dm, int scenario) {
    TTable& t = dm.cdsRisk;
    for (t.First(); !t.Eof(); t.Next()) {
        if (t.AsInteger("ScenarioID") != scenario)
            continue;
        t.Edit();
        for (const char* result : {"CM", "CMSD", "GM", "GMSD"})
            t.FieldByName(result).Clear();
        t.Post();
    }
}

} // namespace

int BlankScenarioPreset(int n) {
    CheckScenario(n);
    return n <= 2 ? 1 : n - 1;
}

void CopyScenario(TdmRisk& dm, FarmValues& values, int from, int to) {
    CheckScenario(from);
    CheckScenario(to);
    if (from == to)
        return;
    // The store goes first: when it refuses, the farm values stay as they were too.
    dm.cdsRisk.AllOrNothing([&] {
        dm.EmptyScenarioDataSet(to);
        dm.CopyScenarioDataSet(from, to);
        ForgetFieldResults(dm, to);
    });
    for (int f = 1; f <= kFieldsPerScenario; ++f)
        for (int v = 0; v < kLegacyInputValues; ++v)
            values.legacy.At(to, f, v) = values.legacy.At(from, f, v);
    values.descriptions[to - 1] = values.descriptions[from - 1];
}

void ClearScenario(TdmRisk& dm, FarmValues& values, int scenario) {
    CheckScenario(scenario);
    dm.EmptyScenarioDataSet(scenario);
    for (int f = 1; f <= kFieldsPerScenario; ++f)
        for (int v = 0; v < kLegacyClearedValues; ++v)
            values.legacy.At(scenario, f, v) = 0.0f;
    values.descriptions[scenario - 1].clear();
}

const std::string& StoreDescription(FarmValues& values, int scenario, std::string_view text) {
    CheckScenario(scenario);
    return values.descriptions[scenario - 1] = StoredDescription(text);
}

} // namespace tillwise
