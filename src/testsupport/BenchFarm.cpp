/*
 * Appends one row per field to the table, each between Append and Post: field 1 gets its own malt
 * barley crop and malt prices, the others cycle through kBenchCrops, and yields, prices, costs and
 * lease terms vary with remainders of the field number.
 */
#include "testsupport/BenchFarm.h"

namespace tillwise::testing {

void AppendBenchFarm(TTable& store, int scenario, int fieldCount) {
    for (int p = 1; p <= fieldCount; ++p) {
        const bool malt = p == 1;
        // Field 2 takes index 0, field 12 index 10, and field 13 wraps to index 0 again.
        const BenchCrop crop =
            malt ? BenchCrop{3, 5.78, 62} : kBenchCrops[static_cast<std::size_t>((p - 2) % 11)];
        // Yield scales by 0.90 to 0.96; for field 2 that is 65 × 0.92 = 59.8.
        const double y = crop.likelyYield * (0.9 + 0.01 * (p % 7));
        const double price = crop.springPrice * (1.0 + 0.02 * (p % 5));
        store.Append();
        auto set = [&](const char* name, double v) { store.FieldByName(name).SetFloat(v); };
        store.FieldByName("ScenarioID").SetInteger(scenario);
        store.FieldByName("FieldID").SetInteger(p);
        store.FieldByName("Description").SetString("Quarter " + std::to_string(p));
        store.FieldByName("Unit").SetString("bushels");
        store.FieldByName("Crop").SetInteger(crop.code);
        store.FieldByName("SFI").SetInteger(p % 3 == 0 ? 2 : 1);
        set("Acres", 80 + 10 * (p % 9));
        set("YieldLow", 0.35 * y);
        set("YieldMost", y);
        set("YieldHigh", 1.45 * y);
        set("PriceLow", 0.7 * price);
        set("PriceMost", price);
        set("PriceHigh", 1.4 * price);
        store.FieldByName("Insurance").SetBoolean(true);
        store.FieldByName("SPE").SetBoolean(p % 2 == 0);
        store.FieldByName("CoverageLevel").SetInteger(1 + p % 4);
        set("CoverageAdjustment", 0.85 * y);
        double variable = 0;
        // Each of the fourteen costs is also summed into B; for field 1 they run 4.6, 6.1, … 24.1,
        // totalling 200.9.
        for (int k = 1; k <= 14; ++k) {
            const double cost = 3.0 + 1.5 * k + 0.1 * p;
            set(("B" + std::to_string(k)).c_str(), cost);
            variable += cost;
        }
        set("B", variable);
        // Fields 1, 5, 9, … pay no rent, so their C is 15.5 (C6 plus C7); other fields add their
        // rent C1, so field 2 gets 37 + 15.5 = 52.5.
        double fixed = 0;
        if (p % 4 == 1) { // share crop: a third of the crop, a third of seed, fertilizer, chemicals
            set("C2", 33);
            set("C3", 33);
            set("C5", 2);
        } else {
            set("C1", 35 + p % 6);
            fixed += 35 + p % 6;
        }
        set("C6", 6.5);
        set("C7", 9.0);
        set("C", fixed + 15.5);
        if (malt) {
            set("MaltBarley", 60);
            set("PriceLow2", 0.7 * 4.88);
            set("PriceMost2", 4.88);
            set("PriceHigh2", 1.4 * 4.88);
        }
        store.Post();
    }
}

} // namespace tillwise::testing
