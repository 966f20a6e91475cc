// WriteChartFiles and WriteReport of the command line: the charts and reports need Qt, which takes
// a good part of a process's start-up to load, so they live in a module of their own beside the
// program (tillwise-cli-charts.so), loaded the first time charts are asked for.

#include "ChartFiles.h"
#include "ReportJob.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tillwise::cli {

namespace {

constexpr const char* kModuleName = "tillwise-cli-charts.so";

using WriteFunction = void (*)(const std::string&, const ChartSlots&, const std::vector<int>&,
                               std::vector<std::string>&);

// The module beside the running program.
std::filesystem::path ModulePath() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::runtime_error("cannot find the folder of tillwise-cli to load its charts: " +
                                 error.message());
    return program.parent_path() / kModuleName;
}

// The named entry point of the module, which is loaded on the first call and kept loaded for the
// rest of the process: Qt's application object lives in it.
void* ModuleEntry(const char* name) {
    static void* const module = [] {
        const std::string path = ModulePath().string();
        void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr)
            throw std::runtime_error("this installation of tillwise-cli draws no charts: " +
                                     std::string(dlerror()));
        return loaded;
    }();
    void* entry = dlsym(module, name);
    if (entry == nullptr)
        throw std::runtime_error("the chart module " + ModulePath().string() +
                                 " is damaged: " + std::string(dlerror()));
    return entry;
}

} // namespace

std::vector<std::string> WriteChartFiles(const std::string& folder, const ChartSlots& engine,
                                         const std::vector<int>& scenarios) {
    static const auto write =
        reinterpret_cast<WriteFunction>(ModuleEntry("TillwiseWriteChartFiles"));
    std::vector<std::string> written;
    write(folder, engine, scenarios, written);
    return written;
}

void WriteReport(const ReportJob& job) {
    using ReportFunction = void (*)(const ReportJob&);
    static const auto write = reinterpret_cast<ReportFunction>(ModuleEntry("TillwiseWriteReport"));
    write(job);
}

} // namespace tillwise::cli
