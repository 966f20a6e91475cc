#pragma once
// Reference tables an adviser imported, kept in the user's data folder and used in place of the
// built-in ones.
//
// The folder holds one edition folder and a file `current` naming it. An edition folder holds a
// data packet per imported table and a manifest: each table's edition name, import date, size
// and checksum. An import writes a complete new edition folder beside the old one (the tables
// it brings and the imported tables it keeps), and only then replaces `current` in one rename:
// an import that is interrupted or refused leaves the previous edition in use. A reset removes
// `current`, and the built-in tables are back.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ReferenceTableImport.h"

namespace tillwise {

// The user's data folder for the program: $TILLWISE_DATA_HOME when set (tests point it at a
// folder of their own), else $XDG_DATA_HOME/tillwise, else ~/.local/share/tillwise. Never the
// program's own folder.
std::filesystem::path UserDataFolder();
// Where the imported reference tables are kept in it.
std::filesystem::path InstalledTablesFolder();

// A damaged installation or an installing that failed: a sentence for the user.
class InstalledTablesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TableEdition {
    std::string table;
    std::string edition; // the name given on import
    std::string date;    // the import date, YYYY-MM-DD
};

// The installed tables as one edition folder holds them. Opening checks the manifest and that
// every table's file is there with its size; reading a packet checks its checksum. The files are
// held open, so an import or reset by another process while this one runs leaves it its tables.
class TInstalledTables {
public:
    // Nothing installed (or an empty path): an empty value. A damaged installation throws
    // InstalledTablesError.
    static TInstalledTables Open(const std::filesystem::path& folder);
    TInstalledTables() = default;
    TInstalledTables(TInstalledTables&& other) noexcept { *this = std::move(other); }
    TInstalledTables& operator=(TInstalledTables&& other) noexcept;
    ~TInstalledTables();

    bool Empty() const { return tables_.empty(); }
    // The imported tables in the order of kBuiltInTables.
    std::vector<TableEdition> Editions() const;
    const TableEdition* EditionOf(std::string_view table) const;
    // The packet of an installed table; throws InstalledTablesError when it is not installed or
    // its file no longer holds what was installed.
    std::vector<std::uint8_t> Packet(std::string_view table) const;

private:
    void Close();
    struct Entry {
        TableEdition edition;
        std::uint64_t size = 0;
        std::uint32_t checksum = 0;
        int fd = -1;
    };
    std::filesystem::path editionFolder_;
    std::map<std::string, Entry, std::less<>> tables_;
};

// Installs the tables of `import` as edition `editionName` of `date`, keeping the imported
// tables of the previous edition the import does not replace. Throws InstalledTablesError when
// the tables cannot be written, or while another import or reset of the folder is under way;
// the previous edition then stays in use. Returns notes for the user: a damaged previous edition
// is not kept.
std::vector<std::string> InstallReferenceTables(const std::filesystem::path& folder,
                                                const ReferenceImport& import,
                                                const std::string& editionName,
                                                const std::string& date);

// Returns to the built-in tables. False when none were installed. Throws InstalledTablesError
// while another import or reset of the folder is under way.
bool ResetReferenceTables(const std::filesystem::path& folder);

// An edition name a user gives: not empty, at most 60 characters, no control characters.
// Returns the reason it is refused, or nothing.
std::optional<std::string> EditionNameProblem(std::string_view name);

// Today's date in the local time zone as YYYY-MM-DD.
std::string TodayText();

// The tables the program and the command line load: the installed ones where there are, the
// built-in ones for the rest. A damaged installation never stops the program: its tables are
// not used, the built-in ones are, and Problems() says so.
class TReferenceTables {
public:
    using PacketSource = std::function<std::vector<std::uint8_t>(std::string_view tableName)>;
    TReferenceTables(const std::filesystem::path& folder, PacketSource builtIn);

    // The packet of a table in use; safe to call from the helper thread that reads the rates.
    std::vector<std::uint8_t> Packet(std::string_view table);
    PacketSource Source() {
        return [this](std::string_view table) { return Packet(table); };
    }
    // `builtIn` when every table is built in, else the edition names in use, newest first,
    // followed by " + " and `builtIn` when some tables are still built in.
    std::string Edition(const std::string& builtIn = "built-in") const;
    const TInstalledTables& Installed() const { return installed_; }
    // What went wrong with the installed tables, one sentence each (empty when nothing did).
    std::vector<std::string> Problems() const;
    // Called with each problem found from now on, on the thread that found it (a damaged rate
    // table is found on the helper thread that reads it).
    void SetProblemHandler(std::function<void(const std::string&)> handler);

    // The tables this process reads, as the program noted them when it loaded them: the run stamp
    // and the about page name their edition. Null when none were noted (the edition is then
    // what the user's data folder holds). Note(nullptr) forgets them.
    static const TReferenceTables* InUse();
    static void NoteInUse(const TReferenceTables* tables);

private:
    PacketSource builtIn_;
    TInstalledTables installed_;
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::vector<std::string> problems_;
    std::vector<std::string> fellBack_; // installed tables that could not be read
    std::function<void(const std::string&)> onProblem_;
};

} // namespace tillwise
