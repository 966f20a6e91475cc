// libFuzzer target: opening a scenario file from arbitrary bytes. A refused file must throw
// ScenarioFileError and leave the state untouched; an accepted one must save and reopen to the
// same state. Anything else (another exception, a sanitizer report, a hang) is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "app/core/FarmState.h"
#include "app/core/RiskData.h"
#include "data/DataPacket.h"

using namespace tillwise;

namespace {

std::string unitOf(int crop, int riskAreaIndex) {
    return riskAreaIndex >= 0 && crop % 2 == 0 ? "bushels" : "";
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "scenario file fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TRiskData riskData;
    riskData.FileName = "fuzz.crs";
    FarmState state;
    const FarmValues start;
    try {
        riskData.OpenImage(std::span(data, size), state.store, state.values, unitOf);
    } catch (const ScenarioFileError&) {
        if (state.store.StoredRowCount() != 0 || !(state.values == start))
            finding("a refused file changed the state");
        return 0;
    }
    const auto saved = EncodeScenarioFile(state.store, state.values);
    FarmState again;
    try {
        riskData.OpenImage(saved, again.store, again.values, unitOf);
    } catch (const ScenarioFileError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        finding("a saved file was refused");
    }
    if (WriteDataPacket(again.store) != WriteDataPacket(state.store) ||
        !(again.values == state.values))
        finding("save and open did not restore the state");
    return 0;
}
