#pragma once
// The farm's land location as the three location edits give it: the land location code TRW, the
// crop insurance risk area it lies in and that risk area's default soil type.

#include "app/core/FarmState.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tillwise {

class TdmRisk;

struct LocationEntry {
    std::int32_t TRW = 0;
    // Risk area index (risk area - 1) and default soil type index of a location in the table of
    // risk areas; both -1 when the location is not there.
    int riskAreaIndex = -1;
    int soilTypeIndex = -1;
    bool Found() const { return riskAreaIndex >= 0; }
};

// The location the three texts give, read as typed (an entry still being typed can be a place that
// does not exist); nothing while any of them is blank or not a whole number.
std::optional<LocationEntry> EnterLocation(TdmRisk& dm, std::string_view township,
                                           std::string_view range, std::string_view meridian);

// The farm's soil type and risk area: the same in all eight scenarios.
void SetFarmSoilAndRiskArea(FarmValues& values, int soilTypeIndex, int riskAreaIndex);

} // namespace tillwise
