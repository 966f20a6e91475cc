// A click on "Run" in the main window, offscreen: the 32 fields of the measuring farm at 10 000
// iterations, from the click until the results are in the columns and the comparison window
// shows its grid, both charts and the chance labels, progress repaints included.

#include "app/MainForm.h"
#include "data/DmRisk.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "testsupport/BenchFarm.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

void WindowRun(benchmark::State& state) {
    using namespace tillwise;
    ScriptedDialogs dialogs;
    TMainForm form(dialogs,
                   ProgramPaths(std::filesystem::temp_directory_path() / "tillwise-bench" / "x"));
    form.show();
    QCoreApplication::processEvents();
    const int fields = static_cast<int>(state.range(0));
    form.Data().EmptyScenarioDataSet(1);
    testing::AppendBenchFarm(form.Data().cdsRisk, 1, fields);
    form.SetLocation(0, testing::kBenchRiskArea - 1);
    form.Crops().LoadDataSet(1);
    form.SetRunSeed(1);
    for (auto _ : state) {
        form.CommandButtons()[0]->click();
        QCoreApplication::processEvents();
    }
    if (!dialogs.requests.empty())
        state.SkipWithError(dialogs.requests.front().text.c_str());
}
BENCHMARK(WindowRun)->Arg(32)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
