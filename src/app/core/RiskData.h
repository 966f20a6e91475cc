#pragma once
// TRiskData: the scenario file (".crs"), which holds the farm's whole working state.
//
// Layout (integers little-endian): a 256-byte header (magic 19621210, format version, packet
// length, zeros), then the body: the legacy value block (8 x 32 x 40 floats), the eight soil type
// indexes, the eight risk area indexes, TRW (from version 911), the eight descriptions (a length
// byte and 50 bytes of the Windows-1252 code page each), the packet length and the scenario store
// as a data packet (from version 909). Every whole 4-byte word of the body, counted from offset
// 256, is stored complemented; a tail of one to three bytes is stored as it is.
//
// Version history: 907 has a legacy block of 16 fields per scenario, no location and no packet;
// 908 the full legacy block, no location and no packet (both rebuild the store from the legacy
// block); 909 and 910 add the packet; 911 adds TRW.
//
// Opening parses the whole file into a fresh state and replaces the caller's state only when the
// file was good; otherwise it throws a ScenarioFileError and the caller's state is unchanged.
// Saving writes a temporary file in the target's folder and lets it take the target's place only
// when complete, so a failed save never destroys the previous file (see ReplaceFileContents).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/FarmState.h"

namespace tillwise {

class ProgramPaths;

// A problem with a scenario file, with the text the program shows (or the command line prints).
class ScenarioFileError : public std::runtime_error {
public:
    enum class Kind {
        NotAScenarioFile, // the file does not start with the magic number
        Damaged,          // right magic, but truncated or inconsistent
        CannotRead,       // the system refused to read the file
        CannotWrite,      // the system refused to write the file
    };
    ScenarioFileError(Kind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    Kind GetKind() const { return kind_; }
    // Title of the message box that shows it.
    static constexpr const char* Title() { return "Error"; }

private:
    Kind kind_;
};

// What the window needs after an open besides the state itself.
struct OpenedScenarioFile {
    std::int32_t version = 0;
    // From version 911 the file carries a land location: the window fills its location edits
    // from TRW and runs the location entry once. Older files leave the edits empty (TRW is 0).
    bool hasLocation = false;
};

class TRiskData {
public:
    // The crop's unit of yield as the crop list filtered by the given risk area index shows it;
    // empty when the crop is not offered there. Filled from the data module by the program.
    using CropUnitLookup = std::function<std::string(int cropCode, int riskAreaIndex)>;

    static constexpr std::int32_t HeaderSize = 256;
    static constexpr std::uint32_t kMagic = 19621210;
    static constexpr std::int32_t kVersion = 911;
    static constexpr const char* kInvalidFileText = "Invalid Data File";

    TRiskData() = default;
    // Create: FileName is the program's own path with extension ".crs".
    explicit TRiskData(const ProgramPaths& paths);

    // Path of the current scenario file.
    std::filesystem::path FileName;

    // Writes the state to FileName in the current format. Throws ScenarioFileError (CannotWrite,
    // with the system's reason); the previous file then stays as it was.
    void Save(const TTable& store, const FarmValues& values) const;
    void Save(const FarmState& state) const { Save(state.store, state.values); }

    // Reads FileName into the state. Nothing when the file does not exist. Throws
    // ScenarioFileError when the file is refused; the state then stays exactly as it was.
    std::optional<OpenedScenarioFile> Open(TTable& store, FarmValues& values,
                                           const CropUnitLookup& unitOf) const;
    std::optional<OpenedScenarioFile> Open(FarmState& state, const CropUnitLookup& unitOf) const {
        return Open(state.store, state.values, unitOf);
    }
    // The same as Open over a file image held in memory (FileName only names it in messages).
    OpenedScenarioFile OpenImage(std::span<const std::uint8_t> image, TTable& store,
                                 FarmValues& values, const CropUnitLookup& unitOf) const;

    // Rebuilds the store from the legacy value block of `values`; the Unit of a record comes from
    // the crop list filtered by scenario 1's risk area index of `values`. Throws
    // ScenarioFileError (Damaged) for a value that cannot be a land use or coverage level index;
    // the store is then unchanged.
    static void LoadOldData(TTable& store, const FarmValues& values, const CropUnitLookup& unitOf);

    // The main window's caption after an open or save: the product name, the file's name and
    // its folder.
    std::string Caption() const;
    // The file name panel: the file's name without folder and extension.
    std::string FileNamePanelText() const;
};

// The bytes of a scenario file of the current format for the state.
std::vector<std::uint8_t> EncodeScenarioFile(const TTable& store, const FarmValues& values);

} // namespace tillwise
