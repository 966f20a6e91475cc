/*
 * Connects the field columns to the run driver. ColumnsInRun chooses the columns, RunFieldsOf
 * reads their records into driver inputs, and after the run WriteFieldResults, the adjustment note
 * and the counter carry the outcome back. Columns, fields and results are matched by position, so
 * the same column vector has to be used for the inputs, the refusal text and the results.
 */
#include "app/RunPlan.h"

#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "fields/FieldBinder.h"

#include <algorithm>

namespace tillwise {

std::vector<TCropFrame*> ColumnsInRun(const TCrops& crops) {
    std::vector<TCropFrame*> columns;
    for (int i = 0; i < crops.Count(); ++i) {
        TCropFrame* column = crops.Crop(i);
        // The scan stops at the first column that is unused or hidden. With used, used, unused,
        // used, only the first two columns run, and the column after the gap is left out.
        if (!column->Used() || !column->isVisibleTo(column->parentWidget()))
            break;
        columns.push_back(column);
    }
    return columns;
}

std::vector<RunField> RunFieldsOf(const std::vector<TCropFrame*>& columns) {
    std::vector<RunField> fields;
    fields.reserve(columns.size());
    for (const TCropFrame* column : columns)
        fields.push_back(RunFieldFromRecord(column->ClientDataSet1));
    return fields;
}

QString RefusalText(const RunRefusal& refusal, const std::vector<TCropFrame*>& columns) {
    // An index outside the column list, such as -1, gives the refusal's plain text with no field
    // caption.
    const bool named = refusal.field >= 0 && refusal.field < static_cast<int>(columns.size());
    const std::string caption =
        named ? columns[static_cast<std::size_t>(refusal.field)]->SectionText.toStdString() : "";
    return QString::fromStdString(named ? refusal.Warning(caption) : refusal.text);
}

void WriteFieldResults(const std::vector<TCropFrame*>& columns,
                       const std::vector<FieldResult>& results) {
    // Only the shorter of the two lists is walked. Extra columns keep their old values and extra
    // results are dropped.
    const std::size_t n = std::min(columns.size(), results.size());
    for (std::size_t i = 0; i < n; ++i) {
        TTable& record = columns[i]->ClientDataSet1;
        const FieldResult& r = results[i];
        WriteRecordField(record, record.FieldIndex("CM"), r.CM);
        WriteRecordField(record, record.FieldIndex("CMSD"), r.CMSD);
        WriteRecordField(record, record.FieldIndex("GM"), r.GM);
        WriteRecordField(record, record.FieldIndex("GMSD"), r.GMSD);
    }
}

QString CorrelationAdjustmentNote(const CorrelationAdjustment& adjustment) {
    const double largest = std::max(adjustment.Yield, adjustment.Price);
    // When both adjustments are zero or less, no note is made.
    if (largest <= 0)
        return {};
    // Two decimals, as correlations are read; a smaller change keeps its first digit.
    const QString amount =
        largest >= 0.01 ? QString::number(largest, 'f', 2) : QString::number(largest, 'g', 1);
    return QStringLiteral("Correlations adjusted by up to %1").arg(amount);
}

QString NextRunCount(const QString& counterText) {
    bool ok = false;
    // Surrounding blanks are trimmed, so " 12 " gives "13". An empty or non-numeric counter starts
    // again at "1".
    const int count = counterText.trimmed().toInt(&ok);
    return QString::number((ok ? count : 0) + 1);
}

} // namespace tillwise
