#pragma once
// The run context: everything a run of the program works with, set up once and kept for the
// program's lifetime. It holds the main engine (one slot per scenario, output rows 3 and 5
// marked as CMCol and GMCol), the malt-step engine, the three tables a run reads (cdsMalt with
// its index on Percentage and FieldID, cdsPYMatrix with its lookup on Code1 and Code2,
// cdsCIPrice with its lookup on CropCode) and the scenario summaries. The window, the command
// line, the tests and the benchmarks run through it instead of repeating that set-up.

#include "engine/Clock.h"
#include "engine/Progress.h"
#include "engine/Random.h"
#include "engine/RiskSimulation.h"
#include "engine/RunDriver.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace tillwise {

class TdmRisk;
class TTable;
class TWorkPool;

class TRunContext {
public:
    static constexpr int kScenarioSlots = 8;
    static constexpr int kCMRow = 3;
    static constexpr int kGMRow = 5;
    using PacketSource = std::function<std::vector<std::uint8_t>(std::string_view tableName)>;

    // With tables of its own: defined with their built-in layouts, keyed, and empty until
    // LoadReferenceTables fills them (or a test appends its own rows). The clock and the
    // random generator must outlive the context; the progress display may be null.
    TRunContext(const IClock& clock, TRandom& random, IProgress* progress = nullptr);
    // Over the data module's tables, which the data module keeps for the program's lifetime.
    TRunContext(TdmRisk& dm, const IClock& clock, TRandom& random, IProgress* progress = nullptr);
    TRunContext(const TRunContext&) = delete;
    TRunContext& operator=(const TRunContext&) = delete;
    ~TRunContext();

    // Reads cdsPYMatrix and cdsCIPrice from their built-in packets: the only reference tables a
    // run reads, without the large tables the data module loads as well.
    void LoadReferenceTables(const PacketSource& packets);

    // Runs one scenario (RunScenario) with the context's engines, tables and summaries.
    RunOutcome Run(const RunInputs& inputs);

    // The threads both engines use (the program's shared pool unless set); the results are the
    // same bits with any number. The pool must outlive the context.
    void SetWorkPool(TWorkPool& pool);

    TRiskSimulation& MainEngine() { return main_; }
    const TRiskSimulation& MainEngine() const { return main_; }
    TRiskSimulation& MaltEngine() { return malt_; }
    RunTables Tables() { return tables_; }
    ScenarioSummaries& Summaries() { return summaries_; }
    const ScenarioSummaries& Summaries() const { return summaries_; }

private:
    struct OwnTables;
    TRunContext(std::unique_ptr<OwnTables> own, TdmRisk* dm, const IClock& clock, TRandom& random,
                IProgress* progress);

    std::unique_ptr<OwnTables> own_; // null over the data module's tables
    RunTables tables_;
    TRiskSimulation main_;
    TRiskSimulation malt_;
    ScenarioSummaries summaries_;
};

} // namespace tillwise
