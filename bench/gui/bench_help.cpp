// What help costs the user: the first click on a help row label (the viewer is made then, the
// input help and its topic loaded and shown), a later topic in the viewer already open, the
// user guide page set with its picture, the welcome screen, and printing the guide to PDF as the
// build does.
#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "help/HTTPForm.h"
#include "help/PagePrinter.h"
#include "help/WelcomeForm.h"
#include "testsupport/ScriptedDialogs.h"

namespace tillwise {
namespace {

void FirstHelpTopic(benchmark::State& state) {
    ScriptedDialogs dialogs;
    for (auto _ : state) {
        THTTPForm viewer(dialogs);
        viewer.LoadRes(QStringLiteral("res:///HelpInput.htm"));
        viewer.LoadHelp(QStringLiteral("InputCost"));
        QApplication::processEvents();
        benchmark::DoNotOptimize(viewer.HistoryCount());
    }
}
BENCHMARK(FirstHelpTopic)->Unit(benchmark::kMillisecond);

void NextHelpTopic(benchmark::State& state) {
    ScriptedDialogs dialogs;
    THTTPForm viewer(dialogs);
    viewer.LoadRes(QStringLiteral("res:///HelpInput.htm"));
    QApplication::processEvents();
    bool cost = false;
    for (auto _ : state) {
        cost = !cost;
        viewer.LoadRes(QStringLiteral("res:///HelpInput.htm"));
        viewer.LoadHelp(cost ? QStringLiteral("InputCost") : QStringLiteral("InputCropInsurance"));
        QApplication::processEvents();
    }
}
BENCHMARK(NextHelpTopic)->Unit(benchmark::kMillisecond);

void UserGuidePages(benchmark::State& state) {
    ScriptedDialogs dialogs;
    THTTPForm viewer(dialogs);
    for (auto _ : state) {
        viewer.LoadRes(QStringLiteral("res:///HelpUserGuide.htm"));
        QApplication::processEvents();
        viewer.LoadRes(QStringLiteral("res:///About1.htm"));
        QApplication::processEvents();
    }
}
BENCHMARK(UserGuidePages)->Unit(benchmark::kMillisecond);

void WelcomeScreen(benchmark::State& state) {
    ScriptedDialogs dialogs;
    for (auto _ : state) {
        TWelcomeForm welcome(dialogs, [] {});
        welcome.show();
        QApplication::processEvents();
    }
}
BENCHMARK(WelcomeScreen)->Unit(benchmark::kMillisecond);

void UserGuidePdf(benchmark::State& state) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("UserGuide.pdf"));
    for (auto _ : state)
        benchmark::DoNotOptimize(PrintUserGuide(pdf, QDate(2026, 1, 1)));
}
BENCHMARK(UserGuidePdf)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tillwise
