// Writes a scenario file of the measuring farm through the program's own scenario file writer.

#include "testsupport/BenchFarm.h"
#include "app/core/FarmState.h"
#include "app/core/RiskData.h"

#include <cstdio>
#include <exception>

int main(int argc, char* argv[]) {
    using namespace tillwise;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-bench-farm OUT.crs\n");
        return 2;
    }
    FarmState state;
    testing::AppendBenchFarm(state.store, 1, 32);
    testing::AppendBenchFarm(state.store, 2, 16);
    state.values.riskAreaIndex.fill(testing::kBenchRiskArea - 1);
    state.values.soilTypeIndex.fill(2); // Black, the default soil of the risk area
    state.values.descriptions[0] = "32 fields, all insured";
    state.values.descriptions[1] = "First 16 fields";
    TRiskData file;
    file.FileName = argv[1];
    try {
        file.Save(state);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-bench-farm: %s\n", e.what());
        return 1;
    }
    return 0;
}
