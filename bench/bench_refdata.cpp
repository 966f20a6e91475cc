// Start-up cost of the reference data: unpacking the built-in tables, reading the data packets
// and building the keyed lookups. The data module reads the insurance rate table apart from the
// others (on first use, or on a helper thread while the window is built), so its share is
// measured on its own too.

#include <benchmark/benchmark.h>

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
