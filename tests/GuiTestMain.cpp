// Test main of the widget and painting tests: a QApplication on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings the windows write (recent files, the welcome choice of a program whose folder cannot
    // be written) go to a test folder, never the user's own: one of this run's own, removed when it
    // ends, so no run reads what an earlier or a parallel one wrote.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("%1-%2")
                                             .arg(QCoreApplication::applicationName())
                                             .arg(QCoreApplication::applicationPid()));
    // Nor do they read reference tables the user imported: their data folder is one in that
    // test folder, empty unless a test imports into it.
    if (qEnvironmentVariableIsEmpty("TILLWISE_DATA_HOME"))
        qputenv("TILLWISE_DATA_HOME",
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
    QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).removeRecursively();
    return result;
}
