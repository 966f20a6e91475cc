// Land locations and their risk areas.
//
// The grid runs east to west across the three meridians (x = 0 is range 1 of meridian 4) and south
// to north by township. Each meridian's farmland has a fixed outline; risk areas are cut from it
// as consecutive runs of a path that sweeps bands of townships column by column, alternating
// direction, so each risk area is one connected, compact block. The band heights and the order of
// the areas along the path put the irrigation areas (2 to 5) in the south of meridian 4, the
// Peace River areas (17 to 22) in the north of meridians 5 and 6, and every published location
// into its published area.

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "Generator.h"
#include "data/RiskTables.h"

namespace tillwise::refdata {

namespace {

constexpr int kRowsPerRiskArea[kRiskAreaCount] = {106, 175, 136, 392, 141, 76,  87,  106,
                                                  190, 141, 162, 129, 187, 336, 212, 136,
                                                  85,  85,  138, 326, 177, 162};

// Integer parts of `total` in proportion to `weights`, summing to `total` exactly.
std::vector<int> Spread(int total, const std::vector<int>& weights) {
    long sum = 0;
    for (int w : weights)
        sum += w;
    std::vector<int> out;
    long cumulative = 0, previous = 0;
    for (int w : weights) {
        cumulative += w;
        const long n = total * cumulative; // floor division, also for a negative total
        const long v = n >= 0 ? n / sum : -((-n + sum - 1) / sum);
        out.push_back(static_cast<int>(v - previous));
        previous = v;
    }
    return out;
}

int GridX(int meridian, int range) {
    return meridian == 4 ? range - 1 : meridian == 5 ? 29 + range : 56 + range;
}

struct Cell {
    int x;
    int township;
    bool operator<(const Cell& o) const { return x != o.x ? x < o.x : township < o.township; }
};

using Outline = std::set<Cell>;

// Meridian 4: ranges 1-30, townships 1 up to a northern edge that recedes toward the west.
Outline Meridian4() {
    std::vector<int> weights(30, 0);
    for (int r = 13; r <= 30; ++r)
        weights[r - 1] = r - 12;
    const auto deficit = Spread(178, weights);
    Outline cells;
    for (int r = 1; r <= 30; ++r)
        for (int t = 1; t <= 73 - deficit[r - 1]; ++t)
            cells.insert({GridX(4, r), t});
    return cells;
}

// Meridian 5 south of the forest: townships 3-62, farmland widening westward to the north.
Outline Meridian5South() {
    std::vector<int> widths;
    for (int t = 3; t <= 62; ++t)
        widths.push_back(6 + (t - 3) / 5);
    int sum = 0;
    for (int w : widths)
        sum += w;
    std::vector<int> weights(60, 0);
    std::fill(weights.end() - 10, weights.end(), 1);
    const auto extra = Spread(700 - sum, weights);
    Outline cells;
    for (int i = 0; i < 60; ++i)
        for (int r = 1; r <= widths[i] + extra[i]; ++r)
            cells.insert({GridX(5, r), 3 + i});
    return cells;
}

// The Peace River country: the west of meridian 5 from township 66 north, and meridian 6.
Outline PeaceRiver() {
    std::vector<int> lengths;
    for (int t = 66; t <= 112; ++t)
        lengths.push_back(t <= 80 ? 18 : 18 - (t - 80) * 10 / 32);
    int sum = 0;
    for (int l : lengths)
        sum += l;
    std::vector<int> weights(47, 0);
    std::fill(weights.begin(), weights.begin() + 7, 1);
    auto extra = Spread(703 - sum, weights);
    Outline cells;
    for (int i = 0; i < 47; ++i)
        for (int r = 28 - (lengths[i] + extra[i]); r <= 27; ++r)
            cells.insert({GridX(5, r), 66 + i});

    std::vector<int> widths;
    for (int t = 69; t <= 96; ++t)
        widths.push_back(t <= 76 ? 14 : 14 - (t - 76) * 12 / 21);
    sum = 0;
    for (int w : widths)
        sum += w;
    weights.assign(28, 1);
    std::fill(weights.begin(), weights.begin() + 8, 0);
    extra = Spread(270 - sum, weights);
    for (int i = 0; i < 28; ++i)
        for (int r = 1; r <= widths[i] + extra[i]; ++r)
            cells.insert({GridX(6, r), 69 + i});
    return cells;
}

struct Band {
    int from;
    int to;
};

// The sweep: band by band, columns in alternating directions (band 0 westward unless
// `firstBandEastward`), each band's first column upward, then up and down in turn.
std::vector<Cell> SweepPath(const Outline& cells, const std::vector<Band>& bands,
                            bool reverseOddBands) {
    std::vector<Cell> path;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        std::map<int, std::vector<int>> columns;
        for (const Cell& c : cells)
            if (c.township >= bands[b].from && c.township <= bands[b].to)
                columns[c.x].push_back(c.township);
        std::vector<int> xs;
        for (const auto& [x, ts] : columns)
            xs.push_back(x);
        if ((b % 2 == 1) == reverseOddBands)
            std::reverse(xs.begin(), xs.end());
        bool up = true;
        for (int x : xs) {
            auto ts = columns[x];
            if (!up)
                std::reverse(ts.begin(), ts.end());
            for (int t : ts)
                path.push_back({x, t});
            up = !up;
        }
    }
    if (path.size() != cells.size())
        throw std::logic_error("the sweep misses locations");
    return path;
}

void Assign(const std::vector<Cell>& path, const std::vector<int>& areas,
            std::map<Cell, int>& riskArea) {
    std::size_t i = 0;
    for (int a : areas)
        for (int k = 0; k < kRowsPerRiskArea[a - 1]; ++k)
            riskArea[path.at(i++)] = a;
    if (i != path.size())
        throw std::logic_error("risk area sizes do not fill the outline");
}

int TrwOf(const Cell& c) {
    if (c.x < 30)
        return PackTRW({4, c.x + 1, c.township});
    if (c.x < 57)
        return PackTRW({5, c.x - 29, c.township});
    return PackTRW({6, c.x - 56, c.township});
}

} // namespace

const std::vector<GridLocation>& Locations() {
    static const std::vector<GridLocation> locations = [] {
        std::map<Cell, int> riskArea;
        Assign(SweepPath(Meridian4(), {{1, 13}, {14, 22}, {23, 38}, {39, 73}}, false),
               {4, 3, 5, 2, 8, 9, 12, 13, 15, 11, 1, 6}, riskArea);
        Assign(SweepPath(Meridian5South(), {{3, 16}, {17, 45}, {46, 62}}, true), {7, 14, 10, 16},
               riskArea);
        Assign(SweepPath(PeaceRiver(), {{66, 82}, {83, 96}, {97, 112}}, true),
               {20, 17, 18, 19, 21, 22}, riskArea);
        std::vector<GridLocation> out;
        for (const auto& [cell, area] : riskArea)
            out.push_back({TrwOf(cell), area, cell.x, cell.township});
        std::sort(out.begin(), out.end(),
                  [](const GridLocation& a, const GridLocation& b) { return a.trw < b.trw; });
        return out;
    }();
    return locations;
}

void FillTRWRA(TTable& t) {
    for (const auto& l : Locations())
        t.AppendRow({l.trw, l.riskArea});
}

} // namespace tillwise::refdata
