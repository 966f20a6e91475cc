/*
 * Loads the three short lists from the packets of the reference tables in use, then names a crop
 * and land use by code, falling back to the kind of list and the code when a list has no entry.
 */
#include "BuiltInLists.h"

#include "data/DataPacket.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise::cli {

namespace {

void Load(TTable& table) {
    // The table's built-in fields are defined first, then its records are read from the packet of
    // the same name.
    DefineBuiltInTable(table, table.Name());
    ReadDataPacket(table, TablesInUse().Packet(table.Name()));
}

std::string TextOf(TTable& list, int code, const char* field, const char* otherwise) {
    if (list.Locate("Code", TValue(std::int32_t(code))))
        return list.AsString(field);
    return std::string(otherwise) + " " + std::to_string(code);
}

} // namespace

TReferenceTables& TablesInUse() {
    // A function-local static, built on the first call and shared by every later one; the lambda
    // supplies the embedded packet for a table name.
    static TReferenceTables tables(InstalledTablesFolder(),
                                   [](std::string_view name) { return BuiltInTablePacket(name); });
    return tables;
}

BuiltInLists::BuiltInLists() {
    Load(crops);
    Load(landUses);
    Load(coverageLevels);
}

std::string BuiltInLists::CropAndLandUse(int crop, int landUse) {
    return TextOf(crops, crop, "CropName", "crop") + ", " +
           TextOf(landUses, landUse, "Description", "land use");
}

} // namespace tillwise::cli
