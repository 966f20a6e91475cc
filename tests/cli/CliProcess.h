#pragma once
// Runs the built tillwise-cli as a user runs it, and a temporary folder per test.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tillwise::testing {

struct CliResult {
    int exitCode = -1;
    std::string out, err;
    std::string All() const { return out + err; }
};

// Runs `tillwise-cli ARGS` (ARGS already quoted for the shell); stderr goes through a file in
// the temporary folder.
inline CliResult RunCli(const std::string& args) {
    CliResult r;
    const std::filesystem::path errFile =
        std::filesystem::temp_directory_path() /
        ("tillwise-cli-stderr-" + std::to_string(::getpid()) + ".txt");
    const std::string command =
        std::string(TILLWISE_CLI) + " " + args + " 2>'" + errFile.string() + "'";
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            r.out.append(buffer, n);
        const int status = ::pclose(pipe);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::ifstream err(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::filesystem::remove(errFile);
    return r;
}

// A fresh folder named after the running test, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tillwise-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The path of a file in the folder, quoted for the shell.
    std::string Path(const char* name) const { return "'" + (dir / name).string() + "'"; }

    std::filesystem::path dir;
};

} // namespace tillwise::testing
