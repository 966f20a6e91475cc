/*
 * Serves the built-in tables compiled into kTableData. Each kTables entry locates one zlib stream
 * by offset and compressed size and records the size of the unpacked data packet.
 * BuiltInTablePacket inflates a stream into a buffer of exactly that size, and the edition
 * fingerprint hashes the compressed bytes.
 */
#include "data/refdata/EmbeddedTables.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace tillwise {

std::vector<std::string_view> BuiltInTableNames() {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < embedded::kTableCount; ++i)
        names.emplace_back(embedded::kTables[i].name);
    return names;
}

std::vector<std::uint8_t> BuiltInTablePacket(std::string_view name) {
    for (std::size_t i = 0; i < embedded::kTableCount; ++i) {
        const auto& t = embedded::kTables[i];
        // A linear scan by name, so with two entries of one name the first wins.
        if (name != t.name)
            continue;
        std::vector<std::uint8_t> packet(t.packetSize);
        uLongf size = static_cast<uLongf>(packet.size());
        const int rc = uncompress(packet.data(), &size, embedded::kTableData + t.offset,
                                  static_cast<uLong>(t.compressedSize));
        // A zlib error or a stream that unpacks to fewer bytes than the recorded packet size both
        // throw.
        if (rc != Z_OK || size != t.packetSize)
            throw std::runtime_error("the built-in table " + std::string(name) +
                                     " cannot be unpacked");
        return packet;
    }
    throw std::out_of_range("there is no built-in table " + std::string(name));
}

std::string BuiltInTablesEdition() {
    // FNV-1a over the compressed tables.
    std::uint32_t hash = 2166136261u;
    // Hashes the first `size` bytes of kTableData, where `size` is the sum of all tables'
    // compressed sizes.
    const std::size_t size = BuiltInTablesCompressedSize();
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= embedded::kTableData[i];
        hash *= 16777619u;
    }
    // Five prefix characters, eight hex digits and the terminator need 14 bytes.
    char text[16];
    std::snprintf(text, sizeof text, "2020.%08x", static_cast<unsigned>(hash));
    return text;
}

std::size_t BuiltInTablesCompressedSize() {
    std::size_t size = 0;
    for (std::size_t i = 0; i < embedded::kTableCount; ++i)
        size += embedded::kTables[i].compressedSize;
    return size;
}

} // namespace tillwise
