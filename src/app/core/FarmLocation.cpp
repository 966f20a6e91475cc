#include "app/core/FarmLocation.h"

#include "data/DmRisk.h"

#include <charconv>
#include <limits>

namespace tillwise {

namespace {

// A whole number as the location edits hold it: an optional sign and digits, nothing else.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc{} || ptr != end)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<LocationEntry> EnterLocation(TdmRisk& dm, std::string_view township,
                                           std::string_view range, std::string_view meridian) {
    const auto t = WholeNumber(township);
    const auto r = WholeNumber(range);
    const auto m = WholeNumber(meridian);
    if (!t || !r || !m)
        return std::nullopt;
    const std::int64_t code = *m * 100000 + *r * 1000 + *t;
    // Far outside any land location: kept as no code at all rather than wrapped around.
    if (code < std::numeric_limits<std::int32_t>::min() ||
        code > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    LocationEntry entry;
    entry.TRW = static_cast<std::int32_t>(code);
    if (dm.FindTRWRA(entry.TRW)) {
        const int riskArea = dm.cdsTRWRA.AsInteger("RiskArea");
        entry.riskAreaIndex = riskArea - 1;
        entry.soilTypeIndex = DefaultSoilTypeOfRiskArea(riskArea);
    }
    return entry;
}

void SetFarmSoilAndRiskArea(FarmValues& values, int soilTypeIndex, int riskAreaIndex) {
    values.soilTypeIndex.fill(soilTypeIndex);
    values.riskAreaIndex.fill(riskAreaIndex);
}

} // namespace tillwise
