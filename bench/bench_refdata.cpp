// Start-up cost of the reference data: unpacking every built-in table, reading the data packets
// and building the keyed lookups, as the data module does when the program starts.

#include <benchmark/benchmark.h>

#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"

namespace {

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
