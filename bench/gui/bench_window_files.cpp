// The main window's file and scenario commands, offscreen: opening an example plan (read, farm
// values shown, scenario 1 in the columns), saving it, and switching between two of its scenarios
// (columns saved into the store, the other scenario loaded).

#include "app/MainForm.h"
#include "app/ScenarioBar.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::temp_directory_path() / "tillwise-bench-files";
const QString kExample =
    QString::fromStdString((fs::path(TILLWISE_EXAMPLES) / "brown-grain-farm.crs").string());

// A shown window with the example plan open.
struct Window {
    Window() : form(dialogs, tillwise::ProgramPaths(kFolder / "tillwise")) {
        fs::create_directories(kFolder);
        form.show();
        QCoreApplication::processEvents();
        opened = form.OpenFile(kExample);
    }
    tillwise::ScriptedDialogs dialogs;
    tillwise::TMainForm form;
    bool opened = false;
};

void Report(benchmark::State& state, const Window& w) {
    if (!w.opened || !w.dialogs.requests.empty())
        state.SkipWithError("the example plan was refused");
}

void WindowOpen(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.opened = w.form.OpenFile(kExample) && w.opened;
        QCoreApplication::processEvents();
    }
    Report(state, w);
}
BENCHMARK(WindowOpen)->Unit(benchmark::kMillisecond);

void WindowSave(benchmark::State& state) {
    Window w;
    const QString target = QString::fromStdString((kFolder / "saved.crs").string());
    for (auto _ : state)
        benchmark::DoNotOptimize(w.form.SaveFile(target));
    Report(state, w);
}
BENCHMARK(WindowSave)->Unit(benchmark::kMillisecond);

// One iteration is two switches: to scenario 2 and back to 1.
void WindowScenarioSwitch(benchmark::State& state) {
    Window w;
    QComboBox* scenario = w.form.ScenarioBar()->ComboBoxScenario();
    for (auto _ : state) {
        scenario->setCurrentIndex(1);
        scenario->setCurrentIndex(0);
        QCoreApplication::processEvents();
    }
    Report(state, w);
}
BENCHMARK(WindowScenarioSwitch)->Unit(benchmark::kMillisecond);

} // namespace
