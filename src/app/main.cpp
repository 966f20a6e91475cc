// Tillwise$: crop planning under risk.
//
// Two environment variables help to look at and measure the program:
// TILLWISE_STARTUP_TIME=1 prints the milliseconds from start until the main window is shown;
// TILLWISE_SCREENSHOT=file.png saves a picture of the shown window and ends the program.
//
// `tillwise plan.crs` opens the scenario file once the window is shown.

#include "app/MainForm.h"
#include "app/QtDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QElapsedTimer startup;
    startup.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tillwise$"));

    tillwise::QtDialogs dialogs;
    tillwise::TMainForm window(
        dialogs, tillwise::ProgramPaths(QCoreApplication::applicationFilePath().toStdString()));
    dialogs.SetParent(&window);
    // The start-up's queued work is set up before the window shows: the first showing may hold
    // the welcome screen, whose own event loop then runs it (the file opens behind the screen).
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1)
        QTimer::singleShot(0, &window,
                           [&window, file = arguments.at(1)] { window.OpenFile(file); });

    // Zero-delay timers run once the events of the first showing have been handled.
    if (qEnvironmentVariableIsSet("TILLWISE_STARTUP_TIME"))
        QTimer::singleShot(0, &window, [&startup] {
            std::fprintf(stderr, "startup-ms %lld\n", static_cast<long long>(startup.elapsed()));
        });
    const QString screenshot = qEnvironmentVariable("TILLWISE_SCREENSHOT");
    bool screenshotTaken = false;
    if (!screenshot.isEmpty())
        QTimer::singleShot(500, &window, [&window, &screenshotTaken, screenshot] {
            window.grab().save(screenshot);
            screenshotTaken = true;
            QApplication::exit(0); // ends the running event loops, without the save prompt
        });
    window.show();
    // Taken while the welcome screen of the first showing was up: its loop has ended, and the
    // program ends without starting its own.
    if (screenshotTaken)
        return 0;
    return QApplication::exec();
}
