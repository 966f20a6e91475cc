#pragma once
// TdmRisk, the data module: the built-in reference tables, the working tables cdsLocation and
// cdsMalt, and the scenario store cdsRisk with its operations.
//
// The reference tables are read-only after start-up. The crop list and the land use list are
// filtered by the farm's current risk area index, which the module reads through a callback
// (the main window owns the value); a crop the risk area does not offer is hidden from walking,
// Locate and keyed lookup alike.

#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "data/RiskTables.h"
#include "data/Table.h"

namespace tillwise {

class TdmRisk {
public:
    // Gives the data packet of a built-in table by name.
    using PacketSource = std::function<std::vector<std::uint8_t>(std::string_view tableName)>;

    // Start-up (DataModuleCreate): loads the built-in tables from `packets`, creates the
    // working tables and an empty store, and rebuilds cdsCLevel with its four rows. A damaged
    // packet throws DataPacketError. The insurance rate table, by far the largest, is not read
    // here (see cdsCIRates()); the module keeps `packets` for it, so whatever the source reads
    // must outlive the module.
    explicit TdmRisk(PacketSource packets);
    // Waits for a load of the rate table still under way on its helper thread.
    ~TdmRisk();
    TdmRisk(const TdmRisk&) = delete;
    TdmRisk& operator=(const TdmRisk&) = delete;

    TTable cdsCrops{"cdsCrops"};
    TTable cdsSFI{"cdsSFI"};
    TTable cdsCLevel{"cdsCLevel"};
    TTable cdsCIPrice{"cdsCIPrice"};
    TTable cdsPYMatrix{"cdsPYMatrix"};
    TTable cdsVCost{"cdsVCost"};
    TTable cdsTRWRA{"cdsTRWRA"};
    TTable cdsLocation{"cdsLocation"};
    TTable cdsMalt{"cdsMalt"};
    TTable cdsRisk{"cdsRisk"};

    // --- The insurance rate table, read on demand -----------------------------------------------
    // The rate table with its keyed lookup on (CropCode, TRW). The first use reads it from its
    // packet, or waits for the load LoadRatesInBackground started; later uses find it ready. A
    // damaged packet throws DataPacketError from this and every later use, and the other tables
    // stay usable.
    TTable& cdsCIRates();
    // Starts reading the rate table on a helper thread of its own, so it is ready by the time a
    // premium is asked for; the packet source is then called from that thread too. Does nothing
    // when the table is read or being read.
    void LoadRatesInBackground();

    // --- Risk area filters -------------------------------------------------------------------
    // The current risk area index (risk area - 1, -1 for none) as the main window holds it.
    void SetRiskAreaIndexSource(std::function<int()> source);
    int RiskAreaIndex() const;
    // Re-evaluates the crop and land use filters after the risk area changed.
    void Refilter();

    // --- Keyed lookups: true and the table on the row when found ------------------------------
    bool FindCrop(int code);
    bool FindCIPrice(int cropCode);
    bool FindPYMatrix(int code1, int code2);
    bool FindVCost(int cropCode, int soilCode, int sfi);
    bool FindCIRates(int cropCode, int trw);
    bool FindTRWRA(int trw);

    // --- Scenario store -------------------------------------------------------------------------
    // Deletes every record of scenario sNo; the others keep their order.
    void EmptyScenarioDataSet(int sNo);
    // Appends a copy of every record of iFrom under iTo (iTo must hold no records).
    void CopyScenarioDataSet(int iFrom, int iTo);
    // A scenario is blank when the store holds no record of it, whatever the records hold.
    bool ScenarioIsBlank(int scenarioId);
    // Moves to the record (scenarioId, fieldId); false when there is none.
    bool FindFieldRecord(int scenarioId, int fieldId);
    // Appends and posts a record with this key and every other field null; it becomes current.
    void AppendFieldRecord(int scenarioId, int fieldId);
    // Overwrites fields 3..52 of the current store record from the current record of a
    // per-column table, position by position.
    void WriteFieldRecord(const TTable& column);
    // Copies all 52 fields of the current store record into the current record of a per-column
    // table, which must be in edit mode.
    void ReadFieldRecord(TTable& column) const;
    // Removes the current store record.
    void DeleteFieldRecord();
    // Removes every record.
    void ClearStore();
    std::vector<std::uint8_t> StoreToPacket() const;
    // Replaces the store's content; a damaged packet leaves the store unchanged and throws.
    void StoreFromPacket(std::span<const std::uint8_t> packet);

private:
    void LoadBuiltIn(TTable& table, std::string_view name);
    // Reads the rate table once; a failure is kept for every use to report.
    void LoadRates();

    PacketSource packets_;
    std::function<int()> riskAreaIndex_;
    TTable rates_{"cdsCIRates"};
    std::once_flag ratesLoaded_;
    std::exception_ptr ratesFailure_; // written inside the once call only
    std::once_flag ratesLoaderStarted_;
    std::thread ratesLoader_;
};

} // namespace tillwise
