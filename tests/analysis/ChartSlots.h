#pragma once
// The engine's scenario slots as the charts read them, filled with simple results: a run of
// scenario s gets straight quantile curves between the given lowest and highest block means.

#include "analysis/SimChart.h"

#include <cmath>
#include <vector>

namespace tillwise::test_support {

struct ChartSlots {
    std::vector<std::vector<double>> CM =
        std::vector<std::vector<double>>(9, std::vector<double>(1001));
    std::vector<std::vector<double>> GM = CM;
    std::vector<double> GMMean = std::vector<double>(9);
    std::vector<double> GMStd = std::vector<double>(9);

    static void Line(std::vector<double>& q, double low, double high) {
        for (int k = 1; k <= 1000; ++k)
            q[k] = low + (high - low) * (k - 1) / 999.0;
    }
    void Run(int s, double gmLow, double gmHigh) { Run(s, gmLow, gmHigh, gmLow, gmHigh); }
    void Run(int s, double gmLow, double gmHigh, double cmLow, double cmHigh) {
        Line(GM[s], gmLow, gmHigh);
        Line(CM[s], cmLow, cmHigh);
        GMMean[s] = (gmLow + gmHigh) / 2;
        GMStd[s] = (gmHigh - gmLow) / std::sqrt(12.0);
    }
    TChartData Data() const { return {&CM, &GM, &GMMean, &GMStd, 8}; }
};

} // namespace tillwise::test_support
