#pragma once
// The program's settings file: the welcome rule ("Section1", "NotShowWelcomeForm", written as 1 or
// 0), the scenario files used last and the farm's net worth the certainty equivalents are taken
// at ("Analysis", "NetWorth"). It lives beside the program, or in the user's configuration
// folder when the program's folder cannot be written (see SettingsLocation).

#include "app/core/ProgramPaths.h"
#include "app/core/SettingsLocation.h"

#include <QString>
#include <QStringList>

namespace tillwise {

class TAppSettings {
public:
    // `userConfigFolder` empty: the system's configuration folder for this program.
    explicit TAppSettings(const ProgramPaths& paths, QString userConfigFolder = {});

    const SettingsFiles& Files() const { return files_; }
    QString FileName() const;

    // Absent means false: the welcome screen shows.
    bool NotShowWelcomeForm() const;
    // False when the settings file could not be written.
    bool SetNotShowWelcomeForm(bool notShow);

    // Newest first, at most five.
    QStringList RecentFiles() const;
    // Puts a file opened or saved at the top of the list.
    void AddRecentFile(const QString& file);
    void RemoveRecentFile(const QString& file);

    // Absent, or a stored value that is no positive amount: $1,000,000.
    double NetWorth() const;
    // False when the settings file could not be written.
    bool SetNetWorth(double netWorth);

private:
    void WriteRecentFiles(const QStringList& files);
    SettingsFiles files_;
};

} // namespace tillwise
