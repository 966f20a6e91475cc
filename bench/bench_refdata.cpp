// Start-up cost of the reference data: unpacking the built-in tables, reading the data packets
// and building the keyed lookups. The data module reads the insurance rate table apart from the
// others (on first use, or on a helper thread while the window is built), so its share is
// measured on its own too. The same with every table imported: read from the user's data folder
// and checked against its checksum instead of unpacked.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>

#include "app/core/InstalledTables.h"

#include "data/DataPacket.h"
#include "data/DmRisk.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"

namespace {

// What the data module reads before the first window: every table but the rate table.
void DataModuleStartUp(benchmark::State& state) {
    for (auto _ : state) {
        tillwise::TdmRisk dm(
            [](std::string_view name) { return tillwise::BuiltInTablePacket(name); });
        benchmark::DoNotOptimize(dm.FindCrop(1));
    }
}
BENCHMARK(DataModuleStartUp)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The rate table: unpacking it, reading its packet and building its lookup.
void InsuranceRateTable(benchmark::State& state) {
    for (auto _ : state) {
        tillwise::TTable rates("cdsCIRates");
        tillwise::DefineBuiltInTable(rates, "cdsCIRates");
        tillwise::ReadDataPacket(rates, tillwise::BuiltInTablePacket("cdsCIRates"));
        rates.SetLookupKey({"CropCode", "TRW"});
        benchmark::DoNotOptimize(rates.FindKey(1032, 401001));
    }
}
BENCHMARK(InsuranceRateTable)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Every table, the rate table included, as the first premium finds them.
void LoadAllBuiltInTables(benchmark::State& state) {
    for (auto _ : state) {
        tillwise::TdmRisk dm(
            [](std::string_view name) { return tillwise::BuiltInTablePacket(name); });
        benchmark::DoNotOptimize(dm.FindCIRates(1032, 401001));
    }
    state.counters["compressed_bytes"] =
        static_cast<double>(tillwise::BuiltInTablesCompressedSize());
}
BENCHMARK(LoadAllBuiltInTables)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// Every built-in table installed as an import would install it, in a folder of this run's own.
class ImportedTables {
public:
    ImportedTables()
        : folder_(std::filesystem::temp_directory_path() /
                  ("tillwise-bench-refdata-" + std::to_string(::getpid()))) {
        tillwise::ReferenceImport import;
        for (std::string_view name : tillwise::kBuiltInTables) {
            auto table = std::make_unique<tillwise::TTable>(std::string(name));
            tillwise::DefineBuiltInTable(*table, name);
            tillwise::ReadDataPacket(*table, tillwise::BuiltInTablePacket(name));
            import.tables.push_back({std::string(name), std::move(table)});
        }
        tillwise::InstallReferenceTables(folder_, import, "bench", "2026-12-01");
    }
    ~ImportedTables() { std::filesystem::remove_all(folder_); }
    const std::filesystem::path& Folder() const { return folder_; }

private:
    std::filesystem::path folder_;
};

const ImportedTables& Imported() {
    static const ImportedTables imported;
    return imported;
}

// The data module's start-up with every table imported: opening the installation (its manifest
// and files) and reading every table but the rate table from it.
void DataModuleStartUpImported(benchmark::State& state) {
    const auto& folder = Imported().Folder();
    for (auto _ : state) {
        tillwise::TReferenceTables tables(folder, tillwise::BuiltInTablePacket);
        tillwise::TdmRisk dm(tables.Source());
        benchmark::DoNotOptimize(dm.FindCrop(1));
    }
}
BENCHMARK(DataModuleStartUpImported)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The imported rate table: reading its file and checksum, its packet and building its lookup.
void InsuranceRateTableImported(benchmark::State& state) {
    tillwise::TReferenceTables tables(Imported().Folder(), tillwise::BuiltInTablePacket);
    for (auto _ : state) {
        tillwise::TTable rates("cdsCIRates");
        tillwise::DefineBuiltInTable(rates, "cdsCIRates");
        tillwise::ReadDataPacket(rates, tables.Packet("cdsCIRates"));
        rates.SetLookupKey({"CropCode", "TRW"});
        benchmark::DoNotOptimize(rates.FindKey(1032, 401001));
    }
    if (!tables.Problems().empty())
        state.SkipWithError(tables.Problems().front().c_str());
}
BENCHMARK(InsuranceRateTableImported)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

void LookupInsuranceRates(benchmark::State& state) {
    tillwise::TdmRisk dm([](std::string_view name) { return tillwise::BuiltInTablePacket(name); });
    int code = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dm.FindCIRates(code, 401001));
        code = code % 40 + 1;
    }
}
BENCHMARK(LookupInsuranceRates);

} // namespace
