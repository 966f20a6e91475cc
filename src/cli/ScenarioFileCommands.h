#pragma once
// `info FILE.crs [--json]` and `convert IN.crs OUT.crs`: scenario files for advisers who inspect
// plans sent to them and for users who bring old plans forward to the current format.

#include <CLI/CLI.hpp>

#include <ostream>
#include <string>

#include "app/core/RiskData.h"

namespace tillwise::cli {

// Adds the `info` and `convert` commands.
void AddScenarioFileCommands(CLI::App& app);

// The crop's unit as the built-in crop list, filtered by the given risk area index, shows it. The
// data module is loaded on the first call only (files of version 908 and older need it).
TRiskData::CropUnitLookup BuiltInCropUnits();

// Opens `file` into `state`; a missing file is an error here (the program would do nothing).
OpenedScenarioFile OpenScenarioFile(const std::string& file, FarmState& state,
                                    const TRiskData::CropUnitLookup& unitOf);

// The opened state as readable text, or as JSON with the system's own names: version, TRW,
// SoilType, RiskArea, Descriptions and Records (all 52 fields of every record, null for null).
void WriteInfoText(const std::string& file, const OpenedScenarioFile& opened,
                   const FarmState& state, std::ostream& out);
void WriteInfoJson(const std::string& file, const OpenedScenarioFile& opened,
                   const FarmState& state, std::ostream& out);

} // namespace tillwise::cli
