/*
 * Generates the built-in reference tables as data packets: each name in kBuiltInTables is defined,
 * filled by its own fill function and serialized with WriteDataPacket. The static crop list drives
 * the crop, crop insurance price and offered-area data, and Offered turns each crop's area list
 * into a lookup grid once, on first use. SmoothField and RoundTo are helpers for generating
 * values: a repeatable smooth random field and decimal rounding.
 */
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Generator.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"

namespace tillwise::refdata {

namespace {

// Each grid point seeds a fresh generator, so the same seed and point always give the same value.
// Adding 4096 keeps indices down to -4096 non-negative before the unsigned cast.
double LatticeValue(std::uint64_t seed, long ix, long iy) {
    TDeterministicRandom r(seed * 1000003ull + static_cast<std::uint64_t>(ix + 4096) * 8191ull +
                           static_cast<std::uint64_t>(iy + 4096));
    r.NextBits();
    return r.Uniform();
}

// Smoothstep maps 0 to 0, 0.5 to 0.5 and 1 to 1 with zero slope at both ends, so the interpolated
// field has no kinks at the grid lines.
double Ease(double t) {
    return t * t * (3.0 - 2.0 * t);
}

// Accepts "all" or a comma list of numbers and ranges: "2-5,8" gives 2, 3, 4, 5 and 8. An empty
// string gives no areas, a range with from greater than to adds nothing, and a non-numeric part
// makes std::stoi throw.
std::vector<int> ParseAreas(const std::string& text) {
    std::vector<int> areas;
    if (text == "all") {
        for (int a = 1; a <= kRiskAreaCount; ++a)
            areas.push_back(a);
        return areas;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find(',', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(pos, end - pos);
        const auto dash = part.find('-');
        const int from = std::stoi(part.substr(0, dash));
        const int to = dash == std::string::npos ? from : std::stoi(part.substr(dash + 1));
        for (int a = from; a <= to; ++a)
            areas.push_back(a);
        // Skipping the comma; after the last part pos passes the end and the loop stops.
        pos = end + 1;
    }
    return areas;
}

} // namespace

// Interpolates bilinearly between the four lattice values around the point, using eased fractions.
// With spacing 1 and x = 2.5, ix is 2 and fx is Ease(0.5) = 0.5; floor makes x = -0.5 fall in cell
// -1.
double SmoothField(std::uint64_t seed, double x, double y, double spacing) {
    const double gx = x / spacing, gy = y / spacing;
    const long ix = static_cast<long>(std::floor(gx)), iy = static_cast<long>(std::floor(gy));
    const double fx = Ease(gx - static_cast<double>(ix)), fy = Ease(gy - static_cast<double>(iy));
    const double v00 = LatticeValue(seed, ix, iy), v10 = LatticeValue(seed, ix + 1, iy);
    const double v01 = LatticeValue(seed, ix, iy + 1), v11 = LatticeValue(seed, ix + 1, iy + 1);
    const double a = v00 + (v10 - v00) * fx, b = v01 + (v11 - v01) * fx;
    return a + (b - a) * fy;
}

// scale is 10 to the power decimals, or 1 when decimals is zero or less. RoundTo(1.2345, 2) scales
// to 123.45, rounds to 123 and returns 1.23.
double RoundTo(double value, int decimals) {
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    return static_cast<double>(std::llround(value * scale)) / scale;
}

// Each entry holds a code, a name, a unit, the list of risk areas it is offered in, and a spring
// price. Codes run 1 to 40 in order and index the Offered grid.
const std::vector<CropInfo>& Crops() {
    static const std::vector<CropInfo> crops = {
        {1, "alfalfa_seed", "pounds", "2-5,8,9,12,13,15-22", 1.30},
        {2, "barley_feed", "bushels", "all", 4.88},
        {3, "barley_malt", "bushels", "all", 5.78},
        {4, "bean_blk", "pounds", "2-5", 0.32},
        {5, "bean_gn", "pounds", "2-5", 0.34},
        {6, "bean_pink", "pounds", "2-5", 0.36},
        {7, "bean_pinto", "pounds", "2-5", 0.33},
        {8, "bean_smred", "pounds", "2-5", 0.37},
        {9, "canola_arg", "bushels", "all", 10.21},
        {10, "canola_pol", "bushels", "all", 10.21},
        {11, "chickpeas", "pounds", "2-5,9", 0.19},
        {12, "fescue_seed", "pounds", "17-22", 0.90},
        {13, "flax", "bushels", "all", 13.59},
        {14, "lentils", "pounds", "2-5,8,9,12,13", 0.19},
        {15, "mixed_grain", "bushels", "all", 4.29},
        {16, "must_br", "pounds", "2-5,8,9,12,13", 0.27},
        {17, "must_or", "pounds", "2-5,8,9,12,13", 0.27},
        {18, "must_yel", "pounds", "2-5,8,9,12,13", 0.35},
        {19, "oats", "bushels", "all", 3.44},
        {20, "peas_field", "bushels", "all", 6.94},
        {21, "potatoes", "tonnes", "all", 199.00},
        {22, "rye_fall", "bushels", "all", 4.70},
        {23, "rye_spr", "bushels", "all", 4.70},
        {24, "sugarbeets", "tonnes", "2-5", 53.00},
        {25, "timothy_seed", "pounds", "1,6-22", 0.45},
        {26, "trit_spr", "bushels", "all", 4.36},
        {27, "trit_winter", "bushels", "all", 4.36},
        {28, "wht_cps", "bushels", "all", 5.58},
        {29, "wht_dur", "bushels", "2-5,8,9,12,13", 6.67},
        {30, "wht_dur_hp", "bushels", "2-5,8,9,12,13", 6.80},
        {31, "wht_es", "bushels", "all", 5.85},
        {32, "wht_hrs", "bushels", "all", 5.85},
        {33, "wht_hrs_hp", "bushels", "all", 6.40},
        {34, "wht_hrw", "bushels", "all", 5.17},
        {35, "wht_sws", "bushels", "2-5", 4.90},
        {36, "hay_leg", "tonnes", "all", 144.00},
        {37, "hay_grass", "tonnes", "all", 144.00},
        {38, "hay_mixed", "tonnes", "all", 144.00},
        {39, "silage_cereal", "tonnes", "all", 129.00},
        {40, "greenfeed", "tonnes", "all", 129.00},
    };
    return crops;
}

// Crops or areas outside the table's ranges return false instead of indexing the grid.
bool Offered(int crop, int riskArea) {
    static const std::vector<std::vector<bool>> offered = [] {
        std::vector<std::vector<bool>> o(kCropCount + 1, std::vector<bool>(kRiskAreaCount + 1));
        for (const auto& c : Crops())
            for (int a : ParseAreas(c.offeredIn))
                o[c.code][a] = true;
        return o;
    }();
    return crop >= 1 && crop <= kCropCount && riskArea >= 1 && riskArea <= kRiskAreaCount &&
           offered[crop][riskArea];
}

// A row holds code, name and unit, then one column per risk area: true where the crop is offered,
// otherwise an empty value.
void FillCrops(TTable& t) {
    for (const auto& c : Crops()) {
        std::vector<TValue> row = {c.code, std::string(c.name), std::string(c.unit)};
        for (int a = 1; a <= kRiskAreaCount; ++a)
            row.push_back(Offered(c.code, a) ? TValue(true) : TValue());
        t.AppendRow(row);
    }
}

void FillSFI(TTable& t) {
    t.AppendRow({1, std::string("Stubble")});
    t.AppendRow({2, std::string("Fallow")});
    t.AppendRow({3, std::string("Irrigated")});
}

void FillCLevel(TTable& t) {
    const char* levels[] = {"50%", "60%", "70%", "80%"};
    for (int i = 0; i < 4; ++i)
        t.AppendRow({i + 1, std::string(levels[i])});
}

// The second column is left empty; only the code and spring price are filled.
void FillCIPrice(TTable& t) {
    for (const auto& c : Crops())
        t.AppendRow({c.code, TValue(), c.springPrice});
}

// fills.at throws std::out_of_range for any built-in table name that has no fill function.
std::map<std::string, std::vector<std::uint8_t>> GenerateAllPackets() {
    using Fill = void (*)(TTable&);
    const std::map<std::string_view, Fill> fills = {
        {"cdsCrops", FillCrops},     {"cdsSFI", FillSFI},           {"cdsCLevel", FillCLevel},
        {"cdsCIPrice", FillCIPrice}, {"cdsPYMatrix", FillPYMatrix}, {"cdsVCost", FillVCost},
        {"cdsCIRates", FillCIRates}, {"cdsTRWRA", FillTRWRA}};
    std::map<std::string, std::vector<std::uint8_t>> packets;
    for (std::string_view name : kBuiltInTables) {
        TTable table{std::string(name)};
        DefineBuiltInTable(table, name);
        table.SetNotifications(false);
        fills.at(name)(table);
        packets[std::string(name)] = WriteDataPacket(table);
    }
    return packets;
}

} // namespace tillwise::refdata
