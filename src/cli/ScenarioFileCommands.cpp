/*
 * Opens scenario files for the commands and implements info and convert. OpenScenarioFile reads a
 * file through TRiskData into a FarmState and throws ScenarioFileError when the file cannot be
 * opened; BuiltInCropUnits gives the crop unit lookup that reading needs. info prints the farm
 * values and every stored record as text or JSON. convert saves what was opened in TRiskData's
 * current format.
 */
#include "ScenarioFileCommands.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include "BuiltInLists.h"
#include "TerminalText.h"
#include "data/DmRisk.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise::cli {

namespace {

// For people: ten significant digits, so 200.89999999999998 reads 200.9 (the JSON keeps every
// digit).
std::string number(double v) {
    // Non-finite values get fixed names, which valueJson also uses in place of numbers that JSON
    // cannot hold.
    if (!std::isfinite(v))
        return std::isnan(v) ? "nan" : (v > 0 ? "inf" : "-inf");
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    return buffer;
}

std::string valueText(const TValue& v) {
    // Each alternative of the value prints in its own form; strings are quoted and passed through
    // TerminalText, and any other alternative prints as null.
    if (auto p = std::get_if<std::int32_t>(&v))
        return std::to_string(*p);
    if (auto p = std::get_if<double>(&v))
        return number(*p);
    if (auto p = std::get_if<bool>(&v))
        return *p ? "true" : "false";
    if (auto p = std::get_if<std::string>(&v))
        return "\"" + TerminalText(*p) + "\"";
    return "null";
}

nlohmann::json valueJson(const TValue& v) {
    if (auto p = std::get_if<std::int32_t>(&v))
        return *p;
    if (auto p = std::get_if<double>(&v))
        return std::isfinite(*p) ? nlohmann::json(*p) : nlohmann::json(number(*p));
    if (auto p = std::get_if<bool>(&v))
        return *p;
    if (auto p = std::get_if<std::string>(&v))
        return *p;
    return nullptr;
}

std::string riskAreaText(int index) {
    // The stored index is 0-based and is shown 1-based; a negative or too large index, such as the
    // -1 of no area, shows "none".
    return index >= 0 && index < kRiskAreaCount ? std::to_string(index + 1) : "none";
}

std::string soilTypeText(int index) {
    // Indices 0 to 4 name one of the soil types; any other index shows "none".
    return index >= 0 && index < 5 ? std::string(kSoilTypes[static_cast<std::size_t>(index)])
                                   : "none";
}

} // namespace

TRiskData::CropUnitLookup BuiltInCropUnits() {
    // The lookup's state lives in one shared object, so every copy of the returned function uses
    // the same module and the same remembered risk area.
    struct Crops {
        std::unique_ptr<TdmRisk> module;
        int riskAreaIndex = -1;
    };
    auto crops = std::make_shared<Crops>();
    return [crops](int cropCode, int riskAreaIndex) -> std::string {
        // The crop module and its tables are built on the first lookup, so opening a file that
        // needs no crop unit never loads them.
        if (!crops->module) {
            crops->module = std::make_unique<TdmRisk>(TablesInUse().Source());
            // The module asks this source for the risk area when it filters. A raw pointer avoids
            // a cycle, since Crops owns the module that would hold the pointer.
            crops->module->SetRiskAreaIndexSource([c = crops.get()] { return c->riskAreaIndex; });
        }
        // Refiltering happens only when the risk area asked for differs from the last one, so a
        // series of lookups in one area reuses the filter.
        if (crops->riskAreaIndex != riskAreaIndex) {
            crops->riskAreaIndex = riskAreaIndex;
            crops->module->Refilter();
        }
        // A crop that FindCrop does not find gives an empty unit.
        if (!crops->module->FindCrop(cropCode))
            return {};
        return crops->module->cdsCrops.AsString("Unit");
    };
}

OpenedScenarioFile OpenScenarioFile(const std::string& file, FarmState& state,
                                    const TRiskData::CropUnitLookup& unitOf) {
    TRiskData riskData;
    riskData.FileName = file;
    auto opened = riskData.Open(state, unitOf);
    // Open gives no value when the file cannot be read; the error names the file and is thrown to
    // the caller.
    if (!opened)
        throw ScenarioFileError(ScenarioFileError::Kind::CannotRead,
                                "Cannot open file \"" + file + "\". No such file or directory");
    return *opened;
}

void WriteInfoText(const std::string& file, const OpenedScenarioFile& opened,
                   const FarmState& state, std::ostream& out) {
    const FarmValues& v = state.values;
    out << "File: " << TerminalText(file) << "\n";
    out << "Format version: " << opened.version << "\n";
    out << "Location: " << LocationText(v.TRW) << "\n";
    out << "Risk area: " << riskAreaText(v.riskAreaIndex[0]) << "\n";
    out << "Soil type: " << soilTypeText(v.soilTypeIndex[0]) << "\n";
    out << "Descriptions:\n";
    for (int s = 0; s < kScenarioCount; ++s)
        out << "  Scenario " << s + 1 << ": " << TerminalText(v.descriptions[s]) << "\n";

    const TTable& store = state.store;
    out << "Records: " << store.StoredRowCount() << " (blank fields not listed)\n";
    for (int row : store.Order()) {
        // Columns 0 and 1 hold the scenario and field numbers; the loop lists the remaining
        // columns and leaves out null ones.
        out << "  Scenario " << store.IntAt(row, 0) << ", field " << store.IntAt(row, 1) << ":";
        for (int f = 2; f < store.FieldCount(); ++f)
            if (!store.IsNullAt(row, f))
                out << " " << TerminalText(store.Def(f).name) << "="
                    << valueText(store.ValueAt(row, f));
        out << "\n";
    }
}

void WriteInfoJson(const std::string& file, const OpenedScenarioFile& opened,
                   const FarmState& state, std::ostream& out) {
    const FarmValues& v = state.values;
    nlohmann::ordered_json j;
    j["file"] = file;
    j["version"] = opened.version;
    j["TRW"] = v.TRW;
    // Location is null when DecodeTRW cannot read the TRW value, which is still written as stored.
    if (const auto l = DecodeTRW(v.TRW)) {
        j["Location"] = {{"Township", l->township}, {"Range", l->range}, {"Meridian", l->meridian}};
    } else {
        j["Location"] = nullptr;
    }
    j["SoilType"] = v.soilTypeIndex;
    j["RiskArea"] = v.riskAreaIndex;
    j["Descriptions"] = v.descriptions;
    nlohmann::ordered_json records = nlohmann::ordered_json::array();
    const TTable& store = state.store;
    for (int row : store.Order()) {
        nlohmann::ordered_json record;
        // Unlike the text form, every column is written, with null values as JSON null.
        for (int f = 0; f < store.FieldCount(); ++f)
            record[store.Def(f).name] = valueJson(store.ValueAt(row, f));
        records.push_back(std::move(record));
    }
    j["Records"] = std::move(records);
    // The replace handler writes invalid UTF-8 in names or strings as replacement characters
    // instead of throwing during dump.
    out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

void AddScenarioFileCommands(CLI::App& app) {
    struct InfoOptions {
        std::string file;
        bool json = false;
    };
    // The options object is shared with the callback, which runs after this function returns.
    auto info = std::make_shared<InfoOptions>();
    auto* infoCommand = app.add_subcommand(
        "info", "Show a scenario file: format version, farm values, descriptions, records");
    infoCommand->add_option("FILE", info->file, "Scenario file (.crs) of any version")->required();
    infoCommand->add_flag("--json", info->json, "Write JSON instead of text");
    infoCommand->callback([info] {
        FarmState state;
        const OpenedScenarioFile opened = OpenScenarioFile(info->file, state, BuiltInCropUnits());
        if (info->json)
            WriteInfoJson(info->file, opened, state, std::cout);
        else
            WriteInfoText(info->file, opened, state, std::cout);
    });

    struct ConvertOptions {
        std::string in;
        std::string out;
    };
    auto convert = std::make_shared<ConvertOptions>();
    auto* convertCommand = app.add_subcommand(
        "convert", "Open a scenario file of any version and save it in the current format");
    convertCommand->add_option("IN", convert->in, "Scenario file to read")->required();
    convertCommand->add_option("OUT", convert->out, "Scenario file to write")->required();
    convertCommand->callback([convert] {
        FarmState state;
        // Opening reads any format version the reader knows; Save then writes the state to OUT in
        // TRiskData::kVersion, which the message reports next to the version read.
        const OpenedScenarioFile opened = OpenScenarioFile(convert->in, state, BuiltInCropUnits());
        TRiskData riskData;
        riskData.FileName = convert->out;
        riskData.Save(state);
        std::cout << "Converted " << TerminalText(convert->in) << " (version " << opened.version
                  << ") to " << TerminalText(convert->out) << " (version " << TRiskData::kVersion
                  << ")\n";
    });
}

} // namespace tillwise::cli
