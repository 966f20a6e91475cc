#pragma once
// Charts of a run as files: what `tillwise-cli run --charts DIR` writes. People would rather look
// at a probability curve than read a thousand numbers.

#include <string>
#include <vector>

namespace tillwise::cli {

// The engine's scenario slots the charts read (index 0 unused in each).
struct ChartSlots {
    const std::vector<std::vector<double>>* CM = nullptr;
    const std::vector<std::vector<double>>* GM = nullptr;
    const std::vector<double>* GMMean = nullptr;
    const std::vector<double>* GMStd = nullptr;
};

// Writes into `folder` (created when missing) the margin probability chart of each scenario in
// `scenarios` ("scenario-N-margins.png"), the gross margin curves of all scenarios
// ("gross-margins.png"), the risk-return chart ("risk-return.png"), each 9 x 6 inches at 100 dpi,
// and all of them as one PDF ("charts.pdf"). Returns the files written; on failure throws
// std::runtime_error saying what could not be written.
std::vector<std::string> WriteChartFiles(const std::string& folder, const ChartSlots& engine,
                                         const std::vector<int>& scenarios);

// Qt draws text only with an application object; the command line makes one on demand, on the
// offscreen platform unless another is asked for. Only in a build with Qt.
void EnsureGuiApplication();

} // namespace tillwise::cli
