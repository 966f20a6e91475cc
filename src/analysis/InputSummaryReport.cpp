/*
 * Builds and prints the "Summary of Input Data" report. InputSummaryColumn turns one field record
 * into the texts of rows 1..48, looking names up in the crop, land-use and coverage lists, and
 * InputSummaryLabel gives each row's label. ComposeInputSummary places the columns eight to a
 * page, calling BeginPage for each page's frame, headings, labels and run stamp before it writes
 * the columns. All positions are in inches: RowY gives a row's y and ColumnRight a column's right
 * edge. Rows 2 and 3 are filled only while composing, because the description is wrapped by the
 * printer.
 */
#include "analysis/InputSummaryReport.h"

#include "analysis/AnalysisReports.h"
#include "analysis/LogoArt.h"
#include "data/NumberFormat.h"
#include "data/RiskTables.h"
#include "data/Table.h"
#include "report/ReportPrinter.h"

#include <QStringList>

namespace tillwise {

namespace {

// The label column ends at kLabelRight and the eight field columns follow it, each kColumnWidth
// wide.
constexpr double kLabelRight = 2.08;
constexpr double kColumnWidth = 1.0625;
constexpr double kLeft = 0.45;
constexpr double kRight = 10.58;
constexpr int kFirstResultRow = 45;
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Row 1 lies at 1.288 inches and row 49 at 7.912 inches, which is just below the last row, 48.
double RowY(int row) {
    return 1.15 + 0.138 * row;
}

// Column k runs 0..7: k = 0 ends at 3.1425 inches and k = 7 at 10.58, exactly kRight, so the last
// column closes the box.
double ColumnRight(int k) {
    return kLabelRight + kColumnWidth * (k + 1);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// A null field reads as 0, so it prints as a formatted zero rather than being left out.
double Number(const TTable& t, const char* field) {
    return t.IsNull(field) ? 0.0 : t.AsFloat(field);
}

QString Format(const char* pattern, double value) {
    return Q(FormatFloat(pattern, value));
}

// Locate moves the list's cursor; a code that is not found gives an empty text.
QString LookupText(TTable& list, std::int32_t code, const char* field) {
    if (!list.Locate("Code", TValue(code)))
        return {};
    return Q(list.AsString(field));
}

} // namespace

QString InputSummaryLabel(int row) {
    // Rows whose labels are the input rows' own, as (first report row, first input label).
    struct Run {
        int first, last, label;
    };
    // The runs map report rows onto consecutive label indices 3..39: rows 8..10 get 3..5, rows
    // 21..35 get 13..27 and rows 37..48 get 28..39. For example, row 40 reads index 28 + 40 - 37 =
    // 31.
    static constexpr Run kRuns[] = {
        {8, 10, 3}, {12, 14, 6}, {16, 19, 9}, {21, 35, 13}, {37, 48, 28}};
    for (const Run& run : kRuns)
        if (row >= run.first && row <= run.last)
            return Q(std::string(kInputRowLabels[std::size_t(run.label + row - run.first)]));
    // Rows outside the runs are headings with their own text; row 3, the description's second
    // line, gets none.
    switch (row) {
    case 1:
        return QStringLiteral("Field No.");
    case 2:
        return QStringLiteral("Field Description");
    case 4:
        return QStringLiteral("Acres");
    case 5:
        return QStringLiteral("Crops");
    case 6:
        return QStringLiteral("Stubble, Fallow or Irrigated");
    case 7:
        return QStringLiteral("Unit");
    case 11:
        return QStringLiteral("Expected Yield/Acre");
    case 15:
        return QStringLiteral("Expected Price");
    case 20:
        return QStringLiteral("Variable Cost");
    case 36:
        return QStringLiteral("Cash Overheads");
    default:
        return {};
    }
}

TInputSummaryColumn InputSummaryColumn(const TTable& t, int position, TInputSummaryLists lists) {
    TInputSummaryColumn c;
    auto& cell = c.cells;
    // A null crop is looked up as code 0 and is never malt barley.
    const std::int32_t crop = t.IsNull("Crop") ? 0 : t.AsInteger("Crop");
    c.maltBarley = crop == kMaltBarleyCrop;
    c.description = t.IsNull("Description") ? QString() : Q(t.AsString("Description"));
    cell[1] = QStringLiteral("Field #%1").arg(position);
    cell[4] = Format("#,###", Number(t, "Acres"));
    cell[5] = LookupText(lists.crops, crop, "CropName");
    if (c.maltBarley)
        cell[5] +=
            QStringLiteral(" (") + Format("0", Number(t, "MaltBarley")) + QStringLiteral("%)");
    cell[6] = LookupText(lists.landUses, t.IsNull("SFI") ? 0 : t.AsInteger("SFI"), "Description");
    cell[7] = t.IsNull("Unit") ? QString() : Q(t.AsString("Unit"));
    // The three yields are in the order low, high, most, and row 11 is their plain mean: 30, 50
    // and 40 give "40.0".
    const double yields[] = {Number(t, "YieldLow"), Number(t, "YieldHigh"), Number(t, "YieldMost")};
    for (int i = 0; i < 3; ++i)
        cell[std::size_t(8 + i)] = Format("#,##0.0", yields[i]);
    cell[11] = Format("#,##0.0", (yields[0] + yields[1] + yields[2]) / 3);
    // The same rows 12..15 are written either into the main cells or into feedPrices, so malt
    // barley's second set of prices sits in the matching rows of the other array.
    auto prices = [&](const char* low, const char* high, const char* most,
                      std::array<QString, kInputSummaryRows + 1>& out) {
        const double p[] = {Number(t, low), Number(t, high), Number(t, most)};
        for (int i = 0; i < 3; ++i)
            out[std::size_t(12 + i)] = Format("#,##0.00", p[i]);
        out[15] = Format("#,##0.00", (p[0] + p[1] + p[2]) / 3);
    };
    prices("PriceLow", "PriceHigh", "PriceMost", cell);
    if (c.maltBarley)
        prices("PriceLow2", "PriceHigh2", "PriceMost2", c.feedPrices);
    // A null Insurance flag counts as uninsured, and then rows 18 and 19 stay empty.
    const bool insured = !t.IsNull("Insurance") && t.AsBoolean("Insurance");
    cell[16] = insured ? QStringLiteral("Yes") : QStringLiteral("No");
    cell[17] =
        !t.IsNull("SPE") && t.AsBoolean("SPE") ? QStringLiteral("Yes") : QStringLiteral("No");
    if (insured) {
        cell[18] =
            LookupText(lists.coverageLevels,
                       t.IsNull("CoverageLevel") ? 0 : t.AsInteger("CoverageLevel"), "Description");
        cell[19] = Format("0.00", Number(t, "CoverageAdjustment"));
    }
    // Rows 21..34 take B1..B14 and row 35 takes their field B; rows 37..43 take C1..C7 and row 44
    // takes C. The heading rows 20 and 36 stay empty.
    for (int k = 1; k <= 14; ++k)
        cell[std::size_t(20 + k)] = Format("0.00", Number(t, ("B" + std::to_string(k)).c_str()));
    cell[35] = Format("0.00", Number(t, "B"));
    for (int k = 1; k <= 7; ++k)
        cell[std::size_t(36 + k)] = Format("0.00;; ", Number(t, ("C" + std::to_string(k)).c_str()));
    cell[44] = Format("0.00;; ", Number(t, "C"));
    // Rows 45..48 form the shaded result band that starts at kFirstResultRow.
    const char* results[] = {"CM", "CMSD", "GM", "GMSD"};
    for (int i = 0; i < 4; ++i)
        cell[std::size_t(45 + i)] = Format("0.00;; ", Number(t, results[i]));
    return c;
}

namespace {

void Rule(TReportPrinter& p, double x1, double x2, double y) {
    p.MoveTo(x1, y);
    p.LineTo(x2, y);
}

// Everything that is the same on every page is drawn here: the titles, the location line, the
// frame, the block rules, the logo, the date, the run stamp and the labels.
void BeginPage(TReportPrinter& p, const TInputSummaryHeader& h) {
    p.SetBrushColor(Qt::white);
    p.SetFontInfo({QStringLiteral("Times New Roman"), 20});
    p.WriteLineCenter(0.65, QStringLiteral("Summary of Input Data"));
    p.SetFontInfo({QStringLiteral("Arial"), 12});
    p.WriteLineCenter(1.0, QStringLiteral("Scenario # %1: %2").arg(h.scenario).arg(h.description));
    p.SetFontSize(10);
    p.WriteLine(0.5, 1.1, QStringLiteral("Township: ") + h.township);
    p.WriteLine(1.5, 1.1, QStringLiteral("Range: ") + h.range);
    p.WriteLine(2.3, 1.1, QStringLiteral("Meridian: ") + h.meridian);
    p.WriteLineRightToX(10.5, 1.1, QStringLiteral("Soil Type: ") + h.soilType);
    p.SetFontSize(7);
    // Lines are drawn 0.02 inch above a row's y, so the box runs from just above row 1 to just
    // above row 49, which is below row 48.
    const double top = RowY(1) - 0.02, bottom = RowY(49) - 0.02;
    p.DrawBox(kLeft, top, kRight, bottom, 2);
    // The shading starts above row 45 and runs to the box's bottom, behind the results.
    p.DrawBoxShade(kLeft, RowY(kFirstResultRow) - 0.02, kRight, bottom, 2, kSilver);
    // These rules open the blocks that start at rows 5, 8, 12, 16, 20 and 36.
    for (int row : {5, 8, 12, 16, 20, 36})
        Rule(p, kLeft, kRight, RowY(row) - 0.02);
    p.PrintGraphic(9.5, 0.5, 1.0, 0.3, LogoImage(TLogoKind::Name, 300, 90));
    p.WriteLineRightToX(10.5, 8.0, QStringLiteral("Tillwise$ 2020 ") + h.today);
    // The stamp array is indexed by scenario number, and only this scenario's slot is filled; .at
    // throws for a scenario above 8.
    std::array<TRunStamp, 9> stamps{};
    stamps.at(std::size_t(h.scenario)) = h.stamp;
    WriteRunStamp(p, RunStampText(stamps, {h.scenario}, h.referenceEdition));
    for (int row = 1; row <= kInputSummaryRows; ++row) {
        // Result rows write on a silver brush so each text's background matches the shaded band.
        p.SetBrushColor(row >= kFirstResultRow ? kSilver : QColor(Qt::white));
        const QString label = InputSummaryLabel(row);
        if (!label.isEmpty())
            p.WriteLineRightToX(kLabelRight, RowY(row), label + QLatin1Char(' '));
    }
    p.MoveTo(kLabelRight, top);
    p.LineTo(kLabelRight, bottom);
}

} // namespace

// With no columns the loop never runs, so no page is begun and nothing is drawn.
void ComposeInputSummary(TReportPrinter& p, const TInputSummaryHeader& header,
                         const std::vector<TInputSummaryColumn>& columns) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The columns fill page positions 0..7 in turn: column 9 (i = 8) starts a new page at
        // position 0, and column 10 goes to position 1.
        const int k = int(i % kInputSummaryFieldsPerPage);
        if (k == 0) {
            if (i > 0)
                p.NewPage();
            BeginPage(p, header);
        }
        const TInputSummaryColumn& c = columns[i];
        const double right = ColumnRight(k);
        // The copy lets rows 2 and 3 take the wrapped description without changing the caller's
        // column.
        std::array<QString, kInputSummaryRows + 1> cells = c.cells;
        QStringList lines;
        // QStringList::value gives an empty string when the description wraps into fewer than two
        // lines; lines after the second are not printed.
        p.WrapText(c.description, lines, 0, 1.0);
        cells[2] = lines.value(0);
        cells[3] = lines.value(1);
        for (int row = 1; row <= kInputSummaryRows; ++row) {
            p.SetBrushColor(row >= kFirstResultRow ? kSilver : QColor(Qt::white));
            const QString& text = cells[std::size_t(row)];
            // For malt barley the price rows are written even when empty: the malt price ends 0.5
            // inch left of the column's edge, and the feed price ends at the edge.
            const bool twoPrices = c.maltBarley && row >= 12 && row <= 15;
            if (twoPrices) {
                p.WriteLineRightToX(right - 0.5, RowY(row), text + QLatin1Char(' '));
                p.WriteLineRightToX(right, RowY(row),
                                    c.feedPrices[std::size_t(row)] + QLatin1Char(' '));
            } else if (!text.isEmpty()) {
                p.WriteLineRightToX(right, RowY(row), text + QLatin1Char(' '));
            }
        }
        // The column's right rule spans the same height as the frame.
        p.MoveTo(right, RowY(1) - 0.02);
        p.LineTo(right, RowY(49) - 0.02);
    }
}

} // namespace tillwise
