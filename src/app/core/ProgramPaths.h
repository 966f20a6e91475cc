#pragma once
// Where the program keeps its files: all derived from the program's own path, which tests point
// at a temporary folder.

#include <filesystem>

namespace tillwise {

class ProgramPaths {
public:
    explicit ProgramPaths(std::filesystem::path programPath) : program_(std::move(programPath)) {}

    const std::filesystem::path& Program() const { return program_; }
    std::filesystem::path Folder() const { return program_.parent_path(); }
    // The program's own path with extension ".ini": holds the welcome flag.
    std::filesystem::path SettingsFile() const { return withExtension(".ini"); }
    // The program's own path with extension ".crs": the scenario file used until the user picks
    // another one.
    std::filesystem::path DefaultScenarioFile() const { return withExtension(".crs"); }
    // The user guide beside the program.
    std::filesystem::path UserGuide() const { return Folder() / "UserGuide.pdf"; }

private:
    std::filesystem::path withExtension(const char* ext) const {
        auto p = program_;
        p.replace_extension(ext);
        return p;
    }
    std::filesystem::path program_;
};

} // namespace tillwise
