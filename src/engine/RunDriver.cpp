#include "engine/RunDriver.h"

#include "data/Conversions.h"
#include "data/DmRisk.h"
#include "data/NumberFormat.h"
#include "data/RiskTables.h"
#include "data/Table.h"
#include "engine/Breakeven.h"
#include "engine/Correlations.h"
#include "engine/InsurancePayout.h"
#include "engine/RiskSimulation.h"
#include "engine/Statistics.h"
#include "engine/WorkPool.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace tillwise {

namespace {

constexpr int kOutputRows = 5; // revenue, insurance payouts, CM, share rent, GM
constexpr int kRevenueRow = 1, kPayoutRow = 2, kCMRow = 3, kShareRow = 4, kGMRow = 5;

std::optional<double> OptionalFloat(const TTable& record, std::string_view name) {
    if (record.IsNull(name))
        return std::nullopt;
    return record.AsFloat(name);
}

// ---------------------------------------------------------------------------------- checks

const char* BlankLabel(const RunField& f) {
    // Each blank input replaces the label of the one before, so the last blank is named.
    const char* label = nullptr;
    if (!f.Acres)
        label = "Acres ";
    if (!f.YieldLow)
        label = "Worst Possible Yield";
    if (!f.YieldHigh)
        label = "Best Possible Yield";
    if (!f.YieldMost)
        label = "Most Likely Yield";
    if (!f.PriceLow)
        label = "Worst Possible Price";
    if (!f.PriceHigh)
        label = "Best Possible Price";
    if (!f.PriceMost)
        label = "Most Likely Price";
    if (f.IsMaltBarley()) {
        if (!f.PriceLow2)
            label = "Worst Possible Price";
        if (!f.PriceHigh2)
            label = "Best Possible Price";
        if (!f.PriceMost2)
            label = "Most Likely Price";
        if (!f.MaltBarley)
            label = "Malt Barley Percentage";
    }
    return label;
}

// Only called when nothing is blank.
const char* OrderMessage(const RunField& f) {
    const char* message = nullptr;
    if (*f.YieldLow > *f.YieldMost)
        message = "Worst Possible Yield is greater than Most Likely Yield.";
    if (*f.YieldHigh < *f.YieldMost)
        message = "Best Possible Yield is less than Most Likely Yield.";
    if (*f.PriceLow > *f.PriceMost)
        message = "Worst Possible Price is greater than Most Likely Price.";
    if (*f.PriceHigh < *f.PriceMost)
        message = "Best Possible Price is less than Most Likely Price.";
    if (f.IsMaltBarley()) {
        if (*f.PriceLow2 > *f.PriceMost2)
            message = "Worst Possible Price is greater than Most Likely Price.";
        if (*f.PriceHigh2 < *f.PriceMost2)
            message = "Best Possible Price is less than Most Likely Price.";
        // Written so that a percentage that is no number fails too: it would order no malt
        // step and leave every sample of the run unset.
        if (!(*f.MaltBarley >= 0 && *f.MaltBarley <= 100))
            message = "Malt Barley Percentage must be between 0 and 100";
    }
    return message;
}

// A number a run reads may be at most this large in size: 32 fields of acres x yield x price
// each this large still give finite farm totals.
constexpr double kLargestInput = 1e9;

// A damaged file can bring values that are no number, infinite or absurdly large: comparisons
// with the first two are all false, so they would pass the order check, and any of them spoils
// the farm totals. Every number the run reads is checked, named by its row label; the last
// failing one is named, as with the other checks. Empty when every number is usable.
std::string UnusableNumberMessage(const RunField& f) {
    std::vector<std::pair<std::optional<double>, std::string_view>> numbers = {
        {f.Acres, "Acres"},
        {f.YieldLow, "Worst Possible Yield"},
        {f.YieldHigh, "Best Possible Yield"},
        {f.YieldMost, "Most Likely Yield"},
        {f.PriceLow, "Worst Possible Price"},
        {f.PriceHigh, "Best Possible Price"},
        {f.PriceMost, "Most Likely Price"}};
    if (f.IsMaltBarley()) {
        numbers.push_back({f.PriceLow2, "Worst Possible Price"});
        numbers.push_back({f.PriceHigh2, "Best Possible Price"});
        numbers.push_back({f.PriceMost2, "Most Likely Price"});
    }
    // The row labels of the cost and insurance inputs, in their row order.
    constexpr int kBaseCoverageRow = 12, kFirstCostRow = 13;
    numbers.push_back({f.CoverageAdjustment, kInputRowLabels[kBaseCoverageRow]});
    const std::optional<double> costs[] = {f.Bk[0],  f.Bk[1],  f.Bk[2], f.Bk[3], f.Bk[4],  f.Bk[5],
                                           f.Bk[6],  f.Bk[7],  f.Bk[8], f.Bk[9], f.Bk[10], f.Bk[11],
                                           f.Bk[12], f.Bk[13], f.B,     f.C1,    f.C2,     f.C3,
                                           f.C4,     f.C5,     f.C6,    f.C7,    f.C};
    for (std::size_t k = 0; k < std::size(costs); ++k)
        numbers.push_back({costs[k], kInputRowLabels[kFirstCostRow + k]});

    std::string message;
    for (const auto& [value, label] : numbers) {
        if (!value)
            continue;
        // A label read on its own: "or Share Crop - Land Owner %" continues the row above it.
        std::string name(label);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name.starts_with("or "))
            name.erase(0, 3);
        if (!std::isfinite(*value))
            message = name + " is not a number.";
        else if (std::fabs(*value) > kLargestInput)
            message = name + " must lie between -1,000,000,000 and 1,000,000,000.";
    }
    return message;
}

// ---------------------------------------------------------------------------------- sampling

std::vector<CorrelationField> CorrelationFields(const std::vector<RunField>& fields) {
    std::vector<CorrelationField> result;
    result.reserve(fields.size());
    for (const RunField& f : fields)
        result.push_back({f.Crop, f.SFI == kIrrigatedLandUse});
    return result;
}

// Yield triangle p and price triangle h + p of every field. With a malt step's upper percentage,
// a malt barley field whose malt percentage is below it takes its feed barley prices.
void SetTriangles(TRiskSimulation& engine, const std::vector<RunField>& fields,
                  std::optional<double> maltStepUpper = std::nullopt) {
    const int h = static_cast<int>(fields.size());
    for (int p = 1; p <= h; ++p) {
        const RunField& f = fields[static_cast<std::size_t>(p - 1)];
        engine.getTriangle(p - 1).SetValue(*f.YieldLow, *f.YieldMost, *f.YieldHigh);
        const bool feedPrices = maltStepUpper && f.IsMaltBarley() && *f.MaltBarley < *maltStepUpper;
        if (feedPrices)
            engine.getTriangle(h + p - 1).SetValue(*f.PriceLow2, *f.PriceMost2, *f.PriceHigh2);
        else
            engine.getTriangle(h + p - 1).SetValue(*f.PriceLow, *f.PriceMost, *f.PriceHigh);
    }
}

struct MaltStepContext {
    TRiskSimulation& main; // its XR0 holds the run's repaired targets
    TRiskSimulation& malt;
    const std::vector<RunField>& fields;
};

// Re-samples the iterations of the malt step (b, c]: a malt barley field is priced at malt
// prices when its malt percentage is at least c, at feed prices otherwise.
void RunMaltStep(const MaltStepContext& run, double c, double b) {
    if (!(c > b))
        return;
    const int N = run.main.N();
    const int lo = static_cast<int>(std::trunc(b * N / 100.0));
    const int hi = static_cast<int>(std::trunc(c * N / 100.0));
    const int e = hi - lo;
    // Two percentages closer than one iteration make a step without iterations: nothing to do,
    // and the steps still cover every iteration once.
    if (e <= 0)
        return;
    // A step of one iteration samples two and keeps the first (both follow the same
    // distributions): the input statistics, which a pass once always ended with, need two, and
    // the step keeps drawing the random numbers it always drew, so a seeded run's results stay.
    const int sampled = std::max(e, 2);
    const int h = static_cast<int>(run.fields.size());
    // The step samples straight into its iterations of the main engine's rows; a step of one
    // iteration, whose second sample has no place there, samples into the malt engine's own
    // rows and its first sample is copied over.
    const bool inPlace = sampled == e;
    if (inPlace)
        run.malt.SetupInto(2 * h, e, kOutputRows, run.main.X, lo);
    else
        run.malt.Setup(2 * h, sampled, kOutputRows);
    run.malt.SamplingMethod = run.main.SamplingMethod;
    // Nothing reads a malt step's input statistics (its samples are the main engine's rows).
    run.malt.InputStatistics = false;
    SetTriangles(run.malt, run.fields, c);
    // The same crops, land use and risk area as the main engine's: its repaired targets are the
    // step's targets, so each step samples the same correlations without a repair of its own.
    for (int i = 1; i <= 2 * h; ++i)
        std::copy(run.main.XR0[i] + 1, run.main.XR0[i] + 1 + 2 * h, run.malt.XR0[i] + 1);
    run.malt.CalcInput();
    if (!inPlace)
        for (int i = 1; i <= 2 * h; ++i)
            std::copy(run.malt.X[i] + 1, run.malt.X[i] + 1 + e, run.main.X[i] + lo + 1);
}

// Credits the four phases of a sampling pass (drawing, correlating and transforming, the two
// passes of the input statistics) as done, so the phase marks of the run stay where progress
// learning expects them.
void SkipSamplingPhases(TRiskSimulation& engine) {
    for (int phase = 0; phase < 4; ++phase)
        engine.SkipPhase();
}

// ---------------------------------------------------------------------------------- margins

// What the margin loop needs of a field, read once before the loop.
struct FieldPlan {
    double acres = 0;
    double B = 0, C = 0, B14 = 0;
    bool shareRent = false; // C1 empty and C2 filled
    double C2 = 0, C3 = 0, C4 = 0, C5 = 0, B4 = 0, seedFertChem = 0;
    bool insured = false; // insurance taken and the crop has insurance prices
    InsuranceTerms terms;
    int cropAverages = -1; // index of the crop's farm averages when insured
};

// Each insured crop's acre-weighted average yield and price in every iteration: crop k's in rows
// 2k and 2k + 1 of one array, so that a run's averages take one block of memory.
struct CropAverages {
    std::vector<int> crops;
    TMatrix rows; // [0..2 crops - 1][0..N]
    const double* Yield(int k) const { return rows[2 * k]; }
    const double* Price(int k) const { return rows[2 * k + 1]; }
};

std::vector<FieldPlan> PlanFields(const std::vector<RunField>& fields, TTable& cdsCIPrice,
                                  CropAverages& averages) {
    const int springField = cdsCIPrice.FieldIndex("SpringPrice");
    const int floorField = cdsCIPrice.FieldIndex("FloorPrice");
    std::vector<FieldPlan> plans;
    plans.reserve(fields.size());
    for (const RunField& f : fields) {
        FieldPlan plan;
        plan.acres = *f.Acres;
        plan.B = f.B;
        plan.C = f.C;
        plan.B14 = f.BItem(14);
        plan.shareRent = !f.C1 && f.C2;
        plan.C2 = f.C2.value_or(0.0);
        plan.C3 = f.C3;
        plan.C4 = f.C4;
        plan.C5 = f.C5;
        plan.B4 = f.BItem(4);
        plan.seedFertChem = f.BItem(1) + f.BItem(2) + f.BItem(3);
        // A crop without insurance prices pays nothing.
        if (f.Insurance && cdsCIPrice.FindKey(f.Crop)) {
            const int row = cdsCIPrice.Row();
            plan.insured = true;
            plan.terms.springPrice = cdsCIPrice.FloatAt(row, springField);
            plan.terms.floorPrice = cdsCIPrice.FloatAt(row, floorField); // empty reads as 0
            plan.terms.insuredYield = f.CoverageAdjustment * CoverageFraction(f.CoverageLevel);
            plan.terms.priceEndorsement = f.SPE;
            std::vector<int>& crops = averages.crops;
            auto it = std::find(crops.begin(), crops.end(), f.Crop);
            if (it == crops.end()) {
                crops.push_back(f.Crop);
                it = crops.end() - 1;
            }
            plan.cropAverages = static_cast<int>(it - crops.begin());
        }
        plans.push_back(plan);
    }
    return plans;
}

// Once per iteration and crop, so the margin loop stays linear in the number of fields.
void ComputeCropAverages(const TRiskSimulation& engine, const std::vector<RunField>& fields,
                         CropAverages& averages) {
    const int h = static_cast<int>(fields.size());
    const int N = engine.N();
    const int crops = static_cast<int>(averages.crops.size());
    averages.rows.ResizeForOverwrite(2 * crops, N + 1);
    // Each crop's averages on their own: crops share nothing but what they read.
    engine.WorkPool().ForEach(crops, [&](int k) {
        const int code = averages.crops[static_cast<std::size_t>(k)];
        double* yieldAverage = averages.rows[2 * k];
        double* priceAverage = averages.rows[2 * k + 1];
        std::fill(yieldAverage, yieldAverage + N + 1, 0.0);
        std::fill(priceAverage, priceAverage + N + 1, 0.0);
        double area = 0.0;
        for (const RunField& f : fields)
            if (f.Crop == code)
                area += *f.Acres;
        if (!(area > 0.0))
            return; // no positive area: both averages 0
        for (int q = 1; q <= h; ++q) {
            const RunField& f = fields[static_cast<std::size_t>(q - 1)];
            if (f.Crop != code)
                continue;
            const double acres = *f.Acres;
            const double* yield = engine.X[q];
            const double* price = engine.X[h + q];
            for (int j = 1; j <= N; ++j) {
                yieldAverage[j] += acres * yield[j];
                priceAverage[j] += acres * price[j];
            }
        }
        for (int j = 1; j <= N; ++j) {
            yieldAverage[j] /= area;
            priceAverage[j] /= area;
        }
    });
}

// One field's margins in iterations first..last, added to the farm totals. Fields are taken one
// after another, so each total still receives its fields' terms in column order.
template <bool Insured, bool ShareRent>
void FieldMargins(const FieldPlan& plan, const double* yield, const double* price,
                  const double* averageYield, const double* averagePrice, TMatrix& Y,
                  double* cmValues, double* gmValues, int first, int last) {
    const double acres = plan.acres;
    double* revenueRow = Y[kRevenueRow];
    double* payoutRow = Y[kPayoutRow];
    double* cmRow = Y[kCMRow];
    double* shareRow = Y[kShareRow];
    double* gmRow = Y[kGMRow];
    for (int j = first; j <= last; ++j) {
        const double revenue = yield[j] * price[j];
        double payout = 0.0;
        if constexpr (Insured)
            payout = CropInsurancePayout(plan.terms, averageYield[j], averagePrice[j]);
        const double cm = revenue - plan.B + payout;
        double gm = cm - plan.C + plan.B14;
        double share = 0.0;
        if constexpr (ShareRent) {
            share = plan.C2 * (revenue + payout - plan.B4) / 100.0 -
                    plan.C3 * plan.seedFertChem / 100.0 - plan.C4 + plan.C5;
            gm -= std::max(share, 0.0); // the owner never pays the tenant
        }
        revenueRow[j] += acres * revenue;
        payoutRow[j] += acres * payout;
        cmRow[j] += acres * cm;
        shareRow[j] += acres * share;
        gmRow[j] += acres * gm;
        cmValues[j - 1] = cm;
        gmValues[j - 1] = gm;
    }
}

// Iterations the margin loop takes at a time with every field of a block: the farm totals' five
// rows of them (20 KB) stay in the processor's nearest cache while each field adds to them.
constexpr int kMarginStretch = 512;

// The margins of fields first+1 .. first+count in iterations j0..j1: field first+k writes its
// margins into rows 2k (contribution) and 2k + 1 (gross) of `margins`, column j - 1. Each farm
// total still receives its fields' terms in column order.
void MarginLoopPart(TRiskSimulation& engine, const std::vector<FieldPlan>& plans,
                    const CropAverages& averages, TMatrix& margins, int first, int count, int j0,
                    int j1) {
    const int h = static_cast<int>(plans.size());
    for (int from = j0; from <= j1; from += kMarginStretch) {
        const int to = std::min(j1, from + kMarginStretch - 1);
        for (int p = first + 1; p <= first + count; ++p) {
            const FieldPlan& plan = plans[static_cast<std::size_t>(p - 1)];
            const double* averageYield = plan.insured ? averages.Yield(plan.cropAverages) : nullptr;
            const double* averagePrice = plan.insured ? averages.Price(plan.cropAverages) : nullptr;
            const double* yield = engine.X[p];
            const double* price = engine.X[h + p];
            double* cm = margins[2 * (p - 1 - first)];
            double* gm = margins[2 * (p - 1 - first) + 1];
            const auto run = [&](auto insured, auto shareRent) {
                FieldMargins<decltype(insured)::value, decltype(shareRent)::value>(
                    plan, yield, price, averageYield, averagePrice, engine.Y, cm, gm, from, to);
            };
            using Yes = std::true_type;
            using No = std::false_type;
            if (plan.insured && plan.shareRent)
                run(Yes{}, Yes{});
            else if (plan.insured)
                run(Yes{}, No{});
            else if (plan.shareRent)
                run(No{}, Yes{});
            else
                run(No{}, No{});
        }
    }
}

// Fields whose margins are held at once: 4 fields of 10 000 iterations take 640 KB, which stays
// in the processor's cache between being written and being reduced.
constexpr int kFieldsPerBlock = 4;

// Every field's margins, added to the farm totals, and each field's mean and standard deviation
// of them. Fields are taken a block at a time, in column order, so each farm total still
// receives its fields' terms in column order. Within a block the threads take a share of the
// iterations each (iterations are independent of each other), then two fields at a time are
// reduced, their four rows' sums side by side, each row's in its own order.
void MarginLoop(TRiskSimulation& engine, const std::vector<FieldPlan>& plans,
                const CropAverages& averages, std::vector<FieldResult>& results) {
    const int N = engine.N();
    const int h = static_cast<int>(plans.size());
    TWorkPool& pool = engine.WorkPool();
    const int parts = pool.Threads();
    TMatrix margins; // every element read is written first
    margins.ResizeForOverwrite(2 * std::min(kFieldsPerBlock, h), N);
    for (int first = 0; first < h; first += kFieldsPerBlock) {
        const int count = std::min(kFieldsPerBlock, h - first);
        pool.ForEach(parts, [&](int part) {
            MarginLoopPart(engine, plans, averages, margins, first, count, 1 + N * part / parts,
                           N * (part + 1) / parts);
        });
        pool.ForEach((count + 1) / 2, [&](int pair) {
            const int fields = std::min(2, count - 2 * pair);
            const double* rows[4] = {};
            for (int r = 0; r < 2 * fields; ++r)
                rows[r] = margins[4 * pair + r];
            double means[4], deviations[4];
            MeansAndDeviations(rows, 2 * fields, N, means, deviations);
            for (int k = 0; k < fields; ++k) {
                FieldResult& r = results[static_cast<std::size_t>(first + 2 * pair + k)];
                r.CM = means[2 * k];
                r.CMSD = deviations[2 * k];
                r.GM = means[2 * k + 1];
                r.GMSD = deviations[2 * k + 1];
            }
        });
    }
    for (int p = 1; p <= h; ++p) {
        engine.PercentDone += engine.GetSmartShare() / h;
        engine.UpdateProgress();
    }
}

// ---------------------------------------------------------------------------------- results

void WriteGridColumn(const TRiskSimulation& engine, int s,
                     const std::array<std::string, 3>& targets, RunResults& results) {
    results.GridRow(3) = FormatFloat("$#,##0", engine.CMMean[s]);
    results.GridRow(4) = FormatFloat("$#,##0", engine.CMStd[s]);
    if (engine.CMMean[s] != 0)
        results.GridRow(5) = FormatFloat("###.00%", engine.CMStd[s] / engine.CMMean[s] * 100.0);
    results.GridRow(6) = FormatFloat("$#,##0", engine.GMMean[s]);
    results.GridRow(7) = FormatFloat("$#,##0", engine.GMStd[s]);
    if (engine.GMMean[s] != 0)
        results.GridRow(8) = FormatFloat("###.00%", engine.GMStd[s] / engine.GMMean[s] * 100.0);

    const std::vector<double>& curve = engine.GM[static_cast<std::size_t>(s)];
    results.GridRow(9) = FormatFloat("0.00%", ChanceBelow(curve, 0.0));
    for (int row = 10; row <= 11; ++row) {
        const std::optional<double> target =
            NumberFromText(targets[static_cast<std::size_t>(row - 10)]);
        results.GridRow(row) = target ? FormatFloat("0.00%", ChanceBelow(curve, *target)) : "";
    }
    const std::optional<double> chance = NumberFromText(targets[2]);
    results.GridRow(12) = chance ? FormatFloat("$#,##0", LevelAtChance(curve, *chance)) : "";
}

void FillSummary(const std::vector<RunField>& fields, const TRiskSimulation& engine,
                 const RunResults& results,
                 std::array<double, ScenarioSummaries::kItems + 1>& item) {
    item.fill(0.0);
    const std::vector<double>& YMean = engine.YMean;
    const std::vector<double>& YStd = engine.YStd;
    item[1] = YMean[kRevenueRow] + YMean[kPayoutRow];
    double cashRent = 0.0;
    for (const RunField& f : fields) {
        const double acres = *f.Acres;
        for (int k = 1; k <= 14; ++k)
            item[static_cast<std::size_t>(1 + k)] += acres * f.BItem(k);
        cashRent += acres * f.C1.value_or(0.0);
        item[18] += acres * f.C6;
        item[20] += acres * f.C7;
        item[31] += acres;
    }
    for (int k = 2; k <= 15; ++k)
        item[16] += item[static_cast<std::size_t>(k)];
    item[17] = cashRent + YMean[kShareRow];
    item[21] = item[17] + item[18] + item[19] + item[20];
    item[22] = item[16] + item[21] - item[15];
    item[23] = YMean[kCMRow];
    item[24] = YMean[kGMRow];
    item[25] = YStd[kGMRow];
    if (YMean[kCMRow] != 0)
        item[26] = YStd[kCMRow] / YMean[kCMRow] * 100.0;
    if (YMean[kGMRow] != 0)
        item[27] = YStd[kGMRow] / YMean[kGMRow] * 100.0;
    // The break-even chance as the comparison grid shows it, without its "%".
    const std::string& breakEven = *results.GridRow(9);
    item[28] = NumberFromText(breakEven.substr(0, breakEven.size() - 1)).value_or(0.0);
}

// The run's farm gross margins, and its sampled yields and prices when asked, kept for the
// scenario.
void KeepScenarioRisk(const TRiskSimulation& engine, int fields, bool keepFieldSamples,
                      ScenarioRisk& risk) {
    std::vector<const double*> yields, prices;
    for (int p = 1; keepFieldSamples && p <= fields; ++p) {
        yields.push_back(engine.X[p] + 1);
        prices.push_back(engine.X[fields + p] + 1);
    }
    risk.Keep(yields, prices, engine.Y[kGMRow] + 1, engine.N());
}

void RequireRunnable(const RunInputs& inputs, TRiskSimulation& mainEngine,
                     TRiskSimulation& maltEngine) {
    const int N = inputs.iterations;
    if (N != 1000 && N != 5000 && N != 10000)
        throw std::invalid_argument("a run takes 1000, 5000 or 10000 iterations, not " +
                                    std::to_string(N));
    if (inputs.scenario < 1 || inputs.scenario > mainEngine.ScenarioCount())
        throw std::invalid_argument("scenario " + std::to_string(inputs.scenario) +
                                    " has no slot in the engine");
    if (mainEngine.CMCol != kCMRow || mainEngine.GMCol != kGMRow)
        throw std::invalid_argument("the main engine must keep the CM total in output row 3 and "
                                    "the GM total in row 5");
    if (&mainEngine.Random() != &maltEngine.Random())
        throw std::invalid_argument("both engines must draw from the same random generator");
}

} // namespace

// ------------------------------------------------------------------------------------ public

RunField RunFieldFromRecord(const TTable& r) {
    RunField f;
    f.FieldID = r.AsInteger("FieldID");
    f.Crop = r.AsInteger("Crop");
    f.SFI = r.AsInteger("SFI");
    f.Acres = OptionalFloat(r, "Acres");
    f.YieldLow = OptionalFloat(r, "YieldLow");
    f.YieldHigh = OptionalFloat(r, "YieldHigh");
    f.YieldMost = OptionalFloat(r, "YieldMost");
    f.PriceLow = OptionalFloat(r, "PriceLow");
    f.PriceHigh = OptionalFloat(r, "PriceHigh");
    f.PriceMost = OptionalFloat(r, "PriceMost");
    f.PriceLow2 = OptionalFloat(r, "PriceLow2");
    f.PriceHigh2 = OptionalFloat(r, "PriceHigh2");
    f.PriceMost2 = OptionalFloat(r, "PriceMost2");
    f.MaltBarley = OptionalFloat(r, "MaltBarley");
    f.Insurance = r.AsBoolean("Insurance");
    f.SPE = r.AsBoolean("SPE");
    f.CoverageLevel = r.AsInteger("CoverageLevel");
    f.CoverageAdjustment = r.AsFloat("CoverageAdjustment");
    static constexpr std::array<const char*, 14> kVariableCosts = {
        "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "B10", "B11", "B12", "B13", "B14"};
    for (std::size_t k = 0; k < kVariableCosts.size(); ++k)
        f.Bk[k] = r.AsFloat(kVariableCosts[k]);
    f.B = r.AsFloat("B");
    f.C1 = OptionalFloat(r, "C1");
    f.C2 = OptionalFloat(r, "C2");
    f.C3 = r.AsFloat("C3");
    f.C4 = r.AsFloat("C4");
    f.C5 = r.AsFloat("C5");
    f.C6 = r.AsFloat("C6");
    f.C7 = r.AsFloat("C7");
    f.C = r.AsFloat("C");
    return f;
}

RunTables::RunTables(TdmRisk& dm)
    : cdsMalt(dm.cdsMalt), cdsPYMatrix(dm.cdsPYMatrix), cdsCIPrice(dm.cdsCIPrice) {}

std::optional<RunRefusal> CheckRunFields(const std::vector<RunField>& fields) {
    if (fields.size() < 2)
        return RunRefusal{"Select at least 2 crops", -1};
    for (std::size_t p = 0; p < fields.size(); ++p) {
        if (const char* label = BlankLabel(fields[p]))
            return RunRefusal{std::string("Blank value: ") + label, static_cast<int>(p)};
        // A number that cannot be used is named even when the order check also fails.
        std::string message = UnusableNumberMessage(fields[p]);
        if (const char* order = OrderMessage(fields[p]); message.empty() && order)
            message = order;
        if (!message.empty())
            return RunRefusal{"Invalid data: " + message, static_cast<int>(p)};
    }
    return std::nullopt;
}

RunOutcome RunScenario(const RunInputs& inputs, TRiskSimulation& mainEngine,
                       TRiskSimulation& maltEngine, RunTables tables,
                       ScenarioSummaries& summaries) {
    RunOutcome outcome;
    if ((outcome.refusal = CheckRunFields(inputs.fields)))
        return outcome;
    RequireRunnable(inputs, mainEngine, maltEngine);

    const std::vector<RunField>& fields = inputs.fields;
    const int h = static_cast<int>(fields.size());
    const int N = inputs.iterations;
    const int s = inputs.scenario;

    // cdsMalt lists the malt barley fields by (percentage, field); its index orders the steps.
    TTable& malt = tables.cdsMalt;
    malt.EmptyDataSet();
    for (const RunField& f : fields)
        if (f.IsMaltBarley()) {
            malt.Append();
            malt.FieldByName("Percentage").SetFloat(*f.MaltBarley);
            malt.FieldByName("FieldID").SetInteger(f.FieldID);
            malt.Post();
        }

    if (mainEngine.StatusBar != nullptr)
        mainEngine.StatusBar->SetPanelText(2, "");
    TRandom& random = mainEngine.Random();
    if (inputs.seed)
        random.Seed(*inputs.seed);
    else
        random.Randomize(mainEngine.Clock());

    mainEngine.Setup(2 * h, N, kOutputRows);
    mainEngine.SamplingMethod = 1;
    // Nothing reads the input statistics of a run's samples; the outputs are reduced by CalcY.
    mainEngine.InputStatistics = false;
    mainEngine.ScenarioNo = s;

    SetTriangles(mainEngine, fields);
    SetupCorrelations(mainEngine, CorrelationFields(fields), inputs.riskArea, tables.cdsPYMatrix);
    outcome.results.correlationAdjustment = mainEngine.RepairCorrelations();
    // With a malt barley field the malt steps re-sample every iteration of the run, so a sampling
    // pass of the main engine would be overwritten completely: it is skipped. The samples follow
    // the same distributions and correlations either way; only the random numbers consumed differ.
    const bool maltStepsCoverAll = !malt.IsEmpty();
    if (maltStepsCoverAll)
        SkipSamplingPhases(mainEngine);
    else
        mainEngine.CalcInput();

    if (maltStepsCoverAll) {
        const MaltStepContext context{mainEngine, maltEngine, fields};
        std::vector<double> percentages;
        for (malt.First(); !malt.Eof(); malt.Next())
            percentages.push_back(malt.AsFloat("Percentage"));
        double b = 0.0;
        for (const double percentage : percentages) {
            RunMaltStep(context, percentage, b);
            b = percentage;
        }
        RunMaltStep(context, 100.0, b);
        // The malt engine's samples were the main engine's rows: it lets go of them, so nothing
        // can reach them through it once the main engine's array changes.
        if (maltEngine.X.IsView())
            maltEngine.X.Free();
    }

    CropAverages averages;
    const std::vector<FieldPlan> plans = PlanFields(fields, tables.cdsCIPrice, averages);
    ComputeCropAverages(mainEngine, fields, averages);
    RunResults& results = outcome.results;
    results.fields.resize(static_cast<std::size_t>(h));
    MarginLoop(mainEngine, plans, averages, results.fields);

    mainEngine.AddSmartTick();
    mainEngine.CalcY();

    WriteGridColumn(mainEngine, s, inputs.targets, results);
    FillSummary(fields, mainEngine, results,
                summaries.ScenarioSummary[static_cast<std::size_t>(s)]);
    KeepScenarioRisk(mainEngine, h, inputs.keepFieldSamples,
                     summaries.Risk[static_cast<std::size_t>(s)]);

    mainEngine.PercentDone = 1.0;
    mainEngine.UpdateProgress();
    mainEngine.AddSmartTick();
    mainEngine.UpdateSmartShare();
    results.time = mainEngine.CountTime("Time");
    if (mainEngine.StatusBar != nullptr)
        mainEngine.StatusBar->SetPanelText(2, results.time);
    return outcome;
}

} // namespace tillwise
