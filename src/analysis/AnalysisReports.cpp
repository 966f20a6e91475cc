/*
 * Composes the three analysis reports onto a report printer that has already been started, using
 * small drawing helpers for rules, logos, fonts and footers. The enterprise summary is laid out
 * through SummaryRowY: SummaryTable writes each pair's values and frames at those positions, and
 * SummaryLabels writes the text to their left. RunChanceSentences decides whether a scenario
 * counts as run and turns its gross margin curve into sentences; ChanceSentences and
 * ScenarioChanceLines build on it. Every page ends with Footer, which writes the notice in the
 * current font and then the run stamp in a temporary grey font. PreviewReport starts the printer,
 * runs a composer and either shows its error or finishes the preview.
 */
#include "analysis/AnalysisReports.h"

#include "analysis/EnterpriseSummary.h"
#include "analysis/LogoArt.h"
#include "app/core/Dialogs.h"
#include "app/core/InstalledTables.h"
#include "data/Conversions.h"
#include "data/NumberFormat.h"
#include "data/refdata/EmbeddedTables.h"
#include "engine/PlainChances.h"
#include "engine/RunDriver.h"
#include "report/ReportPrinter.h"

#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace tillwise {

namespace {

// Short aliases for the row pitch and the rule gap. Each rule is drawn g above the y its row's
// text is written at.
constexpr double r = kReportRowPitch;
constexpr double g = kReportRuleGap;
// The footer's right edge and its line, in inches on the landscape page; the run stamp shares this
// line at the left.
constexpr double kFooterX = 10.5;
constexpr double kFooterY = 8.0;
// The scenario print's sentences of chances: first line and line pitch, in inches.
constexpr double kChancesY = 2.98;
constexpr double kChancesPitch = 0.2;
// The comparison print's charts, below the grid.
constexpr double kComparisonChartsY = 4.1;
constexpr double kComparisonChartsHeight = 3.8;
// The comparison print's second page: the certainty equivalents' chart below the preferred plan,
// then the run scenarios' chances in plain words, a line each (two when one is too long), down
// to the last line above the footer.
constexpr double kCertaintyChartHeight = 4.3;
constexpr double kChanceLinesHeadingY = 6.4;
constexpr double kChanceLinesY = 6.65;
constexpr double kChanceLinesPitch = 0.16;
// PrintChanceLines returns once y passes this line, so lines that would fall lower, including
// whole later scenarios, are dropped rather than printed over the footer.
constexpr double kChanceLinesLastY = 7.8;
// Logos are drawn at this resolution, so they print sharp.
constexpr double kLogoDpi = 300;

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

void Rule(TReportPrinter& p, double x1, double x2, double y) {
    p.MoveTo(x1, y);
    p.LineTo(x2, y);
}

void Vertical(TReportPrinter& p, double x, double y1, double y2) {
    p.MoveTo(x, y1);
    p.LineTo(x, y2);
}

// The image is rendered at the printed size times kLogoDpi; a 1.0 by 0.5 inch logo, for example,
// becomes 300 by 150 pixels.
void Logo(TReportPrinter& p, TLogoKind kind, double x, double y, double w, double h) {
    p.PrintGraphic(x, y, w, h, LogoImage(kind, int(w * kLogoDpi), int(h * kLogoDpi)));
}

// Leaves Times New Roman 18 as the font in use, so callers set Arial straight after writing a
// title.
void Title(TReportPrinter& p, double y, const QString& text) {
    p.SetFontInfo({QStringLiteral("Times New Roman"), 18});
    p.WriteLineCenter(y, text);
}

void Arial(TReportPrinter& p, double size) {
    p.SetFontInfo({QStringLiteral("Arial"), size});
}

// The footer in the font in use, then the run stamp small and grey at the page's left.
void Footer(TReportPrinter& p, const TAnalysisReportData& data, const std::vector<int>& scenarios) {
    p.WriteLineRightToX(kFooterX, kFooterY, ReportFooter(data.today));
    WriteRunStamp(p, RunStampText(data.stamps, scenarios, data.referenceEdition));
}

// The enterprise summary's row positions: summary row i (1..27) stands one row pitch below the
// previous one, with a blank row before rows 2, 17 and 22 (the starts of the blocks B, C and the
// results).
double SummaryRowY(double top, int row) {
    // Worked positions: row 1 has no blank, so it sits at top + r; row 2 has one blank, so top +
    // 3r; row 17 has two blanks, so top + 19r, which is top + 3.42 inches.
    const int blanks = (row >= 2) + (row >= 17) + (row >= kFirstResultSummaryRow);
    return top + r * (row + blanks);
}

// The first and last summary rows of each framed block.
struct Block {
    int first, last;
};
// Each block gets a closing rule below its last row and vertical lines at every pair's three
// edges, from its first row to its last.
constexpr Block kMoneyBlocks[] = {{1, 1}, {2, 16}, {17, 21}};

// The labels with their tags and item numbers, from row 1 at `top` + r.
void SummaryLabels(TReportPrinter& p, double top) {
    for (int row = 1; row <= kSummaryRowCount; ++row) {
        const TSummaryRow& s = SummaryRow(row);
        const double y = SummaryRowY(top, row);
        // Rows 1 to 20 are indented to 0.7 inches, later rows to 0.4; the tag and item number sit
        // 0.3 and 0.15 inches left of the label, and each is written only when its string is
        // non-empty.
        const double x = row - 1 < 20 ? 0.7 : 0.4;
        if (*s.tag)
            p.WriteLine(x - 0.3, y, QString::fromLatin1(s.tag));
        if (*s.number)
            p.WriteLine(x - 0.15, y, QString::fromLatin1(s.number));
        p.WriteLine(x, y, QString::fromLatin1(s.label));
    }
}

const SummaryItems& ItemsOf(const TAnalysisReportData& data, int scenario) {
    // at() throws std::out_of_range for a scenario past the end of the summaries.
    return data.summaries->ScenarioSummary.at(std::size_t(scenario));
}

QStringList Wrapped(TReportPrinter& p, const QString& text, double left, double right,
                    int maxLines) {
    QStringList lines;
    p.WrapText(text, lines, left, right);
    // Lines beyond maxLines are dropped from the end, so over-long text is cut off silently rather
    // than overflowing its box.
    while (lines.size() > maxLines)
        lines.removeLast();
    return lines;
}

// Each run scenario's chances on the comparison print, in its colour; nothing when none has run.
void PrintChanceLines(TReportPrinter& p, const std::array<QString, 8>& lines) {
    // When no scenario has a line, even the heading is left out.
    if (std::all_of(lines.begin(), lines.end(), [](const QString& l) { return l.isEmpty(); }))
        return;
    p.SetFontInfo({QStringLiteral("Arial"), 10, true});
    p.WriteLine(0.75, kChanceLinesHeadingY, QStringLiteral("Chances in Plain Words"));
    double y = kChanceLinesY;
    for (int s = 1; s <= 8; ++s) {
        if (lines[std::size_t(s - 1)].isEmpty())
            continue;
        p.SetFontInfo({QStringLiteral("Arial"), 8, false, false, false, ScenarioColor(s)});
        // At most two wrapped lines per scenario, each in the scenario's colour; the last-line
        // check runs before every line, not once per scenario.
        for (const QString& line : Wrapped(p, lines[std::size_t(s - 1)], 0.75, 10.25, 2)) {
            if (y > kChanceLinesLastY)
                return;
            p.WriteLine(0.75, y, line);
            y += kChanceLinesPitch;
        }
    }
}

// The columns of one scenario's values: the left edge of "Total $", the middle, the right edge
// of "$/Acre".
struct Pair {
    double left, middle, right;
};

// Money rows, percentage rows (in `percentFormat`) and their frames for the given pairs; a pair
// whose scenario has no acres (no values) gets its rules only.
void SummaryTable(TReportPrinter& p, double top, const std::vector<Pair>& pairs,
                  const std::vector<const SummaryItems*>& values, const char* percentFormat) {
    // Requires at least one pair, with values holding one entry per pair; the outer rules span
    // from the first pair's left edge to the last pair's right edge.
    const double tableLeft = pairs.front().left, tableRight = pairs.back().right;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!values[i])
            continue;
        for (int row = 1; row <= kSummaryRowCount; ++row) {
            const TSummaryCells cells = SummaryCells(*values[i], row);
            const double y = SummaryRowY(top, row);
            // Percentage rows fill only the right column, in the caller's format; money rows put
            // the total against the middle edge and the per-acre value against the right edge. The
            // trailing blank keeps the figures off the ruled edge.
            if (IsPercentRow(row)) {
                const double item = (*values[i])[std::size_t(SummaryRow(row).item)];
                p.WriteLineRightToX(pairs[i].right, y, Q(FormatFloat(percentFormat, item) + " "));
            } else {
                p.WriteLineRightToX(pairs[i].middle, y, Q(cells.total + " "));
                p.WriteLineRightToX(pairs[i].right, y, Q(cells.perAcre + " "));
            }
        }
    }
    // Rules above the money rows, and the blank rows that close the blocks.
    for (int row = 1; row < 25; ++row)
        Rule(p, tableLeft, tableRight, SummaryRowY(top, row) - g);
    const double moneyEnd = SummaryRowY(top, 24) + r - g;
    Rule(p, tableLeft, tableRight, moneyEnd);
    for (const Block& b : kMoneyBlocks) {
        const double y1 = SummaryRowY(top, b.first) - g;
        const double y2 = SummaryRowY(top, b.last) + r - g;
        Rule(p, tableLeft, tableRight, y2);
        for (const Pair& pair : pairs)
            for (double x : {pair.left, pair.middle, pair.right})
                Vertical(p, x, y1, y2);
    }
    // Percentage rows: short rules over each pair's right half.
    const double resultsTop = SummaryRowY(top, kFirstResultSummaryRow) - g;
    const double percentEnd = SummaryRowY(top, kSummaryRowCount) + r - g;
    for (const Pair& pair : pairs) {
        for (int row = 25; row <= kSummaryRowCount; ++row)
            Rule(p, pair.middle, pair.right, SummaryRowY(top, row) - g);
        Rule(p, pair.middle, pair.right, percentEnd);
        Vertical(p, pair.left, resultsTop, moneyEnd);
        Vertical(p, pair.middle, resultsTop, percentEnd);
        Vertical(p, pair.right, resultsTop, percentEnd);
    }
}

// Index 0 of the stamps is unused, so the scenarios are numbered 1 to 8, as they are everywhere
// else.
std::vector<int> AllScenarios() {
    return {1, 2, 3, 4, 5, 6, 7, 8};
}

} // namespace

QString ReportFooter(const QString& today) {
    return QStringLiteral("Tillwise$ 2020 - crop planning under risk ") + today;
}

QString ReferenceDataEdition() {
    // Prefers the tables noted as in use; otherwise reads the installed tables folder, so the
    // edition is always reported even before any tables are loaded.
    if (const TReferenceTables* noted = TReferenceTables::InUse())
        return QString::fromStdString(noted->Edition(BuiltInTablesEdition()));
    const TReferenceTables onDisk(InstalledTablesFolder(), {});
    return QString::fromStdString(onDisk.Edition(BuiltInTablesEdition()));
}

QString RunStampText(const std::array<TRunStamp, 9>& stamps, const std::vector<int>& scenarios,
                     const QString& referenceEdition) {
    QStringList runs;
    // A scenario that has not run is named only when it is the sole scenario; a multi-scenario
    // stamp skips it. For example, with only scenario 2 run at 10000 iterations and seed 1234, the
    // stamp for all eight reads "Scenario 2: 10,000 iterations, seed 1234; reference data "
    // followed by the edition.
    for (int s : scenarios) {
        const TRunStamp& stamp = stamps.at(std::size_t(s));
        if (stamp.Shown())
            runs << QStringLiteral("Scenario %1: %2 iterations, seed %3")
                        .arg(s)
                        .arg(Q(FormatFloat("#,##0", stamp.iterations)))
                        .arg(stamp.seed);
        else if (scenarios.size() == 1)
            runs << QStringLiteral("Scenario %1: not run").arg(s);
    }
    if (runs.isEmpty())
        runs << QStringLiteral("No scenario run");
    return runs.join(QStringLiteral("; ")) +
           QStringLiteral("; reference data %1").arg(referenceEdition);
}

void WriteRunStamp(TReportPrinter& p, const QString& text) {
    // The font is saved and restored, so text written after the stamp keeps the caller's font.
    const TReportFont inUse = p.Font();
    p.SetFontInfo({QStringLiteral("Arial"), 6, false, false, false, QColor(0x60, 0x60, 0x60)});
    p.WriteLine(0.5, kFooterY, text);
    p.SetFontInfo(inUse);
}

QString PreferredPlanLine(const ScenarioSummaries& summaries, int attitude, double netWorth) {
    // margins holds scenario 1 at index 0, while Risk is indexed by the scenario number itself.
    // kRiskAttitudes.at throws for an attitude out of range.
    std::vector<std::vector<double>> margins;
    for (int s = 1; s <= 8; ++s)
        margins.push_back(summaries.Risk.at(std::size_t(s)).GrossMargins());
    return Q(PreferredPlanText(margins, kRiskAttitudes.at(std::size_t(attitude)), netWorth));
}

QStringList RunChanceSentences(const ScenarioSummaries& summaries, const TChartData& charts,
                               int scenario) {
    // The checks short-circuit in order, so *charts.GM is indexed only once it exists and the
    // index is inside it. A scenario with zero acres or with a curve of kCurvePoints points or
    // fewer counts as not run.
    const bool run = scenario >= 1 && scenario <= 8 &&
                     SummaryAcres(summaries.ScenarioSummary.at(std::size_t(scenario))) != 0 &&
                     charts.GM && scenario < int(charts.GM->size()) &&
                     (*charts.GM)[std::size_t(scenario)].size() > std::size_t(kCurvePoints);
    if (!run)
        return {};
    QStringList sentences;
    for (const std::string& sentence : PlainChances((*charts.GM)[std::size_t(scenario)]))
        sentences << Q(sentence);
    return sentences;
}

QStringList ChanceSentences(const ScenarioSummaries& summaries, const TChartData& charts,
                            int scenario) {
    const QStringList sentences = RunChanceSentences(summaries, charts, scenario);
    // Falls back to the single not-run sentence, so the scenario print always has something to
    // write.
    return sentences.isEmpty() ? QStringList{QString::fromUtf8(kChancesNotRunText)} : sentences;
}

std::array<QString, 8> ScenarioChanceLines(const ScenarioSummaries& summaries,
                                           const TChartData& charts) {
    std::array<QString, 8> lines;
    for (int s = 1; s <= 8; ++s) {
        const QStringList sentences = RunChanceSentences(summaries, charts, s);
        // Each scenario's sentences are joined into one line, which PrintChanceLines wraps to at
        // most two printed lines.
        if (!sentences.isEmpty())
            lines[std::size_t(s - 1)] =
                QStringLiteral("Scenario %1: ").arg(s) + sentences.join(QLatin1Char(' '));
    }
    return lines;
}

void ComposeScenarioPrint(TReportPrinter& p, const TAnalysisReportData& data, int s) {
    p.SetYPosition(0.5);
    Title(p, 1.0, QStringLiteral("Enterprise & Farm Level Summary of Expected Costs and Returns"));
    Arial(p, 12);
    p.WriteLineCenter(
        1.4,
        QStringLiteral("Scenario #%1: %2").arg(s).arg(data.descriptions.at(std::size_t(s - 1))));
    Arial(p, 7);
    // The header row of the single pair sits at 1.86 inches; the summary rows start one pitch
    // below it, through SummaryRowY.
    const double top = 1.86;
    p.WriteLineRightToX(3.0, top, QStringLiteral("Total $ "));
    p.WriteLineRightToX(3.5, top, QStringLiteral("$ / Acre "));
    Rule(p, 2.5, 3.5, top - g);
    for (double x : {2.5, 3.0, 3.5})
        Vertical(p, x, top - g, top + r - g);
    const SummaryItems& items = ItemsOf(data, s);
    // A scenario with zero acres is passed as null, so its table gets its rules and frames but no
    // figures.
    SummaryTable(p, top, {{2.5, 3.0, 3.5}}, {SummaryAcres(items) != 0 ? &items : nullptr},
                 "#,##0.0%");
    SummaryLabels(p, top);

    TSimChart chart(data.charts);
    chart.prn = &p;
    chart.ScenarioNo = s;
    chart.PrintChart(4.0, 3.5, 6.0, 4.0, 1);
    // The chances in plain words, between the logos and the chart.
    Arial(p, 9);
    const QStringList chances = ChanceSentences(*data.summaries, data.charts, s);
    for (int i = 0; i < chances.size(); ++i)
        p.WriteLine(4.0, kChancesY + i * kChancesPitch, chances[i]);
    Arial(p, 7);

    Logo(p, TLogoKind::Field, 4.5, 2.1, 3.0, 0.75);
    Logo(p, TLogoKind::Margin, 7.8, 2.1, 1.4, 0.75);
    Logo(p, TLogoKind::Name, 9.5, 0.5, 1.0, 0.5);
    Footer(p, data, {s});
    // The driver page is printed only when drivers are set; otherwise the print stays one page.
    if (!data.drivers)
        return;
    p.NewPage();
    p.SetYPosition(0.5);
    Title(p, 1.0, QStringLiteral("What Drives the Risk of Scenario #%1").arg(s));
    PrintDriverChart(p, 0.75, 1.6, 9.5, 6.1, *data.drivers);
    Logo(p, TLogoKind::Name, 9.5, 0.5, 1.0, 0.5);
    Arial(p, 7);
    Footer(p, data, {s});
}

void ComposeSummaryReport(TReportPrinter& p, const TAnalysisReportData& data) {
    p.SetYPosition(0.5);
    Title(p, 1.0, QStringLiteral("Enterprise & Farm Level Summary of Expected Costs and Returns"));
    Arial(p, 7);
    // The descriptions band starts at 1.5 inches, the captions sit at 2.04 and the header row at
    // 2.22; the summary rows follow below it.
    const double band = 1.5, captions = 2.04, top = 2.22;
    Rule(p, 2.5, 10.5, band - g);
    for (int s = 1; s <= 8; ++s) {
        // Each description wraps to one inch and at most three lines, starting at s + 1.55;
        // scenario 1 thus starts at 2.55, inside its column from 2.5 to 3.5.
        const QStringList lines = Wrapped(p, data.descriptions.at(std::size_t(s - 1)), 1.0, 2.0, 3);
        for (int j = 0; j < lines.size(); ++j)
            p.WriteLine(s + 1.55, band + j * r, lines[j]);
    }
    Rule(p, 2.5, 10.5, captions - g);
    for (int s = 1; s <= 8; ++s)
        p.WriteLineCenterToX(s + 2.0, captions, QStringLiteral("Scenario # %1").arg(s));
    Rule(p, 2.5, 10.5, top - g);
    for (int s = 1; s <= 8; ++s) {
        p.WriteLineRightToX(s + 2.0, top, QStringLiteral("Total $ "));
        p.WriteLineRightToX(s + 2.5, top, QStringLiteral("$ / Acre "));
        Vertical(p, s + 2.0, top - g, top + r - g);
    }
    // Nine vertical lines at 2.5, 3.5 and so on up to 10.5 bound the eight scenario columns
    // through the band, the captions and the header.
    for (double x = 2.5; x <= 10.5; x += 1.0)
        Vertical(p, x, band - g, top + r - g);

    std::vector<Pair> pairs;
    std::vector<const SummaryItems*> values;
    for (int s = 1; s <= 8; ++s) {
        // Scenario s gets the inch from s + 1.5 to s + 2.5; scenario 1 spans 2.5 to 3.5 and
        // scenario 8 spans 9.5 to 10.5.
        pairs.push_back({s + 1.5, s + 2.0, s + 2.5});
        const SummaryItems& items = ItemsOf(data, s);
        values.push_back(SummaryAcres(items) != 0 ? &items : nullptr);
    }
    // Side by side there is room for whole percentages only.
    SummaryTable(p, top, pairs, values, "#,###%");
    SummaryLabels(p, top);
    Logo(p, TLogoKind::Name, 9.5, 0.5, 1.0, 0.3);
    Arial(p, 7);
    Footer(p, data, AllScenarios());
}

bool ComposeComparisonPrint(TReportPrinter& p, const TAnalysisReportData& data,
                            std::string* error) {
    const TComparisonGrid& grid = *data.grid;
    // The rebuilt labels of the chance rows need the targets as numbers.
    std::array<double, 3> targets{};
    // All three targets are read before anything is drawn, so a target that is not a number
    // abandons the report with an empty page.
    for (int i = 0; i < 3; ++i) {
        const std::string& text = grid.Cell(0, TComparisonGrid::kFirstTargetRow + i);
        const NumberReading reading = ReadNumber(text);
        if (reading.kind != NumberReading::Kind::Number) {
            if (error)
                *error = TComparisonGrid::ConversionMessage(text);
            return false;
        }
        targets[std::size_t(i)] = reading.value;
    }
    p.SetYPosition(0.5);
    Title(p, 0.7, QStringLiteral("Scenario Analysis - Contribution and Gross Margins"));
    Arial(p, 7);
    // Column 0 holds the labels, from 0.25 to 2.2; scenario column i spans 2.2 + (i - 1)w to 2.2 +
    // iw, so with w = 15/14 the table ends near 10.77 inches.
    const double w = 15.0 / 14.0;
    auto left = [&](int i) { return i == 0 ? 0.25 : 2.2 + (i - 1) * w; };
    auto right = [&](int i) { return i == 0 ? 2.2 : 2.2 + i * w; };
    const double tableRight = right(8);
    const double captions = 1.2, descriptions = 1.38, first = 2.28;
    Rule(p, 0.25, tableRight, captions - g);
    for (int i = 1; i <= 8; ++i)
        p.WriteLineCenterToX(left(i) + 0.375, captions, QStringLiteral("Scenario # %1").arg(i));
    Rule(p, 0.25, tableRight, descriptions - g);
    for (int i = 1; i <= 8; ++i) {
        const QStringList lines =
            Wrapped(p, data.shownDescriptions.at(std::size_t(i - 1)), 0, 1.0, 5);
        for (int j = 0; j < lines.size(); ++j)
            p.WriteLine(left(i) + 0.05, descriptions + j * r, lines[j]);
    }
    // Grid rows 3 to 12 are printed as ten table rows, with row 3 at first. The breakeven and
    // chance rows are tested before the target rows, so their fixed labels win; target labels take
    // targets[row - 10].
    for (int row = 3; row <= 12; ++row) {
        const double y = first + (row - 3) * r;
        Rule(p, 0.25, tableRight, y - g);
        QString label = Q(grid.Cell(0, row));
        if (row == TComparisonGrid::kBreakevenRow)
            label = QStringLiteral("The chance of Gross Margin below $0 is:");
        else if (row == TComparisonGrid::kChanceRow)
            label = QStringLiteral("There is a ") + Q(FormatFloat(" 0.00%", targets[2])) +
                    QStringLiteral(" chance of a GM below: ");
        else if (row >= TComparisonGrid::kFirstTargetRow)
            label = QStringLiteral("The chance of GM below ") +
                    Q(FormatFloat(" $#,##0", targets[std::size_t(row - 10)])) +
                    QStringLiteral(" is:");
        p.WriteLine(0.3, y, label);
        for (int i = 1; i <= 8; ++i)
            p.WriteLineRightToX(right(i) - 0.05, y, Q(grid.Cell(i, row)));
    }
    // closing is the bottom of the tenth row; vertical lines from the captions down to it bound
    // the label column and the eight scenario columns.
    const double closing = first + 10 * r - g;
    Rule(p, 0.25, tableRight, closing);
    for (int i = 0; i <= 8; ++i)
        Vertical(p, left(i), captions - g, closing);
    Vertical(p, tableRight, captions - g, closing);
    Arial(p, 7);

    // The two comparison charts come last, so the footer keeps the font the curves chart leaves.
    TSimChart chart(data.charts);
    chart.prn = &p;
    chart.ScenarioNo = 1;
    // The first chart takes chartSizeRatio of 10.3 inches and the second takes the rest after a
    // 0.5 inch gap; at 0.45 these are 4.635 and 5.665 inches.
    const double W = 10.3 * data.chartSizeRatio;
    chart.PrintChart(0.25, kComparisonChartsY, W, kComparisonChartsHeight, 3);
    chart.PrintChart(W + 0.5, kComparisonChartsY, 10.3 - W, kComparisonChartsHeight, 2);
    Logo(p, TLogoKind::Name, 9.7, 0.5, 1.0, 0.3);
    Footer(p, data, AllScenarios());

    // A page of its own for the plans' certainty equivalents, so the first page keeps the
    // comparison's layout.
    p.NewPage();
    p.SetYPosition(0.5);
    Title(p, 1.0, QStringLiteral("Certainty Equivalents of the Scenarios' Gross Margins"));
    Arial(p, 10);
    p.WriteLine(0.75, 1.45,
                PreferredPlanLine(*data.summaries, data.attitude, data.netWorth) +
                    QStringLiteral(" Net worth ") + FormatDollars(data.netWorth) +
                    QStringLiteral("."));
    PrintCertaintyChart(p, 0.75, 1.9, 9.5, kCertaintyChartHeight, data.certainty);
    PrintChanceLines(p, ScenarioChanceLines(*data.summaries, data.charts));
    Logo(p, TLogoKind::Name, 9.7, 0.5, 1.0, 0.3);
    Arial(p, 7);
    Footer(p, data, AllScenarios());
    return true;
}

void PreviewReport(IDialogs& dialogs, QWidget* owner, const QString& title,
                   const ReportComposer& compose, const ReportPresenter& presenter) {
    TReportPrinter printer(&dialogs, owner);
    printer.PageOrientation = TPageOrientation::Landscape;
    printer.ActualPreview = true;
    printer.ShowDialog = true;
    printer.UseProgress = true;
    printer.ShowCancel = true;
    printer.DocumentTitle = title;
    if (presenter)
        printer.PreviewPresenter = presenter;
    // When Start fails, nothing is composed.
    if (!printer.Start())
        return;
    std::string error;
    // A composer that fails has its message shown as an error, and the printer is neither advanced
    // nor quit.
    if (!compose(printer, &error)) {
        dialogs.Message(MessageKind::Error, "Error", error);
        return;
    }
    printer.IncBar();
    printer.Quit();
}

} // namespace tillwise
