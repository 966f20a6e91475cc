// Writes the fuzzer's seed corpus into the folder given: a valid scenario file of each version.

#include <cstdio>
#include <filesystem>

#include "testsupport/ScenarioFiles.h"

using namespace tillwise;
using namespace tillwise::testing;

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scenario_file_seeds DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);

    FarmState sample;
    FillSample(sample);
    WriteAll(dir / "v911.crs", EncodeScenarioFile(sample.store, sample.values));

    FileLayout v910;
    v910.version = 910;
    v910.risk.fill(8);
    v910.soil.fill(1);
    v910.descriptions[0] = "plan";
    v910.packet = WriteDataPacket(sample.store);
    WriteAll(dir / "v910.crs", BuildFile(v910));

    FileLayout v908;
    v908.version = 908;
    v908.risk.fill(8);
    v908.legacy = {{2, 4, {{0, 11.0f}, {1, 1.0f}, {2, 80.0f}, {9, 1.0f}, {11, 2.0f}}},
                   {1, 1, {{0, 3.0f}, {38, -4.5f}}}};
    WriteAll(dir / "v908.crs", BuildFile(v908));

    FileLayout v907 = v908;
    v907.version = 907;
    v907.legacyFieldsPerScenario = 16;
    WriteAll(dir / "v907.crs", BuildFile(v907));
    return 0;
}
