#pragma once
// The binary table packet: the format of the built-in tables and of the scenario store inside a
// scenario file.
//
// Layout: a 24-byte header (magic 96 19 E0 BD, version words, field count, row count, metadata
// length), the field descriptors, the table properties, then the rows. A row is a status byte, a
// null map of 2 bits per field, and the values of the non-null fields. Integers are little-endian;
// texts are Windows-1252 bytes in the packet and UTF-8 in memory.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

namespace tillwise {

class TTable;

class DataPacketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reader accepts beyond the layout itself. The built-in tables are read without limits;
// the scenario store inside a scenario file is read with the store's own limits.
struct DataPacketLimits {
    // A packet claiming more rows is refused before anything is allocated for them.
    std::size_t maxRows = std::numeric_limits<std::size_t>::max();
    // Refuse any row whose status byte is not 0 (no change log), naming the row by its key.
    bool plainRowsOnly = false;
};

// Writes the table's records in table order, all with status 0 and no change log.
std::vector<std::uint8_t> WriteDataPacket(const TTable& table);

// Replaces the table's records by the current rows of the packet (rows of a change log that were
// superseded or deleted are left out). When the table has no fields yet it takes the packet's
// definition; otherwise every field of the packet must be a field of the table of a matching
// kind, and fields the packet lacks stay null. A damaged packet is refused with a
// DataPacketError and the table is left exactly as it was.
void ReadDataPacket(TTable& table, std::span<const std::uint8_t> bytes,
                    const DataPacketLimits& limits);
inline void ReadDataPacket(TTable& table, std::span<const std::uint8_t> bytes) {
    ReadDataPacket(table, bytes, DataPacketLimits{});
}

} // namespace tillwise
