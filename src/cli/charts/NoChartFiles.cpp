// A build without Qt (the sanitizer build of the core) has no charts.

#include "ChartFiles.h"

#include <stdexcept>

namespace tillwise::cli {

std::vector<std::string> WriteChartFiles(const std::string&, const ChartSlots&,
                                         const std::vector<int>&) {
    throw std::runtime_error(
        "this build of tillwise-cli draws no charts (it was built without Qt)");
}

} // namespace tillwise::cli
