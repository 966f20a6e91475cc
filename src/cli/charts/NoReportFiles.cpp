// A build without Qt (the sanitizer build of the core) writes no reports.

#include "ReportJob.h"

#include <stdexcept>

namespace tillwise::cli {

void WriteReport(const ReportJob&) {
    throw std::runtime_error(
        "this build of tillwise-cli writes no reports (it was built without Qt)");
}

} // namespace tillwise::cli
