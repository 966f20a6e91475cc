#pragma once
// The window side of a run: which field columns take part, what their records hand to the run
// driver, and how the run's outcome goes back into the columns and the status bar.

#include "engine/RunDriver.h"

#include <QString>

#include <vector>

namespace tillwise {

class TCrops;
class TCropFrame;

// The columns a run simulates: the used columns from the left, up to the first one not shown.
std::vector<TCropFrame*> ColumnsInRun(const TCrops& crops);

// The run driver's field inputs, one per column, read from the column's record.
std::vector<RunField> RunFieldsOf(const std::vector<TCropFrame*>& columns);

// The refusal as the user reads it, naming the failing field by its header caption.
QString RefusalText(const RunRefusal& refusal, const std::vector<TCropFrame*>& columns);

// Writes each field's CM, CMSD, GM and GMSD into its column's record.
void WriteFieldResults(const std::vector<TCropFrame*>& columns,
                       const std::vector<FieldResult>& results);

// The status bar's note of a repaired correlation target, e.g. "Correlations adjusted by up to
// 0.07"; empty when the run used the targets as they were.
QString CorrelationAdjustmentNote(const CorrelationAdjustment& adjustment);

// The run counter after one more run: the panel's number plus one (0 when it holds none).
QString NextRunCount(const QString& counterText);

} // namespace tillwise
