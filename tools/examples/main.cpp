// Writes the example farm plans of examples/ through the program's own scenario file writer.
//
// Each plan is a farm a newcomer can open and run at once: its location, soil type and risk area
// as the location entry derives them, fields with the yields and prices a farmer there would
// expect, the default variable costs of the built-in cost profiles for the field's crop, soil
// zone and land use, and crop insurance premiums from the built-in spring prices and rates. The
// scenarios of a plan differ the way a farmer would try: more canola, a higher coverage level,
// cash rent instead of a crop share.
//
// make-examples OUTDIR

#include "app/core/FarmLocation.h"
#include "app/core/FarmState.h"
#include "app/core/RiskData.h"
#include "data/DmRisk.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tillwise;

struct Triangle {
    double low, most, high;
};

struct Insurance {
    int coverageLevel = 3; // 1..4: 50, 60, 70, 80 %
    bool spe = false;
};

// How the land is held: owned (no rent), cash rent in dollars per acre, or a crop share.
struct Tenure {
    double cashRent = 0;
    double ownerCropPercent = 0;   // the land owner's share of the crop
    double ownerInputsPercent = 0; // the land owner's share of seed, fertilizer and chemicals
};

struct Field {
    std::string name;
    int crop = 0;
    int sfi = 1; // 1 stubble, 2 fallow, 3 irrigated
    double acres = 0;
    Triangle yield;
    Triangle price;
    std::optional<Insurance> insurance;
    Tenure tenure;
    // Malt barley: the chance of malt grade (percent) and the feed barley prices otherwise.
    double maltPercent = 0;
    Triangle feedPrice{};
};

// A field as a farmer lists it; malt barley's extra values are set afterwards.
Field Grow(std::string name, int crop, int sfi, double acres, Triangle yield, Triangle price,
           std::optional<Insurance> insurance, Tenure tenure = {}) {
    Field f;
    f.name = std::move(name);
    f.crop = crop;
    f.sfi = sfi;
    f.acres = acres;
    f.yield = yield;
    f.price = price;
    f.insurance = insurance;
    f.tenure = tenure;
    return f;
}

// "B" and 4 give "B4".
std::string Numbered(const char* prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

struct Scenario {
    std::string description;
    std::vector<Field> fields;
};

struct Farm {
    std::string file;
    LandLocation location;
    std::vector<Scenario> scenarios;
};

class Writer {
public:
    Writer() : dm_([](std::string_view name) { return BuiltInTablePacket(name); }) {
        dm_.SetRiskAreaIndexSource([this] { return riskAreaIndex_; });
    }

    void Write(const Farm& farm, const std::filesystem::path& folder) {
        const int TRW = PackTRW(farm.location);
        const auto entry = EnterLocation(dm_, std::to_string(farm.location.township),
                                         std::to_string(farm.location.range),
                                         std::to_string(farm.location.meridian));
        if (!entry || !entry->Found())
            throw std::runtime_error(farm.file + ": the location is not in the risk area table");
        riskAreaIndex_ = entry->riskAreaIndex;
        dm_.Refilter();

        FarmState state;
        state.values.TRW = TRW;
        SetFarmSoilAndRiskArea(state.values, entry->soilTypeIndex, entry->riskAreaIndex);
        for (std::size_t s = 0; s < farm.scenarios.size(); ++s) {
            const Scenario& scenario = farm.scenarios[s];
            state.values.descriptions[s] = StoredDescription(scenario.description);
            int id = 1;
            for (const Field& field : scenario.fields)
                Append(state.store, static_cast<int>(s) + 1, id++, field, TRW,
                       entry->soilTypeIndex);
        }
        TRiskData file;
        file.FileName = folder / farm.file;
        file.Save(state);
    }

private:
    void Append(TTable& store, int scenario, int id, const Field& f, int TRW, int soilTypeIndex) {
        if (!dm_.FindCrop(f.crop))
            throw std::runtime_error("crop " + std::to_string(f.crop) +
                                     " is not grown in this risk area");
        const std::string unit = dm_.cdsCrops.AsString("Unit");
        store.Append();
        auto set = [&](const std::string& name, double v) { store.FieldByName(name).SetFloat(v); };
        store.FieldByName("ScenarioID").SetInteger(scenario);
        store.FieldByName("FieldID").SetInteger(id);
        store.FieldByName("Description").SetString(f.name);
        store.FieldByName("Unit").SetString(unit);
        store.FieldByName("Crop").SetInteger(f.crop);
        store.FieldByName("SFI").SetInteger(f.sfi);
        set("Acres", f.acres);
        set("YieldLow", f.yield.low);
        set("YieldMost", f.yield.most);
        set("YieldHigh", f.yield.high);
        set("PriceLow", f.price.low);
        set("PriceMost", f.price.most);
        set("PriceHigh", f.price.high);
        if (f.crop == kMaltBarleyCrop) {
            set("MaltBarley", f.maltPercent);
            set("PriceLow2", f.feedPrice.low);
            set("PriceMost2", f.feedPrice.most);
            set("PriceHigh2", f.feedPrice.high);
        }

        // The default costs of the crop, soil zone and land use (irrigated land has its own).
        std::array<double, 15> B{};
        double C6 = 0, C7 = 0;
        const int soilCode = f.sfi == 3 ? 6 : soilTypeIndex + 1;
        if (dm_.FindVCost(f.crop, soilCode, f.sfi)) {
            const TTable& v = dm_.cdsVCost;
            for (int k = 1; k <= 14; ++k)
                if (k != 4)
                    B[k] = v.AsFloat(Numbered("V", k));
            C6 = v.AsFloat("V15");
            C7 = v.AsFloat("V16");
        }

        store.FieldByName("Insurance").SetBoolean(f.insurance.has_value());
        store.FieldByName("SPE").SetBoolean(f.insurance && f.insurance->spe);
        if (f.insurance) {
            store.FieldByName("CoverageLevel").SetInteger(f.insurance->coverageLevel);
            const int code = f.crop + (f.sfi == 3 ? kIrrigatedCodeOffset : 0);
            if (dm_.FindCIRates(code, TRW)) {
                // The base coverage is the normal yield, as shown to two decimals.
                const double base = std::round(dm_.cdsCIRates().AsFloat("NormalYield") * 100) / 100;
                set("CoverageAdjustment", base);
                B[4] = Premium(f.crop, base, *f.insurance);
            }
        }
        double variable = 0;
        for (int k = 1; k <= 14; ++k) {
            set(Numbered("B", k), B[k]);
            variable += B[k];
        }
        set("B", variable);

        if (f.tenure.cashRent > 0)
            set("C1", f.tenure.cashRent);
        if (f.tenure.ownerCropPercent > 0)
            set("C2", f.tenure.ownerCropPercent);
        if (f.tenure.ownerInputsPercent > 0)
            set("C3", f.tenure.ownerInputsPercent);
        set("C6", C6);
        set("C7", C7);
        set("C", f.tenure.cashRent + C6 + C7);
        store.Post();
    }

    // Spring price x base coverage x coverage fraction x premium rate (hundredths of a percent)
    // of the level, with the spring price endorsement's own rates when it is taken.
    double Premium(int crop, double base, const Insurance& insurance) {
        static constexpr std::array<int, 4> kPercent = {50, 60, 70, 80};
        const int percent = kPercent.at(static_cast<std::size_t>(insurance.coverageLevel - 1));
        const std::string rate = Numbered(insurance.spe ? "SPE" : "Base", percent);
        const double rateValue = dm_.cdsCIRates().AsFloat(rate);
        if (!dm_.FindCIPrice(crop))
            return 0;
        const double springPrice = dm_.cdsCIPrice.AsFloat("SpringPrice");
        return std::round(springPrice * base * percent / 100.0 * rateValue / 10000.0 * 100) / 100;
    }

    TdmRisk dm_;
    int riskAreaIndex_ = -1;
};

// --- The three farms --------------------------------------------------------------------------

constexpr int kFeedBarley = 2, kMaltBarley = 3, kCanola = 9, kCanolaPolish = 10, kFlax = 13,
              kOats = 19, kPeas = 20, kPrairieSpring = 28, kDurum = 29, kHardRedSpring = 32,
              kHayMixed = 38, kGreenfeed = 40;
constexpr int kStubble = 1, kIrrigated = 3;

// A Brown-soil grain farm at township 1, range 1, meridian 4: durum, spring wheat, canola, peas,
// an irrigated wheat pivot and a feed barley quarter rented on a crop share.
Farm BrownGrainFarm() {
    const Tenure share{.ownerCropPercent = 33, .ownerInputsPercent = 33};
    auto plan = [&](double canolaAcres, double wheatAcres, Insurance cover) {
        return std::vector<Field>{
            Grow("Home section", kHardRedSpring, kStubble, wheatAcres, {12, 34, 52},
                 {5.40, 6.60, 8.10}, cover),
            Grow("East half durum", kDurum, kStubble, 320, {10, 32, 50}, {5.80, 7.20, 9.00}, cover),
            Grow("North canola", kCanola, kStubble, canolaAcres, {10, 28, 42}, {9.20, 11.40, 13.60},
                 cover),
            Grow("Pivot wheat", kPrairieSpring, kIrrigated, 130, {40, 70, 90}, {5.00, 6.20, 7.60},
                 cover),
            Grow("Peas on the hill", kPeas, kStubble, 240, {12, 35, 55}, {5.60, 7.00, 8.40}, cover),
            Grow("Rented quarter", kFeedBarley, kStubble, 160, {20, 55, 85}, {3.60, 4.60, 5.60},
                 cover, share),
        };
    };
    const Insurance cover70{.coverageLevel = 3};
    return {
        "brown-grain-farm.crs",
        {.meridian = 4, .range = 1, .township = 1},
        {{"Base plan, 70 % coverage", plan(480, 640, cover70)},
         {"More canola, less wheat", plan(800, 320, cover70)},
         {"Base plan, 80 % coverage with SPE", plan(480, 640, {.coverageLevel = 4, .spe = true})}}};
}

// A Black-soil farm: malt barley with a 60 % chance of malt grade, canola, wheat, oats, and a
// half section rented on a crop share that could be cash rented instead.
Farm BlackMaltFarm() {
    const Insurance cover70{.coverageLevel = 3};
    auto plan = [&](const Tenure& rented) {
        Field malt = Grow("Malt barley, home quarter", kMaltBarley, kStubble, 480, {35, 80, 110},
                          {5.40, 6.40, 7.60}, cover70);
        malt.maltPercent = 60;
        malt.feedPrice = {3.80, 4.70, 5.70};
        return std::vector<Field>{
            malt,
            Grow("Canola", kCanola, kStubble, 640, {20, 45, 62}, {9.40, 11.60, 13.80}, cover70),
            Grow("Spring wheat", kHardRedSpring, kStubble, 480, {25, 55, 75}, {5.30, 6.50, 8.00},
                 cover70),
            Grow("Oats by the slough", kOats, kStubble, 160, {45, 100, 140}, {2.60, 3.40, 4.30},
                 cover70),
            Grow("Rented half: canola", kCanolaPolish, kStubble, 320, {18, 40, 58},
                 {9.40, 11.60, 13.80}, cover70, rented),
        };
    };
    return {"black-malt-farm.crs",
            {.meridian = 5, .range = 4, .township = 4},
            {{"Rented half on a one-third crop share",
              plan({.ownerCropPercent = 33, .ownerInputsPercent = 33})},
             {"Rented half on cash rent instead", plan({.cashRent = 95})}}};
}

// A Peace River farm: canola and grain, and forage for the cow herd's winter feed.
Farm PeaceRiverFarm() {
    const Insurance hayCover{.coverageLevel = 2}; // the hay stays at 60 % whatever the grain takes
    auto plan = [&](double canolaAcres, double hayAcres, int coverageLevel) {
        const Insurance cover{.coverageLevel = coverageLevel};
        return std::vector<Field>{
            Grow("Canola on the flat", kCanola, kStubble, canolaAcres, {15, 38, 55},
                 {9.00, 11.20, 13.40}, cover),
            Grow("Barley for feed", kFeedBarley, kStubble, 320, {30, 65, 95}, {3.40, 4.40, 5.40},
                 cover),
            Grow("Flax", kFlax, kStubble, 160, {10, 25, 38}, {12.00, 15.00, 18.50}, cover),
            Grow("Mixed hay", kHayMixed, kStubble, hayAcres, {0.8, 1.8, 2.8}, {90, 120, 160},
                 hayCover),
            Grow("Greenfeed", kGreenfeed, kStubble, 160, {1.2, 2.6, 3.8}, {70, 95, 130},
                 std::nullopt),
        };
    };
    return {"peace-river-forage-farm.crs",
            {.meridian = 6, .range = 4, .township = 82},
            {{"Canola and forage", plan(480, 480, 2)},
             {"More canola, less hay", plan(800, 160, 2)},
             {"Higher coverage level (70 %)", plan(480, 480, 3)}}};
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-examples OUTDIR\n");
        return 2;
    }
    try {
        Writer writer;
        for (const Farm& farm : {BrownGrainFarm(), BlackMaltFarm(), PeaceRiverFarm()})
            writer.Write(farm, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make-examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
