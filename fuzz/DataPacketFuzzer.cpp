// libFuzzer target: reading a data packet from arbitrary bytes, both as a table that takes the
// packet's own definition (the built-in tables) and as the scenario store with its limits. A
// refused packet must throw DataPacketError and leave the table as it was; a store packet that is
// accepted must write and read back to the same records. Anything else (another exception, a
// sanitizer report, a hang, memory beyond the limit) is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "app/core/FarmState.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"

using namespace tillwise;

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "data packet fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);

    TTable open("open");
    try {
        ReadDataPacket(open, bytes);
    } catch (const DataPacketError&) {
        if (open.FieldCount() != 0 || open.StoredRowCount() != 0)
            finding("a refused packet changed a table without fields");
    }

    FarmState state;
    try {
        ReadDataPacket(state.store, bytes, kStorePacketLimits);
    } catch (const DataPacketError&) {
        if (state.store.StoredRowCount() != 0)
            finding("a refused packet changed the store");
        return 0;
    }
    if (state.store.StoredRowCount() > static_cast<int>(kStorePacketLimits.maxRows))
        finding("the store took more records than it can hold");
    const std::vector<std::uint8_t> written = WriteDataPacket(state.store);
    FarmState again;
    try {
        ReadDataPacket(again.store, written, kStorePacketLimits);
    } catch (const DataPacketError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        finding("a written store packet was refused");
    }
    if (WriteDataPacket(again.store) != written)
        finding("writing and reading the store did not restore it");
    return 0;
}
