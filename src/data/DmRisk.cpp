#include "data/DmRisk.h"

#include <array>
#include <stdexcept>
#include <string>

#include "data/DataPacket.h"

namespace tillwise {

namespace {
constexpr int kFieldsPerScenario = 32;
}

TdmRisk::TdmRisk(PacketSource packets)
    : packets_(std::move(packets)), riskAreaIndex_([] { return -1; }) {
    LoadBuiltIn(cdsCrops, "cdsCrops");
    LoadBuiltIn(cdsSFI, "cdsSFI");
    LoadBuiltIn(cdsCLevel, "cdsCLevel");
    LoadBuiltIn(cdsCIPrice, "cdsCIPrice");
    LoadBuiltIn(cdsPYMatrix, "cdsPYMatrix");
    LoadBuiltIn(cdsVCost, "cdsVCost");
    LoadBuiltIn(cdsTRWRA, "cdsTRWRA");

    cdsCrops.SetLookupKey({"Code"});
    cdsCIPrice.SetLookupKey({"CropCode"});
    cdsPYMatrix.SetLookupKey({"Code1", "Code2"});
    cdsTRWRA.SetLookupKey({"TRW"});

    // Whatever coverage levels the packet held, the list is exactly these four.
    cdsCLevel.EmptyDataSet();
    const std::array<const char*, 4> levels = {"50%", "60%", "70%", "80%"};
    for (int i = 0; i < 4; ++i)
        cdsCLevel.AppendRow({i + 1, std::string(levels[i])});
    cdsCLevel.First();

    const int raField = cdsCrops.FieldIndex("RA1");
    cdsCrops.SetFilter([this, raField](const TTable& t, int row) {
        const int r = RiskAreaIndex();
        return r >= 0 && r < kRiskAreaCount && t.BoolAt(row, raField + r);
    });
    cdsCrops.SetFiltered(true);
    const int codeField = cdsSFI.FieldIndex("Code");
    cdsSFI.SetFilter([this, codeField](const TTable& t, int row) {
        const int r = RiskAreaIndex();
        return t.IntAt(row, codeField) != 3 || (r >= 1 && r <= 4);
    });
    cdsSFI.SetFiltered(true);

    cdsLocation.Define(LocationFields());
    cdsMalt.Define(MaltFields());
    cdsMalt.SetIndex({"Percentage", "FieldID"}, true);
    cdsRisk.Define(FieldRecordFields());
    cdsRisk.SetIndex({"ScenarioID", "FieldID"}, true);
    cdsRisk.SetLookupKey({"ScenarioID", "FieldID"});
}

TdmRisk::~TdmRisk() {
    if (ratesLoader_.joinable())
        ratesLoader_.join();
}

void TdmRisk::LoadBuiltIn(TTable& table, std::string_view name) {
    DefineBuiltInTable(table, name);
    const std::vector<std::uint8_t> packet = packets_(name);
    ReadDataPacket(table, packet);
}

// The table is only touched inside the once call until it has returned, and every use goes
// through the once flag first, so the helper thread and the users never meet on it.
void TdmRisk::LoadRates() {
    std::call_once(ratesLoaded_, [this] {
        try {
            LoadBuiltIn(rates_, "cdsCIRates");
            rates_.SetLookupKey({"CropCode", "TRW"});
        } catch (...) {
            // Kept for every use to report; no use gets to see the table then.
            ratesFailure_ = std::current_exception();
        }
    });
}

void TdmRisk::LoadRatesInBackground() {
    std::call_once(ratesLoaderStarted_,
                   [this] { ratesLoader_ = std::thread([this] { LoadRates(); }); });
}

TTable& TdmRisk::cdsCIRates() {
    LoadRates();
    if (ratesFailure_)
        std::rethrow_exception(ratesFailure_);
    return rates_;
}

void TdmRisk::SetRiskAreaIndexSource(std::function<int()> source) {
    riskAreaIndex_ = std::move(source);
    Refilter();
}

int TdmRisk::RiskAreaIndex() const {
    return riskAreaIndex_();
}

void TdmRisk::Refilter() {
    cdsCrops.Refilter();
    cdsSFI.Refilter();
}

bool TdmRisk::FindCrop(int code) {
    return cdsCrops.FindKey(code);
}
bool TdmRisk::FindCIPrice(int cropCode) {
    return cdsCIPrice.FindKey(cropCode);
}
bool TdmRisk::FindPYMatrix(int code1, int code2) {
    return cdsPYMatrix.FindKey(code1, code2);
}
bool TdmRisk::FindCIRates(int cropCode, int trw) {
    return cdsCIRates().FindKey(cropCode, trw);
}
bool TdmRisk::FindTRWRA(int trw) {
    return cdsTRWRA.FindKey(trw);
}

bool TdmRisk::FindVCost(int cropCode, int soilCode, int sfi) {
    // 316 rows: a search is cheap enough and keeps the lookup on the three key fields.
    return cdsVCost.Locate({"CropCode", "SoilCode", "SFI"}, {cropCode, soilCode, sfi});
}

// ------------------------------------------------------------------------------- the store

// Every operation on the store is all or nothing: a refused step puts the store back as it was.

void TdmRisk::EmptyScenarioDataSet(int sNo) {
    cdsRisk.AllOrNothing([&] {
        cdsRisk.First();
        while (!cdsRisk.Eof()) {
            if (cdsRisk.AsInteger("ScenarioID") == sNo)
                cdsRisk.Delete();
            else
                cdsRisk.Next();
        }
    });
}

void TdmRisk::CopyScenarioDataSet(int iFrom, int iTo) {
    // Two passes, so the appended records are never visited as sources. A record of iTo that
    // is still there refuses the copy with a key violation and nothing copied.
    cdsRisk.AllOrNothing([&] {
        std::vector<std::vector<TValue>> buffer;
        buffer.reserve(kFieldsPerScenario);
        for (cdsRisk.First(); !cdsRisk.Eof(); cdsRisk.Next()) {
            if (cdsRisk.AsInteger("ScenarioID") != iFrom)
                continue;
            std::vector<TValue> row(kStoreFieldCount);
            for (int f = 0; f < kStoreFieldCount; ++f)
                row[f] = cdsRisk.Get(f);
            row[0] = iTo;
            buffer.push_back(std::move(row));
        }
        for (const auto& row : buffer) {
            cdsRisk.Append();
            for (int f = 0; f < kStoreFieldCount; ++f)
                cdsRisk.Fields(f).SetValue(row[f]);
            cdsRisk.Post();
        }
    });
}

bool TdmRisk::ScenarioIsBlank(int scenarioId) {
    return !cdsRisk.Locate("ScenarioID", scenarioId);
}

bool TdmRisk::FindFieldRecord(int scenarioId, int fieldId) {
    return cdsRisk.FindKey(scenarioId, fieldId);
}

void TdmRisk::AppendFieldRecord(int scenarioId, int fieldId) {
    cdsRisk.AllOrNothing([&] {
        cdsRisk.Append();
        cdsRisk.FieldByName("ScenarioID").SetInteger(scenarioId);
        cdsRisk.FieldByName("FieldID").SetInteger(fieldId);
        cdsRisk.Post();
    });
}

void TdmRisk::WriteFieldRecord(const TTable& column) {
    if (column.FieldCount() != kStoreFieldCount)
        throw TableError("a field record has 52 fields");
    cdsRisk.AllOrNothing([&] {
        cdsRisk.Edit();
        for (int f = 2; f < kStoreFieldCount; ++f)
            cdsRisk.Fields(f).SetValue(column.Get(f));
        cdsRisk.Post();
    });
}

void TdmRisk::ReadFieldRecord(TTable& column) const {
    if (column.FieldCount() != kStoreFieldCount)
        throw TableError("a field record has 52 fields");
    column.AllOrNothing([&] {
        for (int f = 0; f < kStoreFieldCount; ++f)
            column.Fields(f).SetValue(cdsRisk.Get(f));
    });
}

void TdmRisk::DeleteFieldRecord() {
    cdsRisk.Delete();
}

void TdmRisk::ClearStore() {
    cdsRisk.EmptyDataSet();
}

std::vector<std::uint8_t> TdmRisk::StoreToPacket() const {
    return WriteDataPacket(cdsRisk);
}

void TdmRisk::StoreFromPacket(std::span<const std::uint8_t> packet) {
    ReadDataPacket(cdsRisk, packet, kStorePacketLimits);
}

} // namespace tillwise
