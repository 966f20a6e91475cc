#pragma once
// The scenario operations of the scenario bar over the store and the farm values: the blank
// scenario prompt's preset, copying one scenario into another, clearing one and storing a
// description. The window asks and shows; these change the data.

#include "app/core/FarmState.h"

#include <string>
#include <string_view>

namespace tillwise {

class TdmRisk;

// The scenario the blank-scenario prompt offers to copy from when scenario n (1..8) is blank:
// the one before it, or scenario 1 for scenarios 1 and 2.
int BlankScenarioPreset(int n);

// Scenario `to` becomes a copy of scenario `from`: its field records without their run results
// (CM, CMSD, GM, GMSD), the inputs of its legacy values (0..35 of every field) and its
// description. Copying a scenario onto itself changes
// nothing. The store changes all or nothing.
void CopyScenario(TdmRisk& dm, FarmValues& values, int from, int to);

// Scenario `scenario` becomes blank: no field records, an empty description, and the first ten
// legacy values of every field (crop, land use, acres, yields, prices, insurance) 0.
void ClearScenario(TdmRisk& dm, FarmValues& values, int scenario);

// Stores `text` as the scenario's description, as a scenario file can hold it (single-byte
// characters, at most 50); returns what was stored.
const std::string& StoreDescription(FarmValues& values, int scenario, std::string_view text);

} // namespace tillwise
