// window-shots FILE.crs DIR [SCENARIO...]: opens the scenario file in the main window on Qt's
// offscreen platform, runs the given scenarios (default: every one that has fields) with a fixed
// seed, and writes into DIR what a user would look at:
//   main.png, comparison.png, analysis.png     the three windows
//   input.pdf, scenario.pdf, summary.pdf, comparison.pdf   the reports as their previews hold them
//   preview.png                                the print preview of the comparison print
// QT_SCALE_FACTOR=2 takes the pictures at twice the scale. Dialogs the program asks are answered
// "No" and listed on the standard error.

#include "analysis/ChartForm.h"
#include "analysis/ScenarioForm.h"
#include "app/MainForm.h"
#include "app/ScenarioBar.h"
#include "data/DmRisk.h"
#include "report/PrintPreviewForm.h"
#include "report/ReportOps.h"
#include "report/ReportPrinter.h"
#include "testsupport/ScriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using namespace tillwise;

bool Save(QWidget& window, const QDir& dir, const char* name) {
    window.resize(window.size()); // laid out as shown
    QCoreApplication::processEvents();
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool saved = window.grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: window-shots FILE.crs DIR [SCENARIO...]\n");
        return 2;
    }
    const QDir dir(args.at(2));
    if (!dir.exists() && !QDir().mkpath(dir.path())) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(dir.path()));
        return 1;
    }
    ScriptedDialogs dialogs;
    for (int i = 0; i < 8; ++i)
        dialogs.copyAnswers.push_back({});
    TMainForm form(dialogs,
                   ProgramPaths(std::filesystem::temp_directory_path() / "tillwise-shots" / "x"));
    form.show();
    QCoreApplication::processEvents();
    if (!form.OpenFile(args.at(1))) {
        for (const auto& r : dialogs.requests)
            std::fprintf(stderr, "%s: %s\n", r.title.c_str(), r.text.c_str());
        return 1;
    }
    std::vector<int> scenarios;
    for (int i = 3; i < args.size(); ++i)
        scenarios.push_back(args.at(i).toInt());
    if (scenarios.empty())
        for (int s = 1; s <= 8; ++s)
            if (!form.Data().ScenarioIsBlank(s))
                scenarios.push_back(s);
    form.SetRunSeed(20201);
    for (int s : scenarios) {
        form.ScenarioBar()->ComboBoxScenario()->setCurrentIndex(s - 1);
        QCoreApplication::processEvents();
        form.CommandButtons()[0]->click();
        QCoreApplication::processEvents();
    }
    for (const auto& r : dialogs.requests)
        std::fprintf(stderr, "asked: %s: %s\n", r.title.c_str(), r.text.c_str());

    TChartForm& comparison = form.ComparisonWindow();
    TScenarioForm& analysis = form.AnalysisWindow();
    analysis.show();
    QCoreApplication::processEvents();
    bool ok = Save(form, dir, "main.png") && Save(comparison, dir, "comparison.png") &&
              Save(analysis, dir, "analysis.png");

    auto toPdf = [&](const char* name) {
        return [&dir, &ok, name](TReportPrinter& printer) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            const bool written = WritePagesPdf(printer.Pages(), path);
            ok = ok && written;
            std::fprintf(stderr, "%s %s\n", written ? "wrote" : "could not write",
                         qPrintable(path));
        };
    };
    form.ReportPresenter = toPdf("input.pdf");
    analysis.PreviewPresenter = toPdf("scenario.pdf");
    comparison.PreviewPresenter = toPdf("comparison.pdf");
    form.CommandButtons()[2]->click();
    analysis.BitBtnPrint->click();
    comparison.BitBtnPrint->click();
    comparison.PreviewPresenter = toPdf("summary.pdf");
    comparison.BitBtnReport->click();
    comparison.PreviewPresenter = [&](TReportPrinter& printer) {
        TPrintPreviewForm preview(printer);
        preview.show();
        QCoreApplication::processEvents();
        ok = Save(preview, dir, "preview.png") && ok;
    };
    comparison.BitBtnPrint->click();
    return ok ? 0 : 1;
}
