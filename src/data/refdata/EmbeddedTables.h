#pragma once
// The built-in reference tables as compiled into the program: each table's data packet,
// compressed. The data module reads them through BuiltInTablePacket.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tillwise {

namespace embedded {
struct TEmbeddedTable {
    const char* name;
    std::size_t offset;         // into kTableData
    std::size_t compressedSize; // zlib stream
    std::size_t packetSize;     // the data packet
};
extern const unsigned char kTableData[];
extern const TEmbeddedTable kTables[];
extern const std::size_t kTableCount;
} // namespace embedded

// The names of the embedded tables.
std::vector<std::string_view> BuiltInTableNames();
// The data packet of the named built-in table; throws std::out_of_range for an unknown name and
// std::runtime_error when the embedded data cannot be unpacked.
std::vector<std::uint8_t> BuiltInTablePacket(std::string_view name);
// Bytes the compressed tables add to the program.
std::size_t BuiltInTablesCompressedSize();
// The edition of the built-in tables: "2020." and a fingerprint of their bytes, so any change of
// a built-in table changes it.
std::string BuiltInTablesEdition();

} // namespace tillwise
