#pragma once
// The "Summary of Input Data": the inputs of a scenario's fields as a landscape table, a label
// column and eight fields to a page, the fields' results in a shaded band at the bottom. The
// texts of a field's column come from its record and the crop, land-use and coverage lists; the
// report places them. The main window prints the columns on screen; the command line the
// records of a scenario file.

#include "analysis/ComparisonGrid.h"

#include <QString>

#include <array>
#include <vector>

namespace tillwise {

class TReportPrinter;
class TTable;

struct TInputSummaryHeader {
    int scenario = 1;
    QString description;
    QString township, range, meridian;
    QString soilType; // empty when none is chosen
    QString today;    // "MMM D, YYYY"
    TRunStamp stamp;  // the scenario's last run, if any
    QString referenceEdition;
};

inline constexpr int kInputSummaryRows = 48;
inline constexpr int kInputSummaryFieldsPerPage = 8;

// One field's column: the text of rows 1..48 (index = row; rows 2 and 3 are filled from the
// description when the page is composed), and for malt barley the feed barley prices of rows
// 12..15, printed at the column's right edge with the malt prices 0.5 inch left of them.
struct TInputSummaryColumn {
    std::array<QString, kInputSummaryRows + 1> cells;
    std::array<QString, kInputSummaryRows + 1> feedPrices;
    QString description;
    bool maltBarley = false;
};

// The lists the texts are looked up in: cdsCrops (CropName by Code), cdsSFI and cdsCLevel
// (Description by Code). Their cursors move.
struct TInputSummaryLists {
    TTable& crops;
    TTable& landUses;
    TTable& coverageLevels;
};

// The texts of the field in the current record of `record` (a table with the field record's 52
// fields), at column position `position` (1..32).
TInputSummaryColumn InputSummaryColumn(const TTable& record, int position,
                                       TInputSummaryLists lists);

// The label of row 1..48 ("" for rows 3 and the headings' values).
QString InputSummaryLabel(int row);

// The pages of the report onto a started printer: one per eight fields; no field, no content.
void ComposeInputSummary(TReportPrinter& printer, const TInputSummaryHeader& header,
                         const std::vector<TInputSummaryColumn>& columns);

} // namespace tillwise
