// Writes the fuzzers' seed corpora: a valid scenario file of each version into the first folder;
// data packets (the store of the sample farm, a change-logged store, the small built-in tables)
// into the second; and into the third, for the run with large inputs, an 8 MB scenario file whose
// store claims 600 000 blank rows, the shape that once asked for gigabytes.

#include <cstdio>
#include <filesystem>

#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "testsupport/ScenarioFiles.h"

using namespace tillwise;
using namespace tillwise::testing;

namespace {

void writeScenarioFiles(const std::filesystem::path& dir) {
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

    FileLayout v909 = v910;
    v909.version = 909;
    v909.descriptions[7] = "last plan";
    WriteAll(dir / "v909.crs", BuildFile(v909));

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
}

void writePackets(const std::filesystem::path& dir) {
    FarmState sample;
    FillSample(sample);
    std::vector<std::uint8_t> store = WriteDataPacket(sample.store);
    WriteAll(dir / "store.pkt", store);
    // The same store with its first row marked as inserted by a change log.
    store[static_cast<std::size_t>(store[22] | store[23] << 8)] = 0x04;
    WriteAll(dir / "store-change-log.pkt", store);
    for (const char* name : {"cdsCrops", "cdsSFI", "cdsCLevel", "cdsCIPrice"})
        WriteAll(dir / (std::string(name) + ".pkt"), BuiltInTablePacket(name));
}

void writeLargeFiles(const std::filesystem::path& dir) {
    FarmState sample;
    FillSample(sample);
    std::vector<std::uint8_t> packet = WriteDataPacket(sample.store);
    constexpr std::uint32_t kRows = 600000;
    const std::size_t nullBytes = (kStoreFieldCount + 3) / 4;
    for (std::uint32_t r = sample.store.StoredRowCount(); r < kRows; ++r) {
        packet.push_back(0);
        packet.insert(packet.end(), nullBytes, 0x55);
    }
    for (int i = 0; i < 4; ++i)
        packet[14 + i] = static_cast<std::uint8_t>(kRows >> (8 * i));
    FileLayout layout;
    layout.version = 909;
    layout.packet = std::move(packet);
    WriteAll(dir / "v909-600000-rows.crs", BuildFile(layout));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: scenario_file_seeds SCENARIO-FILE-DIR PACKET-DIR LARGE-DIR\n");
        return 2;
    }
    for (int i = 1; i <= 3; ++i)
        std::filesystem::create_directories(argv[i]);
    writeScenarioFiles(argv[1]);
    writePackets(argv[2]);
    writeLargeFiles(argv[3]);
    return 0;
}
