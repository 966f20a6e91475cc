/*
 * Builds the run context. Without a data module it makes, defines and keys three tables of its
 * own; with one it keys the data module's tables. Either way the main engine gets kScenarioSlots
 * slots with its CM and GM totals in rows 3 and 5, and the malt engine gets one slot. Run hands
 * both engines, the tables and the summaries to RunScenario.
 */
#include "engine/RunContext.h"

#include "data/DataPacket.h"
#include "data/DmRisk.h"
#include "data/RiskTables.h"
#include "data/Table.h"

namespace tillwise {

// The tables held when no data module is given; cdsMalt takes the malt field layout, the other two
// their built-in layouts.
struct TRunContext::OwnTables {
    TTable cdsMalt{"cdsMalt"};
    TTable cdsPYMatrix{"cdsPYMatrix"};
    TTable cdsCIPrice{"cdsCIPrice"};
    OwnTables() {
        cdsMalt.Define(MaltFields());
        DefineBuiltInTable(cdsPYMatrix, "cdsPYMatrix");
        DefineBuiltInTable(cdsCIPrice, "cdsCIPrice");
    }
};

namespace {

// The indexes and lookups a run relies on; a table that has them keeps them as they are.
RunTables Keyed(RunTables tables) {
    // Only cdsMalt keeps an index it already has; both lookup keys are set on every call.
    if (tables.cdsMalt.IndexFields().empty())
        tables.cdsMalt.SetIndex({"Percentage", "FieldID"});
    tables.cdsPYMatrix.SetLookupKey({"Code1", "Code2"});
    tables.cdsCIPrice.SetLookupKey({"CropCode"});
    return tables;
}

} // namespace

// own_ is declared before tables_, so it is built first and RunTables can refer to its tables;
// with dm, own_ is null and is not dereferenced.
TRunContext::TRunContext(std::unique_ptr<OwnTables> own, TdmRisk* dm, const IClock& clock,
                         TRandom& random, IProgress* progress)
    : own_(std::move(own)),
      tables_(Keyed(dm ? RunTables(*dm)
                       : RunTables(own_->cdsMalt, own_->cdsPYMatrix, own_->cdsCIPrice))),
      main_(kScenarioSlots, clock, random, progress), malt_(1, clock, random, progress) {
    // RequireRunnable refuses a main engine whose totals sit in other rows.
    main_.CMCol = kCMRow;
    main_.GMCol = kGMRow;
}

TRunContext::TRunContext(const IClock& clock, TRandom& random, IProgress* progress)
    : TRunContext(std::make_unique<OwnTables>(), nullptr, clock, random, progress) {}

TRunContext::TRunContext(TdmRisk& dm, const IClock& clock, TRandom& random, IProgress* progress)
    : TRunContext(nullptr, &dm, clock, random, progress) {}

TRunContext::~TRunContext() = default;

void TRunContext::LoadReferenceTables(const PacketSource& packets) {
    ReadDataPacket(tables_.cdsPYMatrix, packets("cdsPYMatrix"));
    ReadDataPacket(tables_.cdsCIPrice, packets("cdsCIPrice"));
}

void TRunContext::SetWorkPool(TWorkPool& pool) {
    main_.SetWorkPool(pool);
    malt_.SetWorkPool(pool);
}

RunOutcome TRunContext::Run(const RunInputs& inputs) {
    return RunScenario(inputs, main_, malt_, tables_, summaries_);
}

} // namespace tillwise
