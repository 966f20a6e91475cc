/*
 * Reads and writes the program's INI settings file, chosen once at construction by
 * ChooseSettingsFile. Every reading or writing method opens the file afresh through QSettings, so
 * no value is cached between calls. Methods that write create the user's folder first when the
 * file is not beside the program, and the two Set methods report failure through the status after
 * sync. The recent-file list is read in full, reordered by WithRecentFile and rewritten as File1,
 * File2 and so on.
 */
#include "app/AppSettings.h"

#include "app/core/RecentFiles.h"
#include "engine/CertaintyEquivalent.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <filesystem>

namespace tillwise {

namespace {

const QString kWelcomeKey = QStringLiteral("Section1/NotShowWelcomeForm");
const QString kRecentGroup = QStringLiteral("RecentFiles");
const QString kNetWorthKey = QStringLiteral("Analysis/NetWorth");

} // namespace

TAppSettings::TAppSettings(const ProgramPaths& paths, QString userConfigFolder) {
    // An empty folder argument means the platform's writable configuration folder for this
    // application.
    if (userConfigFolder.isEmpty())
        userConfigFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    files_ = ChooseSettingsFile(paths, userConfigFolder.toStdString(), CanWriteFile);
}

QString TAppSettings::FileName() const {
    return QString::fromStdString(files_.file.string());
}

bool TAppSettings::NotShowWelcomeForm() const {
    const QSettings settings(FileName(), QSettings::IniFormat);
    // Any non-zero stored integer counts as true, and a missing key reads as 0.
    return settings.value(kWelcomeKey, 0).toInt() != 0;
}

bool TAppSettings::SetNotShowWelcomeForm(bool notShow) {
    // The user's folder may not exist yet.
    if (!files_.besideProgram)
        QDir().mkpath(QString::fromStdString(files_.file.parent_path().string()));
    QSettings settings(FileName(), QSettings::IniFormat);
    settings.setValue(kWelcomeKey, notShow ? 1 : 0);
    // sync writes at once, so status tells whether the write succeeded.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

double TAppSettings::NetWorth() const {
    const QSettings settings(FileName(), QSettings::IniFormat);
    return ReadNetWorth(settings.value(kNetWorthKey).toString().toStdString(), kDefaultNetWorth)
        .value;
}

bool TAppSettings::SetNetWorth(double netWorth) {
    if (!files_.besideProgram)
        QDir().mkpath(QString::fromStdString(files_.file.parent_path().string()));
    QSettings settings(FileName(), QSettings::IniFormat);
    // Seventeen significant digits let the double read back unchanged.
    settings.setValue(kNetWorthKey, QString::number(netWorth, 'g', 17));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QStringList TAppSettings::RecentFiles() const {
    QSettings settings(FileName(), QSettings::IniFormat);
    QStringList files;
    // Slots File1 to FilekRecentFileCount are read in order, and empty or missing slots are
    // skipped, so gaps close up.
    for (int i = 1; i <= kRecentFileCount; ++i) {
        const QString f =
            settings.value(kRecentGroup + QStringLiteral("/File%1").arg(i)).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

void TAppSettings::AddRecentFile(const QString& file) {
    std::vector<std::string> list;
    for (const QString& f : RecentFiles())
        list.push_back(f.toStdString());
    QStringList files;
    for (const std::string& f : WithRecentFile(std::move(list), file.toStdString()))
        files << QString::fromStdString(f);
    WriteRecentFiles(files);
}

void TAppSettings::RemoveRecentFile(const QString& file) {
    QStringList files = RecentFiles();
    files.removeAll(file);
    WriteRecentFiles(files);
}

void TAppSettings::WriteRecentFiles(const QStringList& files) {
    if (!files_.besideProgram)
        QDir().mkpath(QString::fromStdString(files_.file.parent_path().string()));
    QSettings settings(FileName(), QSettings::IniFormat);
    // Clearing the group first drops stale slots: rewriting three files after four leaves no old
    // File4.
    settings.remove(kRecentGroup);
    for (int i = 0; i < files.size(); ++i)
        settings.setValue(kRecentGroup + QStringLiteral("/File%1").arg(i + 1), files[i]);
}

} // namespace tillwise
