#pragma once
// The data module loaded once from the embedded tables, shared by the tests that only read it.

#include "data/DmRisk.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise::testing {

inline TdmRisk& LoadedDataModule() {
    static TdmRisk module([](std::string_view name) { return BuiltInTablePacket(name); });
    return module;
}

} // namespace tillwise::testing
