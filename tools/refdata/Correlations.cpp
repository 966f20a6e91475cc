// Crop correlations: prices, and yields by correlation zone.
//
// Each crop gets a loading vector: a unit weight on the axis of its kind (cereals, oilseeds,
// pulses, forages, seed crops, root crops) and a smaller one on the next kind's axis. The inner
// products of the normalised vectors form a correlation matrix; a yield column is
//   low + (high - low) * K / max K   (off the diagonal),
// which stays a correlation matrix (it mixes the all-`low` matrix, K and the identity) and meets
// the column's published range exactly. Prices use signed loadings, so feeds and forages move
// against each other. A zone's column is filled for the crops offered in that zone's risk areas.

#include <array>
#include <cmath>
#include <set>
#include <stdexcept>

#include "Generator.h"

namespace tillwise::refdata {

namespace {

constexpr int kAxes = 6;
using Vec = std::array<double, kAxes>;

int KindAxis(int crop) {
    static const std::set<int> oilseeds = {9, 10, 13, 16, 17, 18};
    static const std::set<int> pulses = {4, 5, 6, 7, 8, 11, 14, 20};
    static const std::set<int> forages = {36, 37, 38, 39, 40};
    static const std::set<int> seeds = {1, 12, 25};
    if (oilseeds.count(crop))
        return 1;
    if (pulses.count(crop))
        return 2;
    if (forages.count(crop))
        return 3;
    if (seeds.count(crop))
        return 4;
    if (crop == 21 || crop == 24)
        return 5;
    return 0;
}

Vec Normalised(Vec v) {
    double n = 0;
    for (double x : v)
        n += x * x;
    n = std::sqrt(n);
    for (double& x : v)
        x /= n;
    return v;
}

double Dot(const Vec& a, const Vec& b) {
    double s = 0;
    for (int i = 0; i < kAxes; ++i)
        s += a[i] * b[i];
    return s;
}

std::array<Vec, 41> YieldLoadings(std::uint64_t seed) {
    std::array<Vec, 41> v{};
    TDeterministicRandom r(seed);
    for (int c = 1; c <= 40; ++c) {
        const int axis = KindAxis(c);
        v[c][axis] = 1.0;
        v[c][(axis + 1) % kAxes] = 0.45 * r.Uniform();
        v[c] = Normalised(v[c]);
    }
    return v;
}

std::array<Vec, 41> PriceLoadings() {
    std::array<Vec, 41> v{};
    TDeterministicRandom r(9001);
    for (int c = 1; c <= 40; ++c) {
        const int axis = KindAxis(c);
        v[c][axis] = 1.0;
        for (int a = 0; a < kAxes; ++a)
            if (a != axis)
                v[c][a] = 0.3 * (r.Uniform() - 0.5);
        // Feed grains and forages substitute for each other; seed crops move against grains.
        if (axis == 3 || axis == 4)
            v[c][0] = -0.9 - 0.3 * r.Uniform();
        v[c] = Normalised(v[c]);
    }
    return v;
}

std::set<int> CropsOfAreas(std::initializer_list<int> areas) {
    std::set<int> crops;
    for (int c = 1; c <= 40; ++c)
        for (int a : areas)
            if (Offered(c, a))
                crops.insert(c);
    return crops;
}

using Matrix = std::array<std::array<double, 41>, 41>; // NaN = null

struct TellingRow {
    int code1, code2;
    double price, yieldA, yieldBD, yieldBI, yieldBID, yieldC, yieldD;
};
constexpr double kNull = -2.0;
constexpr TellingRow kTelling[] = {
    {2, 2, 1.0, 0.6479, 0.725, 0.421, 0.116, 0.8223, 0.7165},
    {2, 9, 0.538, 0.4278, 0.5472, 0.419, 0.124, 0.6584, 0.4894},
    {9, 2, 0.538, 0.4278, 0.5472, 0.419, 0.209, 0.6584, 0.4894},
    {1, 2, -0.4576, kNull, kNull, 0.2, 0.1, 0.3, 0.3},
    {2, 1, -0.4576, kNull, kNull, 0.2, kNull, 0.3, 0.3},
    {2, 3, 0.6657, 0.6479, kNull + 1, kNull + 1, kNull + 1, kNull + 1, kNull + 1},
    {3, 2, 0.6657, 0.6479, kNull + 1, kNull + 1, kNull + 1, kNull + 1, kNull + 1},
};
// kNull + 1 (-1.0) marks a value the telling row leaves to the generator.
constexpr double kFree = -1.0;

bool IsTelling(int c1, int c2) {
    for (const auto& t : kTelling)
        if (t.code1 == c1 && t.code2 == c2)
            return true;
    return false;
}

// A symmetric yield column over `crops`, in [low, high], with a same-crop diagonal.
Matrix YieldColumn(const std::set<int>& crops, double low, double high, std::uint64_t seed) {
    const auto v = YieldLoadings(seed);
    double maxK = 0;
    for (int a : crops)
        for (int b : crops)
            if (a < b && !IsTelling(a, b))
                maxK = std::max(maxK, Dot(v[a], v[b]));
    Matrix m;
    for (auto& row : m)
        row.fill(NAN);
    TDeterministicRandom r(seed + 77);
    for (int a : crops) {
        for (int b : crops)
            if (a < b)
                m[a][b] = m[b][a] = RoundTo(low + (high - low) * (Dot(v[a], v[b]) / maxK), 4);
        m[a][a] = RoundTo(low + (high - low) * (0.45 + 0.5 * r.Uniform()), 4);
    }
    return m;
}

void Override(Matrix& m, int c1, int c2, double value) {
    if (value == kFree)
        return;
    m[c1][c2] = value == kNull ? NAN : value;
}

} // namespace

void FillPYMatrix(TTable& t) {
    const std::set<int> zoneA = CropsOfAreas({1, 6, 7, 10, 11, 14});
    const std::set<int> zoneC = CropsOfAreas({8, 9, 12, 13, 15});
    const std::set<int> zoneD = CropsOfAreas({16, 17, 18, 19, 20, 21, 22});
    const std::set<int> irrigatedB = CropsOfAreas({2, 3, 4, 5});
    std::set<int> drylandB = irrigatedB;
    for (int c : {1, 4, 5, 6, 7, 8, 24}) // grown only under irrigation in zone B
        drylandB.erase(c);

    // Price: signed loadings, scaled so the strongest opposition is the published minimum.
    const auto pv = PriceLoadings();
    double minK = 0;
    for (int a = 1; a <= 40; ++a)
        for (int b = a + 1; b <= 40; ++b)
            if (!IsTelling(a, b))
                minK = std::min(minK, Dot(pv[a], pv[b]));
    const double priceScale = -0.7323 / minK;
    if (priceScale > 1.0)
        throw std::logic_error("price loadings are not opposed enough");
    Matrix price;
    for (int a = 1; a <= 40; ++a)
        for (int b = 1; b <= 40; ++b)
            price[a][b] = a == b ? 1.0 : RoundTo(priceScale * Dot(pv[a], pv[b]), 4);

    Matrix yieldA = YieldColumn(zoneA, 0.3, 0.8497, 101);
    Matrix yieldBD = YieldColumn(drylandB, 0.3, 0.8681, 202);
    Matrix yieldBI = YieldColumn(irrigatedB, 0.2, 0.63, 303);
    Matrix yieldC = YieldColumn(zoneC, 0.3, 0.9145, 404);
    Matrix yieldD = YieldColumn(zoneD, 0.3, 0.8, 505);

    // Irrigated crop (Code1) against dryland crop (Code2): weaker, following the dryland kinship.
    const auto bv = YieldLoadings(606);
    Matrix yieldBID;
    for (auto& row : yieldBID)
        row.fill(NAN);
    TDeterministicRandom r(607);
    std::vector<std::array<double, 3>> raw;
    double maxW = 0;
    for (int a : irrigatedB)
        for (int b : drylandB) {
            const double w = (0.6 + 0.4 * r.Uniform()) * Dot(bv[a], bv[b]);
            raw.push_back({double(a), double(b), w});
            if (!IsTelling(a, b))
                maxW = std::max(maxW, w);
        }
    for (const auto& [a, b, w] : raw)
        yieldBID[int(a)][int(b)] = RoundTo(0.1 + 0.235 * (w / maxW), 4);

    for (const auto& tr : kTelling) {
        Override(price, tr.code1, tr.code2, tr.price);
        Override(yieldA, tr.code1, tr.code2, tr.yieldA);
        Override(yieldBD, tr.code1, tr.code2, tr.yieldBD);
        Override(yieldBI, tr.code1, tr.code2, tr.yieldBI);
        Override(yieldBID, tr.code1, tr.code2, tr.yieldBID);
        Override(yieldC, tr.code1, tr.code2, tr.yieldC);
        Override(yieldD, tr.code1, tr.code2, tr.yieldD);
    }

    auto cell = [](double v) { return std::isnan(v) ? TValue() : TValue(v); };
    for (int a = 1; a <= 40; ++a)
        for (int b = 1; b <= 40; ++b)
            t.AppendRow({a, b, cell(price[a][b]), cell(yieldA[a][b]), cell(yieldBD[a][b]),
                         cell(yieldBI[a][b]), cell(yieldBID[a][b]), cell(yieldC[a][b]),
                         cell(yieldD[a][b])});
}

} // namespace tillwise::refdata
