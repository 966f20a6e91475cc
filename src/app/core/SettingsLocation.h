#pragma once
// Where the program's settings file is: beside the program (its own path with extension ".ini"),
// unless that place cannot be written, as for a program installed into a system folder. Then a file
// of the same name in the user's configuration folder takes its place, so a choice the user makes
// is kept instead of being silently lost.

#include <filesystem>
#include <functional>

namespace tillwise {

class ProgramPaths;

struct SettingsFiles {
    // The file that is read; the one written is the same.
    std::filesystem::path file;
    bool besideProgram = true;
};

// `canWrite` tells whether a file could be created or replaced at the path; `userConfigFolder` is
// the user's configuration folder for this program.
SettingsFiles ChooseSettingsFile(const ProgramPaths& paths,
                                 const std::filesystem::path& userConfigFolder,
                                 const std::function<bool(const std::filesystem::path&)>& canWrite);

// Whether a file at `file` could be written: it exists and may be written, or it does not exist
// and its folder exists and may be written.
bool CanWriteFile(const std::filesystem::path& file);

} // namespace tillwise
