// What the 32 field columns cost the main window's start-up: creating them and opening the
// first two (inputs are created only for opened columns), and opening all 32 as a full
// scenario does.
#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "testsupport/ScriptedDialogs.h"

namespace tillwise {
namespace {

TdmRisk& DataModule() {
    static TdmRisk dm(BuiltInTablePacket);
    static bool once = [] {
        dm.SetRiskAreaIndexSource([] { return 0; });
        return true;
    }();
    (void)once;
    return dm;
}

// Creates the 32 columns in a shown area, loads scenario 1 and opens `open` fields.
void Columns(benchmark::State& state) {
    const int open = static_cast<int>(state.range(0));
    ScriptedDialogs dialogs;
    for (auto _ : state) {
        QWidget area;
        area.resize(kMaxFields * 110, 803);
        TCrops crops(DataModule(), dialogs);
        for (int i = 0; i < kMaxFields; ++i)
            crops.AddCrop(&area);
        crops.LoadDataSet(1);
        crops.OpenAtLeast(open);
        area.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(crops.CropCount);
    }
}
BENCHMARK(Columns)->Arg(2)->Arg(kMaxFields)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tillwise
