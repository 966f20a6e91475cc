// The charts drawn with Qt on its offscreen platform, so no display is needed. Built as the chart
// module, which tillwise-cli loads only when it is asked for charts (ChartModule.cpp): a run
// without charts starts without Qt.

#include "ChartFiles.h"

#include <QGuiApplication>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "analysis/ChartPictures.h"

namespace tillwise::cli {

namespace {

constexpr double kWidthInches = 9.0;
constexpr double kHeightInches = 6.0;
constexpr double kDpi = 100.0;

// Qt's note that a session without XDG_RUNTIME_DIR (a batch job, a cron table) gets a folder
// of its own is no news to the user of a command; every other message goes where it went.
QtMessageHandler qtMessages = nullptr;
void DropRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (qtMessages)
        qtMessages(type, context, message);
}

} // namespace

void EnsureGuiApplication() {
    if (QGuiApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qtMessages = qInstallMessageHandler(DropRuntimeFolderNote);
    static int argc = 1;
    static char name[] = "tillwise-cli";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

std::vector<std::string> WriteChartFiles(const std::string& folder, const ChartSlots& engine,
                                         const std::vector<int>& scenarios) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Only the last level: a mistyped path must not grow a tree of folders.
    fs::create_directory(folder, ec);
    if (ec)
        throw std::runtime_error("cannot create the folder " + folder + ": " + ec.message());
    EnsureGuiApplication();

    const TChartData data{engine.CM, engine.GM, engine.GMMean, engine.GMStd, kChartScenarioCount};
    std::vector<std::string> written;
    auto png = [&](int kind, int scenario, const std::string& name) {
        const std::string path = (fs::path(folder) / name).string();
        if (!SaveChartPng(data, kind, scenario, kWidthInches, kHeightInches, kDpi,
                          QString::fromStdString(path)))
            throw std::runtime_error("cannot write " + path);
        written.push_back(path);
    };
    for (int s : scenarios)
        png(1, s, "scenario-" + std::to_string(s) + "-margins.png");
    png(2, 1, "gross-margins.png");
    png(3, 1, "risk-return.png");

    const std::string pdf = (fs::path(folder) / "charts.pdf").string();
    std::string error;
    if (!SaveChartsPdf(data, QString::fromStdString(pdf), &error))
        throw std::runtime_error("cannot write " + pdf + (error.empty() ? "" : ": " + error));
    written.push_back(pdf);
    return written;
}

} // namespace tillwise::cli

// The module's one entry point, looked up by this name.
extern "C" [[gnu::visibility("default")]] void
TillwiseWriteChartFiles(const std::string& folder, const tillwise::cli::ChartSlots& engine,
                        const std::vector<int>& scenarios, std::vector<std::string>& written) {
    written = tillwise::cli::WriteChartFiles(folder, engine, scenarios);
}
