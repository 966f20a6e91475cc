/*
 * Keeps imported reference tables in a per-user folder and decides, table by table, whether the
 * imported or the built-in copy is read. An import writes every table into a hidden staging folder
 * with a manifest of edition, date, size and CRC. It then renames that folder to an edition
 * folder, and only after that rewrites the file "current" to name it, so readers see the old
 * edition or the new one and never half of one. TInstalledTables opens the edition that "current"
 * names and keeps a descriptor per table. TReferenceTables serves each table from it, falls back
 * to the built-in packet when a file no longer matches its manifest, and records the problem.
 */
#include "app/core/InstalledTables.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/ReplaceFile.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"

namespace tillwise {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestFile = "manifest.txt";
// The first line of every manifest; Open refuses an edition whose manifest starts any other way.
constexpr const char* kManifestFirstLine = "Tillwise$ reference tables 1";
// Holds the name of the edition folder in use; while it is absent the built-in tables are used.
constexpr const char* kCurrentFile = "current";
constexpr const char* kEditionPrefix = "edition-";
// Unfinished imports; the leading dot keeps them apart from edition folders, and
// RemoveOtherEditions clears both kinds.
constexpr const char* kStagingPrefix = ".new-";
constexpr const char* kLockFile = ".lock";

// A table named X is stored as X.packet in the edition folder.
std::string PacketFileName(std::string_view table) {
    return std::string(table) + ".packet";
}

std::uint32_t Checksum(const std::vector<std::uint8_t>& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // zlib's crc32 takes its length as uInt, so the bytes are fed in parts of at most 1 GiB;
        // an empty vector gives crc32's start value 0.
        const std::size_t n = std::min<std::size_t>(bytes.size() - done, 1u << 30);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<std::uint32_t>(crc);
}

[[noreturn]] void Damaged(const fs::path& folder, const std::string& what) {
    throw InstalledTablesError("The imported reference tables in " + folder.string() +
                               " are damaged: " + what + ".");
}

bool IsBuiltInTableName(std::string_view name) {
    return std::find(kBuiltInTables.begin(), kBuiltInTables.end(), name) != kBuiltInTables.end();
}

std::optional<std::string> ReadSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Reaching the end of the file sets only eofbit and failbit; badbit marks a real read error.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

// Writes a new file completely and durably; throws InstalledTablesError.
void WriteNewFile(const fs::path& path, const void* data, std::size_t size) {
    // O_EXCL makes an existing file an error, so this only ever creates files and never overwrites
    // one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        throw InstalledTablesError("cannot create " + path.string() + ": " + std::strerror(errno));
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. A write
    // interrupted by a signal is repeated, and a write of nothing counts as a failure.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = errno;
            ::close(fd);
            throw InstalledTablesError("cannot write " + path.string() + ": " + std::strerror(err));
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // fsync comes before the rename that publishes the folder, so the data are on disk before any
    // name points to them.
    if (::fsync(fd) != 0 || ::close(fd) != 0)
        throw InstalledTablesError("cannot write " + path.string() + ": " + std::strerror(errno));
}

// Makes the folder's entries (new files, renames, removals) durable; a folder that cannot be
// opened is left as it is, and a failed sync is ignored.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The local time now in a strftime format.
std::string LocalTimeText(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Holds the time to the second, the process id and 16 random bits in hex, so two imports in the
// same second still get different names.
std::string UniqueEditionFolderName() {
    std::random_device device;
    std::ostringstream name;
    name << kEditionPrefix << LocalTimeText("%Y%m%d-%H%M%S") << "-" << ::getpid() << "-" << std::hex
         << (device() & 0xffff);
    return name.str();
}

// Removes edition folders and unfinished imports other than `keep`; what cannot be removed
// stays (it is never used).
void RemoveOtherEditions(const fs::path& folder, const std::string& keep) {
    std::error_code ec;
    std::vector<fs::path> old;
    // Names are gathered first and removed afterwards, so the folder does not change under its own
    // iterator. An error while listing ends the listing with what was found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // An empty keep, as ResetReferenceTables passes, matches no name, so every edition and
        // staging folder goes.
        if (name != keep &&
            (name.rfind(kEditionPrefix, 0) == 0 || name.rfind(kStagingPrefix, 0) == 0))
            old.push_back(it->path());
    }
    for (const auto& p : old)
        fs::remove_all(p, ec);
}

// One import or reset at a time: another one refused rather than left to remove the edition the
// first has just switched to. The lock goes with the descriptor, also when a process dies.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder)
        : fd_(::open((folder / kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0)
            throw InstalledTablesError("The tables in " + folder.string() +
                                       " cannot be changed: " + std::strerror(errno) + ".");
        // LOCK_NB makes a second import fail at once instead of waiting. The lock file itself is
        // never removed, since it has neither prefix.
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            throw InstalledTablesError("Another import or reset of the tables in " +
                                       folder.string() +
                                       " is under way; nothing was changed. Try again once it "
                                       "is done.");
        }
    }
    ~FolderLock() { ::close(fd_); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

std::string EditionFolderNameIn(const fs::path& folder) {
    const auto text = ReadSmallFile(folder / kCurrentFile);
    if (!text)
        Damaged(folder, "the file \"current\" cannot be read");
    std::string name = *text;
    // Trailing line ends are dropped, since InstallReferenceTables writes the name followed by
    // "\n".
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    // The name must begin with "edition-" and hold no slash or NUL, so folder / name stays inside
    // the folder.
    if (name.rfind(kEditionPrefix, 0) != 0 || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        Damaged(folder, "the file \"current\" names no edition");
    return name;
}

} // namespace

// ------------------------------------------------------------------------------- locations

fs::path UserDataFolder() {
    // The program's own variable is taken as it is. XDG_DATA_HOME counts only when it is absolute,
    // as the XDG rules ask. Without HOME the folder falls under /tmp.
    if (const char* own = std::getenv("TILLWISE_DATA_HOME"); own && *own)
        return fs::path(own);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "tillwise";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "tillwise";
}

fs::path InstalledTablesFolder() {
    return UserDataFolder() / "reference-tables";
}

// ---------------------------------------------------------------------- the installed tables

TInstalledTables TInstalledTables::Open(const fs::path& folder) {
    TInstalledTables installed;
    std::error_code ec;
    // No folder, or no "current" in it, is not damage: the empty value makes every table come from
    // the built-in ones.
    if (folder.empty() || !fs::exists(folder / kCurrentFile, ec))
        return installed;
    const std::string name = EditionFolderNameIn(folder);
    installed.editionFolder_ = folder / name;
    const auto manifest = ReadSmallFile(installed.editionFolder_ / kManifestFile);
    if (!manifest)
        Damaged(folder, "the edition " + name + " has no readable manifest");
    std::istringstream lines(*manifest);
    std::string line;
    if (!std::getline(lines, line) || line != kManifestFirstLine)
        Damaged(folder, "the manifest of " + name + " is not one this program wrote");
    while (std::getline(lines, line)) {
        if (line.empty())
            continue;
        // Each line holds five tab-separated cells: table, edition, date, size in decimal and CRC
        // in hex.
        std::vector<std::string> parts;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            parts.push_back(cell);
        Entry entry;
        // A table named twice is refused too, so each table has exactly one entry.
        if (parts.size() != 5 || !IsBuiltInTableName(parts[0]) || installed.tables_.count(parts[0]))
            Damaged(folder, "the manifest of " + name + " holds a line that names no table");
        entry.edition = {parts[0], parts[1], parts[2]};
        try {
            entry.size = std::stoull(parts[3]);
            entry.checksum = static_cast<std::uint32_t>(std::stoul(parts[4], nullptr, 16));
        } catch (const std::exception&) {
            Damaged(folder,
                    "the manifest of " + name + " holds no size or checksum for " + parts[0]);
        }
        const fs::path file = installed.editionFolder_ / PacketFileName(parts[0]);
        // The descriptor stays open as long as the value lives, and Packet reads through it. A
        // later import that removes this edition's files therefore does not take them from a
        // reader that already opened them.
        entry.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (entry.fd < 0)
            Damaged(folder, "the table " + parts[0] + " is missing");
        installed.tables_.emplace(parts[0], entry); // closed with the value from here on
        // This check comes after emplace, so when Damaged throws, the value's destructor closes
        // the descriptor.
        if (::fstat(entry.fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<std::uint64_t>(st.st_size) != entry.size)
            Damaged(folder, "the file of the table " + parts[0] + " is not the size it was");
    }
    if (installed.tables_.empty())
        Damaged(folder, "the edition " + name + " holds no table");
    return installed;
}

TInstalledTables::~TInstalledTables() {
    Close();
}

TInstalledTables& TInstalledTables::operator=(TInstalledTables&& other) noexcept {
    if (this != &other) {
        Close();
        editionFolder_ = std::move(other.editionFolder_);
        tables_ = std::move(other.tables_);
        // The moved-from value keeps no descriptor, so its destructor cannot close the ones just
        // taken over.
        other.tables_.clear();
    }
    return *this;
}

void TInstalledTables::Close() {
    for (auto& [name, entry] : tables_)
        if (entry.fd >= 0)
            ::close(entry.fd);
    tables_.clear();
}

std::vector<TableEdition> TInstalledTables::Editions() const {
    std::vector<TableEdition> all;
    // Follows the order of kBuiltInTables and skips tables the edition does not hold.
    for (std::string_view name : kBuiltInTables)
        if (const TableEdition* e = EditionOf(name))
            all.push_back(*e);
    return all;
}

const TableEdition* TInstalledTables::EditionOf(std::string_view table) const {
    const auto it = tables_.find(table);
    return it == tables_.end() ? nullptr : &it->second.edition;
}

std::vector<std::uint8_t> TInstalledTables::Packet(std::string_view table) const {
    const auto it = tables_.find(table);
    if (it == tables_.end())
        throw InstalledTablesError("No table " + std::string(table) + " is installed.");
    const Entry& entry = it->second;
    std::vector<std::uint8_t> bytes(entry.size);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread reads at an explicit offset, so the descriptor's file position does not matter;
        // the loop stops at end of file or on an error.
        const ssize_t n =
            ::pread(entry.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // A short read or a different CRC means the file changed after import. The error names the top
    // folder, the parent of the edition folder.
    if (done != bytes.size() || Checksum(bytes) != entry.checksum)
        Damaged(editionFolder_.parent_path(), "the file of the table " + std::string(table) +
                                                  " no longer holds what was imported");
    return bytes;
}

// ------------------------------------------------------------------ installing and resetting

std::vector<std::string> InstallReferenceTables(const fs::path& folder,
                                                const ReferenceImport& import,
                                                const std::string& editionName,
                                                const std::string& date) {
    // Tab and line ends are control characters, so a name that passes cannot break the manifest's
    // cells or lines.
    if (const auto problem = EditionNameProblem(editionName))
        throw InstalledTablesError("The edition name " + *problem + ".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        throw InstalledTablesError("The tables cannot be installed in " + folder.string() + ": " +
                                   ec.message() + ".");
    // Held to the end of the function, through the removal of the other editions.
    const FolderLock lock(folder);
    std::vector<std::string> notes;
    TInstalledTables previous;
    // A damaged previous install does not stop the import. previous stays empty, so tables not
    // brought in fall back to the built-in ones, and the message is returned as a note.
    try {
        previous = TInstalledTables::Open(folder);
    } catch (const InstalledTablesError& e) {
        notes.push_back(std::string(e.what()) +
                        " The tables of that edition are not kept; the built-in ones take "
                        "their place.");
    }
    const std::string name = UniqueEditionFolderName();
    const fs::path staging = folder / (kStagingPrefix + name);
    const fs::path edition = folder / name;
    try {
        if (!fs::create_directory(staging, ec) || ec)
            throw InstalledTablesError("cannot create " + staging.string() + ": " + ec.message());
        std::string manifest = std::string(kManifestFirstLine) + "\n";
        const auto add = [&](const TableEdition& e, const std::vector<std::uint8_t>& bytes) {
            WriteNewFile(staging / PacketFileName(e.table), bytes.data(), bytes.size());
            std::ostringstream line;
            line << e.table << '\t' << e.edition << '\t' << e.date << '\t' << bytes.size() << '\t'
                 << std::hex << Checksum(bytes) << '\n';
            manifest += line.str();
        };
        // An imported table gets the new edition name and date. Otherwise the previous edition's
        // copy is kept with its own edition and date, and otherwise nothing is written and the
        // built-in one serves. A kept table that fails its check aborts the whole import.
        for (std::string_view table : kBuiltInTables) {
            const auto brought = std::find_if(import.tables.begin(), import.tables.end(),
                                              [&](const auto& t) { return t.name == table; });
            if (brought != import.tables.end())
                add({std::string(table), editionName, date}, WriteDataPacket(*brought->table));
            else if (const TableEdition* kept = previous.EditionOf(table))
                add(*kept, previous.Packet(table));
        }
        // The manifest is written last, once every packet it names is on disk.
        WriteNewFile(staging / kManifestFile, manifest.data(), manifest.size());
        SyncFolder(staging);
        // Renaming within one folder brings in the whole edition at once, but it is not in use
        // until "current" names it.
        fs::rename(staging, edition, ec);
        if (ec)
            throw InstalledTablesError("cannot rename " + staging.string() + ": " + ec.message());
        SyncFolder(folder);
        const std::string current = name + "\n";
        // Readers follow "current", so every step before this one can fail without changing which
        // tables they see.
        ReplaceFileContents(
            folder / kCurrentFile,
            std::span(reinterpret_cast<const std::uint8_t*>(current.data()), current.size()));
    } catch (const std::exception& e) {
        fs::remove_all(staging, ec);
        // The new edition is in use only once `current` names it.
        std::string inUse;
        try {
            inUse = EditionFolderNameIn(folder);
        } catch (const std::exception&) {
        }
        // The new edition is kept only if "current" already names it. An unreadable "current"
        // leaves inUse empty, which never equals name, so the new edition is removed.
        if (inUse != name)
            fs::remove_all(edition, ec);
        throw InstalledTablesError("The tables cannot be installed in " + folder.string() + " (" +
                                   e.what() + "); the tables in use stay as they were.");
    }
    // Runs only after the switch: the previous edition and any leftover staging folders go, while
    // previous still holds open descriptors to its files until it is destroyed on return.
    RemoveOtherEditions(folder, name);
    return notes;
}

// Returns false when there is no folder, and true when an install was removed. "current" goes
// first, so from then on readers find no install even if removing the editions fails part way.
bool ResetReferenceTables(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    const FolderLock lock(folder);
    const bool installed = fs::exists(folder / kCurrentFile, ec);
    if (installed && !fs::remove(folder / kCurrentFile, ec))
        throw InstalledTablesError("The imported tables in " + folder.string() +
                                   " cannot be removed: " + ec.message() + ".");
    SyncFolder(folder);
    RemoveOtherEditions(folder, {});
    return installed;
}

std::optional<std::string> EditionNameProblem(std::string_view name) {
    if (name.empty())
        return "is empty";
    std::size_t characters = 0;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f)
            return "holds a control character";
        // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "Édition" is 8 bytes
        // but 7 characters.
        characters += (c & 0xC0) != 0x80;
    }
    if (characters > 60)
        return "is longer than 60 characters";
    return std::nullopt;
}

// Zero-padded year-month-day, a text whose plain text order is its time order, as Edition's sort
// needs.
std::string TodayText() {
    return LocalTimeText("%Y-%m-%d");
}

// ------------------------------------------------------------------------ the tables in use

TReferenceTables::TReferenceTables(const fs::path& folder, PacketSource builtIn)
    : builtIn_(std::move(builtIn)), folder_(folder) {
    // A damaged install is not fatal here: installed_ stays empty, so every table comes from
    // builtIn_, and the reason waits in Problems.
    try {
        installed_ = TInstalledTables::Open(folder);
    } catch (const InstalledTablesError& e) {
        problems_.push_back(std::string(e.what()) +
                            " The built-in tables are used instead; import the tables again, "
                            "or return to the built-in ones with `tillwise-cli tables reset`.");
    }
}

std::vector<std::uint8_t> TReferenceTables::Packet(std::string_view table) {
    if (installed_.EditionOf(table)) {
        try {
            return installed_.Packet(table);
        } catch (const InstalledTablesError& e) {
            const std::string problem =
                std::string(e.what()) + " The built-in " + std::string(table) +
                " is used instead; import it again, or return to the built-in tables with "
                "`tillwise-cli tables reset`.";
            // The handler is copied under the lock and called after the lock is released, so it
            // can itself call Problems or SetProblemHandler.
            std::function<void(const std::string&)> tell;
            {
                std::lock_guard lock(mutex_);
                problems_.push_back(problem);
                // Recorded so that Edition stops naming this table's imported edition.
                fellBack_.emplace_back(table);
                tell = onProblem_;
            }
            if (tell)
                tell(problem);
        }
    }
    // Reached when no installed copy exists or the installed copy failed its check.
    return builtIn_(table);
}

std::string TReferenceTables::Edition(const std::string& builtIn) const {
    std::vector<TableEdition> inUse;
    {
        std::lock_guard lock(mutex_);
        for (const TableEdition& e : installed_.Editions())
            if (std::find(fellBack_.begin(), fellBack_.end(), e.table) == fellBack_.end())
                inUse.push_back(e);
    }
    if (inUse.empty())
        return builtIn;
    // Newest date first, compared as text; the sort is stable, so tables with the same date keep
    // kBuiltInTables order.
    std::stable_sort(inUse.begin(), inUse.end(),
                     [](const auto& a, const auto& b) { return a.date > b.date; });
    std::string text;
    std::set<std::string> named;
    // Each edition is named once, so tables of editions A, A and an older B read "A + B". builtIn
    // is added when some table still comes from the built-in set.
    for (const TableEdition& e : inUse)
        if (named.insert(e.edition).second)
            text += (text.empty() ? "" : " + ") + e.edition;
    if (inUse.size() < kBuiltInTables.size())
        text += " + " + builtIn;
    return text;
}

namespace {
// One pointer for the whole process. NoteInUse does not take ownership, and InUse returns null
// until something has been noted.
std::atomic<const TReferenceTables*> noted{nullptr};
}

const TReferenceTables* TReferenceTables::InUse() {
    return noted.load();
}

void TReferenceTables::NoteInUse(const TReferenceTables* tables) {
    noted.store(tables);
}

void TReferenceTables::SetProblemHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard lock(mutex_);
    onProblem_ = std::move(handler);
}

// Returns a copy, so the caller reads it without holding the lock.
std::vector<std::string> TReferenceTables::Problems() const {
    std::lock_guard lock(mutex_);
    return problems_;
}

} // namespace tillwise
