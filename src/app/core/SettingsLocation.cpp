/*
 * Uses the settings file beside the program when canWrite accepts that path, and otherwise a file
 * of the same name in the user's configuration folder. CanWriteFile gives the usual answer through
 * POSIX access() on the file itself, or on its folder when the file does not exist yet.
 */
#include "app/core/SettingsLocation.h"

#include "app/core/ProgramPaths.h"

#include <unistd.h>

namespace tillwise {

SettingsFiles
ChooseSettingsFile(const ProgramPaths& paths, const std::filesystem::path& userConfigFolder,
                   const std::function<bool(const std::filesystem::path&)>& canWrite) {
    const std::filesystem::path beside = paths.SettingsFile();
    if (canWrite(beside))
        return {beside, true};
    return {userConfigFolder / beside.filename(), false};
}

bool CanWriteFile(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::exists(file, error))
        return ::access(file.c_str(), W_OK) == 0;
    std::filesystem::path folder = file.parent_path();
    // A bare file name has an empty parent path, so the current folder is checked in its place.
    if (folder.empty())
        folder = ".";
    return std::filesystem::is_directory(folder, error) && ::access(folder.c_str(), W_OK) == 0;
}

} // namespace tillwise
