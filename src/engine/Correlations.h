#pragma once
// The correlation set-up of a run: fills the target correlation matrix XR0 of an engine from the
// crop correlation table, for the fields of the run, their crops and land use and the farm's
// risk area.

#include <vector>

namespace tillwise {

class TRiskSimulation;
class TTable;

// What the correlation set-up needs of one field.
struct CorrelationField {
    int crop = 0;
    bool irrigated = false; // land use 3
};

// The yield column of cdsPYMatrix for two fields in a risk area (1..22, 0 for none). Zones A, C
// and D have one column each; zone B and no zone pick the column by irrigation.
const char* YieldCorrelationColumn(int riskArea, bool firstIrrigated, bool secondIrrigated);

// Fills the yield block (variables 1..h) and the price block (h+1..2h) of engine.XR0 for h =
// fields.size() fields; the engine must have been set up with 2h variables. cdsPYMatrix must
// have its lookup key on (Code1, Code2); when exactly one field of a pair is irrigated, its crop
// is Code1. A null coefficient and a crop pair without a row both give 0.
//
// Every diagonal element stays 1: the table's same-crop entry is the correlation between two
// different fields of that crop, so it is used only between two such fields. Writing it onto the
// diagonal would shrink each yield's normal score below unit variance and the sampled yields
// would no longer follow the triangles entered.
//
// Assembled pair by pair, a block is often no correlation matrix (it has negative eigenvalues);
// the engine makes it one before it factorises (TRiskSimulation::RepairCorrelations).
void SetupCorrelations(TRiskSimulation& engine, const std::vector<CorrelationField>& fields,
                       int riskArea, TTable& cdsPYMatrix);

} // namespace tillwise
