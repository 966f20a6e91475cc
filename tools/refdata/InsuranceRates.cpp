// Insurance normal yields and premium rates by insurance crop code and land location.
//
// Which rows carry what:
// - A normal yield, with rates, where the crop is insured: offered in the location's risk area,
//   on irrigated land only in the irrigation areas 2 to 5. Not insured on dryland: the crops grown
//   there only under irrigation (beans, sugar beets, soft white spring wheat), potatoes anywhere,
//   greenfeed anywhere, and cereal silage in risk areas 15, 17 and 18.
// - Rates without a normal yield where a premium schedule exists but no yield is established:
//   greenfeed everywhere and cereal silage in areas 15, 17 and 18 (dryland), and irrigated codes
//   in the dry areas bordering the irrigation districts (areas 1, 8, 9 and 12, for the first
//   24, 22, 25 and 31 crops they offer).
// - Zero yield and zero rates everywhere else.
// Yields and rates are a per-code level times a smooth field over the land grid; codes with
// published rows at 401001 are scaled so that location holds exactly the published values.

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "Generator.h"
#include "data/RiskTables.h"

namespace tillwise::refdata {

namespace {

constexpr int kAnchorTrw = 401001;

struct Rates {
    double normalYield;
    std::array<int, 4> base;
    std::array<int, 3> spe; // SPE60 .. SPE80
};

// Published values at 401001 (rate levels not published are derived by the usual ratios).
struct Anchor {
    double normalYield;
    std::array<int, 4> base; // 0 = derive from Base70
    std::array<int, 3> spe;
};
const std::map<int, Anchor>& Anchors() {
    static const std::map<int, Anchor> anchors = {
        {2, {39.82131, {347, 538, 721, 949}, {796, 971, 1187}}},
        {1002, {105.27156, {45, 93, 133, 191}, {348, 386, 440}}},
        {9, {23.36876, {0, 0, 947, 0}, {0, 1189, 0}}},
        {1, {99.207, {0, 0, 419, 0}, {0, 0, 0}}},
        {1032, {78.962856, {0, 0, 100, 0}, {0, 0, 0}}},
    };
    return anchors;
}

// Base rate of each level relative to the 70 % level, and the spring price endorsement's markup.
constexpr double kLevelRatio[4] = {0.48, 0.746, 1.0, 1.316};
constexpr double kSpeRatio[3] = {1.48, 1.347, 1.25};

bool IrrigationArea(int riskArea) {
    return riskArea >= 2 && riskArea <= 5;
}

bool GrownOnlyIrrigated(int crop) {
    return (crop >= 4 && crop <= 8) || crop == 24 || crop == 35;
}

bool DrylandRatedWithoutYield(int crop, int riskArea) {
    return crop == 40 || (crop == 39 && (riskArea == 15 || riskArea == 17 || riskArea == 18));
}

// How many of an area's offered crops (lowest codes first) have irrigated rates without yield.
int IrrigatedRatedCrops(int riskArea) {
    switch (riskArea) {
    case 1:
        return 24;
    case 8:
        return 22;
    case 9:
        return 25;
    case 12:
        return 31;
    default:
        return 0;
    }
}

int OfferedRank(int crop, int riskArea) { // 1-based rank among the area's offered crops
    int rank = 0;
    for (int c = 1; c <= crop; ++c)
        if (Offered(c, riskArea))
            ++rank;
    return rank;
}

enum class RowKind { Zero, RatedOnly, Insured };

RowKind KindOf(int code, int riskArea) {
    const bool irrigated = code > kIrrigatedCodeOffset;
    const int crop = code % kIrrigatedCodeOffset;
    if (!Offered(crop, riskArea))
        return RowKind::Zero;
    if (irrigated) {
        if (IrrigationArea(riskArea))
            return RowKind::Insured;
        return OfferedRank(crop, riskArea) <= IrrigatedRatedCrops(riskArea) ? RowKind::RatedOnly
                                                                            : RowKind::Zero;
    }
    if (GrownOnlyIrrigated(crop) || crop == 21)
        return RowKind::Zero;
    if (DrylandRatedWithoutYield(crop, riskArea))
        return RowKind::RatedOnly;
    return RowKind::Insured;
}

// Typical dryland normal yield per crop, in the crop's unit per acre.
double TypicalYield(int crop) {
    static const std::map<int, double> yields = {
        {1, 300},   {2, 55},   {3, 50},    {4, 1800}, {5, 1900}, {6, 2000},  {7, 2100}, {8, 1900},
        {9, 30},    {10, 26},  {11, 1300}, {12, 350}, {13, 20},  {14, 1200}, {15, 55},  {16, 1000},
        {17, 1000}, {18, 950}, {19, 70},   {20, 35},  {21, 12},  {22, 40},   {23, 35},  {24, 22},
        {25, 350},  {26, 55},  {27, 60},   {28, 50},  {29, 35},  {30, 34},   {31, 45},  {32, 38},
        {33, 35},   {34, 45},  {35, 55},   {36, 2.2}, {37, 1.8}, {38, 2.0},  {39, 6.5}, {40, 2.5}};
    return yields.at(crop);
}

double TypicalBase70(int code) {
    const int crop = code % kIrrigatedCodeOffset;
    TDeterministicRandom r(3300 + static_cast<std::uint64_t>(code));
    const double dryland = 500.0 + 500.0 * r.Uniform() + (crop >= 36 ? 200.0 : 0.0);
    return code > kIrrigatedCodeOffset ? dryland * 0.22 : dryland;
}

// Smooth multipliers over the grid: yields shared by a crop's dryland and irrigated codes, so
// irrigated yields keep their lead everywhere; rates per code.
double YieldField(int crop, const GridLocation& l) {
    const double shared = SmoothField(11, l.x, l.township, 14.0);
    const double own = SmoothField(1000 + static_cast<std::uint64_t>(crop), l.x, l.township, 10.0);
    // Wetter and longer seasons from the dry south-east toward the parkland.
    const double moisture = 0.85 + 0.25 * std::min(1.0, (l.township + l.x * 0.5) / 60.0);
    return moisture * (0.8 + 0.25 * shared + 0.15 * own);
}

double RateField(int code, const GridLocation& l) {
    const double shared = SmoothField(22, l.x, l.township, 16.0);
    const double own = SmoothField(2000 + static_cast<std::uint64_t>(code), l.x, l.township, 12.0);
    return 0.7 + 0.45 * shared + 0.25 * own;
}

const GridLocation& AnchorLocation() {
    static const GridLocation& anchor = []() -> const GridLocation& {
        for (const auto& l : Locations())
            if (l.trw == kAnchorTrw)
                return l;
        throw std::logic_error("the anchor location is missing");
    }();
    return anchor;
}

int Rate(double value) {
    return std::max(1, static_cast<int>(std::llround(value)));
}

Rates RatesAt(int code, const GridLocation& l) {
    const int crop = code % kIrrigatedCodeOffset;
    const bool irrigated = code > kIrrigatedCodeOffset;
    const GridLocation& a = AnchorLocation();
    const auto& anchors = Anchors();
    const auto it = anchors.find(code);

    Rates out{};
    const double yieldScale = YieldField(crop, l) / YieldField(crop, a);
    if (it != anchors.end())
        out.normalYield = it->second.normalYield * yieldScale;
    else
        out.normalYield =
            TypicalYield(crop) * YieldField(crop, a) * (irrigated ? 1.9 : 1.0) * yieldScale;

    const double rateScale = RateField(code, l) / RateField(code, a);
    double base70 = TypicalBase70(code);
    if (it != anchors.end())
        base70 = it->second.base[2];
    for (int k = 0; k < 4; ++k) {
        const double anchor = (it != anchors.end() && it->second.base[k] != 0)
                                  ? it->second.base[k]
                                  : base70 * kLevelRatio[k];
        out.base[k] = Rate(anchor * rateScale);
    }
    for (int k = 0; k < 3; ++k) {
        const double anchor = (it != anchors.end() && it->second.spe[k] != 0)
                                  ? it->second.spe[k]
                                  : base70 * kLevelRatio[k + 1] * kSpeRatio[k];
        out.spe[k] = Rate(anchor * rateScale);
    }
    // Rounding must not undo the order: rates rise with the level and the endorsement costs more.
    for (int k = 1; k < 4; ++k)
        out.base[k] = std::max(out.base[k], out.base[k - 1] + 1);
    for (int k = 0; k < 3; ++k) {
        out.spe[k] = std::max(out.spe[k], out.base[k + 1] + 1);
        if (k > 0)
            out.spe[k] = std::max(out.spe[k], out.spe[k - 1] + 1);
    }
    return out;
}

} // namespace

void FillCIRates(TTable& t) {
    std::vector<int> codes;
    for (int c = 1; c <= 40; ++c)
        codes.push_back(c);
    for (int c = 1; c <= 40; ++c)
        codes.push_back(kIrrigatedCodeOffset + c);
    for (int code : codes)
        for (const auto& l : Locations()) {
            const RowKind kind = KindOf(code, l.riskArea);
            std::vector<TValue> row = {code, l.trw};
            if (kind == RowKind::Zero) {
                row.insert(row.end(), {0.0, 0, 0, 0, 0, TValue(), 0, 0, 0});
            } else {
                const Rates r = RatesAt(code, l);
                const bool anchored = l.trw == kAnchorTrw && Anchors().count(code);
                const double yield =
                    kind == RowKind::Insured
                        ? (anchored ? Anchors().at(code).normalYield : RoundTo(r.normalYield, 5))
                        : 0.0;
                row.insert(row.end(), {yield, r.base[0], r.base[1], r.base[2], r.base[3], TValue(),
                                       r.spe[0], r.spe[1], r.spe[2]});
            }
            t.AppendRow(row);
        }
}

} // namespace tillwise::refdata
