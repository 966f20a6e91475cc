#pragma once
// The three short lists the command line names things by: the crops, the land uses and the
// coverage levels, read from their packets alone (the data module's large insurance tables play
// no part and cost most of its loading time). They come from the reference tables in use.

#include "app/core/InstalledTables.h"
#include "data/Table.h"

#include <string>

namespace tillwise::cli {

// The reference tables a command reads: the imported ones where there are, the built-in ones for
// the rest. Read once per process.
TReferenceTables& TablesInUse();

struct BuiltInLists {
    TTable crops{"cdsCrops"};
    TTable landUses{"cdsSFI"};
    TTable coverageLevels{"cdsCLevel"};

    BuiltInLists();
    // "canola_arg, Stubble": the crop's name and its land use; a code without an entry shows as
    // "crop 77" or "land use 9".
    std::string CropAndLandUse(int crop, int landUse);
};

} // namespace tillwise::cli
