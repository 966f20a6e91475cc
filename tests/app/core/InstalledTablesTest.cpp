// Imported reference tables in the user's data folder: installing in one step, keeping earlier
// imports, resetting, and what a damaged installation does.

#include "app/core/InstalledTables.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "data/DataPacket.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"

namespace tillwise {
namespace {

namespace fs = std::filesystem;

// An import of cdsTRWRA holding `locations` (risk area 4) and, when `price` is given, of
// cdsCIPrice with crop 1 at that spring price.
ReferenceImport Import(const std::vector<int>& locations, std::optional<double> price = {}) {
    // With no locations and no price, the import holds no tables. When both are given, cdsCIPrice
    // is pushed before cdsTRWRA.
    ReferenceImport import;
    if (price) {
        auto t = std::make_unique<TTable>("cdsCIPrice");
        t->Define(BuiltInTableFields("cdsCIPrice"));
        // The three values fill crop 1, an empty middle field and the spring price.
        t->AppendRow({1, TValue(), *price});
        import.tables.push_back({"cdsCIPrice", std::move(t)});
    }
    if (!locations.empty()) {
        auto t = std::make_unique<TTable>("cdsTRWRA");
        t->Define(BuiltInTableFields("cdsTRWRA"));
        for (int trw : locations)
            t->AppendRow({trw, 4});
        import.tables.push_back({"cdsTRWRA", std::move(t)});
    }
    return import;
}

// The installed table read back as the program reads it.
std::vector<std::vector<TValue>> Rows(const std::vector<std::uint8_t>& packet,
                                      std::string_view name) {
    // Rows decodes the packet through the built-in definition and walks the rows in t.Order().
    // Tests therefore compare decoded contents rather than packet bytes.
    TTable t{std::string(name)};
    DefineBuiltInTable(t, name);
    ReadDataPacket(t, packet);
    std::vector<std::vector<TValue>> rows;
    for (int row : t.Order()) {
        rows.emplace_back();
        for (int f = 0; f < t.FieldCount(); ++f)
            rows.back().push_back(t.ValueAt(row, f));
    }
    return rows;
}

// Brace lists cannot be passed directly inside EXPECT_EQ, because the macro splits its arguments
// at commas. Wrapping them in RowsOf gives a single argument of the same type that Rows returns.
std::vector<std::vector<TValue>> RowsOf(std::initializer_list<std::vector<TValue>> rows) {
    return rows;
}

class InstalledTablesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and tests apart. The removal
        // clears anything left by an earlier run, and the installation folder itself is not
        // created here.
        dir = fs::temp_directory_path() /
              ("tillwise-installed-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        folder = dir / "reference-tables";
    }
    void TearDown() override { fs::remove_all(dir); }
    // The folders and files in the installation folder, by name.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns the first entry whose name begins with "edition-", or an empty path if there is
    // none. Names starting with ".new-edition-" do not match.
    fs::path EditionFolder() const {
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("edition-", 0) == 0)
                return e.path();
        return {};
    }

    fs::path dir, folder;
};

TEST_F(InstalledTablesTest, InstallsKeepsEarlierImportsAndResets) {
    // A folder that does not exist yet opens as empty, and a reset finds nothing to remove, so it
    // returns false.
    EXPECT_TRUE(TInstalledTables::Open(folder).Empty());
    EXPECT_FALSE(ResetReferenceTables(folder));

    // A clean first install returns no notes.
    EXPECT_TRUE(
        InstallReferenceTables(folder, Import({401001, 401002}), "first", "2026-01-05").empty());
    {
        const TInstalledTables installed = TInstalledTables::Open(folder);
        ASSERT_EQ(installed.Editions().size(), 1u);
        EXPECT_EQ(installed.EditionOf("cdsTRWRA")->edition, "first");
        EXPECT_EQ(installed.EditionOf("cdsTRWRA")->date, "2026-01-05");
        EXPECT_EQ(installed.EditionOf("cdsCIPrice"), nullptr);
        EXPECT_EQ(Rows(installed.Packet("cdsTRWRA"), "cdsTRWRA"),
                  RowsOf({{401001, 4}, {401002, 4}}));
    }

    // A second import of another table keeps the first one's table and edition; one edition
    // folder remains.
    InstallReferenceTables(folder, Import({}, 2.5), "second", "2026-02-01");
    {
        const TInstalledTables installed = TInstalledTables::Open(folder);
        // The two tables now come from different editions, and each table keeps the edition that
        // brought it.
        ASSERT_EQ(installed.Editions().size(), 2u);
        EXPECT_EQ(installed.EditionOf("cdsTRWRA")->edition, "first");
        EXPECT_EQ(installed.EditionOf("cdsCIPrice")->edition, "second");
        EXPECT_EQ(Rows(installed.Packet("cdsTRWRA"), "cdsTRWRA"),
                  RowsOf({{401001, 4}, {401002, 4}}));
        EXPECT_EQ(Rows(installed.Packet("cdsCIPrice"), "cdsCIPrice"), RowsOf({{1, TValue(), 2.5}}));
    }
    EXPECT_EQ(Entries().size(), 3u); // `current`, one edition and the lock

    // A third replaces the table it brings.
    InstallReferenceTables(folder, Import({401003}), "third", "2026-03-01");
    // The third install brings only cdsTRWRA, so that table's rows are replaced. cdsCIPrice still
    // answers to "second".
    EXPECT_EQ(Rows(TInstalledTables::Open(folder).Packet("cdsTRWRA"), "cdsTRWRA"),
              RowsOf({{401003, 4}}));
    EXPECT_EQ(TInstalledTables::Open(folder).EditionOf("cdsCIPrice")->edition, "second");

    // Reset returns true when something was installed, and it leaves only the lock file behind.
    EXPECT_TRUE(ResetReferenceTables(folder));
    EXPECT_TRUE(TInstalledTables::Open(folder).Empty());
    EXPECT_EQ(Entries(), std::vector<std::string>{".lock"});
}

TEST_F(InstalledTablesTest, AnImportCutShortLeavesThePreviousEditionInUse) {
    InstallReferenceTables(folder, Import({401001}), "kept", "2026-01-05");
    // What an import stopped before its switch leaves behind: a half-written folder and a
    // complete edition that `current` does not name.
    fs::create_directories(folder / ".new-edition-x");
    std::ofstream(folder / ".new-edition-x" / "cdsTRWRA.packet") << "half";
    // EditionFolder is evaluated before the copy, so it finds the single installed edition rather
    // than the copy being made.
    fs::copy(EditionFolder(), folder / "edition-unswitched", fs::copy_options::recursive);
    // Appending a cdsCIPrice line makes the unswitched copy differ from the edition in use. If
    // Open read it, a second edition would appear.
    std::ofstream(folder / "edition-unswitched" / "manifest.txt", std::ios::app)
        << "cdsCIPrice\tnew\t2026-02-01\t1\t0\n";

    const TInstalledTables installed = TInstalledTables::Open(folder);
    // Open follows only `current`, so neither the half-written folder nor the unswitched copy adds
    // an edition.
    EXPECT_EQ(installed.Editions().size(), 1u);
    EXPECT_EQ(installed.EditionOf("cdsTRWRA")->edition, "kept");

    // A refused edition name installs nothing and changes nothing.
    EXPECT_THROW(InstallReferenceTables(folder, Import({401002}), "a\tb", "2026-02-01"),
                 InstalledTablesError);
    EXPECT_EQ(TInstalledTables::Open(folder).EditionOf("cdsTRWRA")->edition, "kept");

    // The next import clears away what the cut-short one left.
    InstallReferenceTables(folder, Import({401002}), "next", "2026-02-01");
    // The two leftovers and the old "kept" folder are gone. What remains is `current`, the new
    // edition and the lock.
    EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(InstalledTablesTest, ADamagedInstallationFallsBackToTheBuiltInTables) {
    // This is the fallback source that TReferenceTables draws on for any table the installation
    // cannot supply.
    const auto builtIn = [](std::string_view name) { return BuiltInTablePacket(name); };
    struct Case {
        const char* what;
        std::function<void(const fs::path& edition)> damage;
        bool wholeEdition; // refused on opening rather than on reading the table
    };
    const Case cases[] = {
        {"a table's file cut short",
         [](const fs::path& e) { fs::resize_file(e / "cdsTRWRA.packet", 20); }, true},
        {"a table's file missing", [](const fs::path& e) { fs::remove(e / "cdsTRWRA.packet"); },
         true},
        {"no manifest", [](const fs::path& e) { fs::remove(e / "manifest.txt"); }, true},
        {"a manifest of another kind",
         [](const fs::path& e) { std::ofstream(e / "manifest.txt") << "tables\n"; }, true},
        {"`current` naming no edition",
         [](const fs::path& e) { std::ofstream(e.parent_path() / "current") << "../x\n"; }, true},
        {"a byte of a table changed",
         [](const fs::path& e) {
             // The byte third from the end is overwritten in place and the size stays the same.
             // This is the one case that is caught only when the table is read.
             std::fstream f(e / "cdsTRWRA.packet", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(-3, std::ios::end);
             f.put('\x7f');
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing, so damage from the previous case cannot carry over.
        fs::remove_all(dir);
        InstallReferenceTables(folder, Import({401001}, 2.5), "damaged", "2026-01-05");
        c.damage(EditionFolder());

        if (c.wholeEdition)
            EXPECT_THROW(TInstalledTables::Open(folder), InstalledTablesError);
        // Unlike Open, TReferenceTables does not throw. It falls back to the built-in packet and
        // records exactly one problem.
        TReferenceTables tables(folder, builtIn);
        EXPECT_EQ(tables.Packet("cdsTRWRA"), BuiltInTablePacket("cdsTRWRA"));
        ASSERT_EQ(tables.Problems().size(), 1u);
        EXPECT_NE(tables.Problems()[0].find("are damaged"), std::string::npos);
        EXPECT_NE(tables.Problems()[0].find("built-in"), std::string::npos);
        // An intact table of a readable edition stays in use; the edition no longer claims
        // the damaged one.
        if (!c.wholeEdition) {
            EXPECT_EQ(Rows(tables.Packet("cdsCIPrice"), "cdsCIPrice"),
                      RowsOf({{1, TValue(), 2.5}}));
            // Edition names the installed editions in use, followed by "built-in" whenever some
            // table comes from the fallback.
            EXPECT_EQ(tables.Edition(), "damaged + built-in");
        } else {
            EXPECT_EQ(tables.Packet("cdsCIPrice"), BuiltInTablePacket("cdsCIPrice"));
            EXPECT_EQ(tables.Edition(), "built-in");
        }

        // Importing again replaces the damaged edition, and says it did not keep it.
        if (c.wholeEdition) {
            // Reinstalling after whole-edition damage reports that the damaged edition was not
            // kept, and only the new edition remains.
            const auto notes =
                InstallReferenceTables(folder, Import({401002}), "new", "2026-02-01");
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_NE(notes[0].find("not kept"), std::string::npos);
            EXPECT_EQ(TInstalledTables::Open(folder).Editions().size(), 1u);
        }
    }
}

// While one import or reset is under way, another is refused and changes nothing.
TEST_F(InstalledTablesTest, RefusesAnImportOrResetWhileAnotherIsUnderWay) {
    InstallReferenceTables(folder, Import({401001}), "first", "2026-01-05");
    // Each open() gets its own open file description, so this exclusive flock conflicts with the
    // one taken by the code under test, even within this process.
    const int held = ::open((folder / ".lock").c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_THROW(InstallReferenceTables(folder, Import({401002}), "second", "2026-02-01"),
                 InstalledTablesError);
    EXPECT_THROW(ResetReferenceTables(folder), InstalledTablesError);
    EXPECT_EQ(TInstalledTables::Open(folder).EditionOf("cdsTRWRA")->edition, "first");
    // The refused calls added nothing: `current`, one edition and the lock are all that remain.
    EXPECT_EQ(Entries().size(), 3u);
    ::close(held);
    // Closing the descriptor released the lock, so the same import now succeeds.
    InstallReferenceTables(folder, Import({401002}), "second", "2026-02-01");
    EXPECT_EQ(TInstalledTables::Open(folder).EditionOf("cdsTRWRA")->edition, "second");
}

TEST_F(InstalledTablesTest, TablesOpenedStayReadableWhenAnotherImportOrResetRemovesThem) {
    InstallReferenceTables(folder, Import({401001}), "old", "2026-01-05");
    const TInstalledTables opened = TInstalledTables::Open(folder);
    InstallReferenceTables(folder, Import({401002}), "new", "2026-02-01");
    ResetReferenceTables(folder);
    // The test expects the packet opened before the reinstall and reset to still decode to the old
    // rows, after both have removed that edition from the folder.
    EXPECT_EQ(Rows(opened.Packet("cdsTRWRA"), "cdsTRWRA"), RowsOf({{401001, 4}}));
}

TEST_F(InstalledTablesTest, EditionNamesTheEditionsInUseNewestFirst) {
    const auto builtIn = [](std::string_view name) { return BuiltInTablePacket(name); };
    EXPECT_EQ(TReferenceTables(folder, builtIn).Edition(), "built-in");
    // Edition names may contain spaces. The expected string lists the most recently installed
    // edition first.
    InstallReferenceTables(folder, Import({401001}), "2026 locations", "2026-01-05");
    InstallReferenceTables(folder, Import({}, 3.0), "2027 prices", "2026-12-01");
    EXPECT_EQ(TReferenceTables(folder, builtIn).Edition(),
              "2027 prices + 2026 locations + built-in");

    ReferenceImport all;
    // This builds an import of every built-in table from its own packet. Once all of them are
    // installed, no table falls back, so "built-in" drops out of the edition name.
    for (std::string_view name : kBuiltInTables) {
        auto t = std::make_unique<TTable>(std::string(name));
        DefineBuiltInTable(*t, name);
        ReadDataPacket(*t, BuiltInTablePacket(name));
        all.tables.push_back({std::string(name), std::move(t)});
    }
    InstallReferenceTables(folder, all, "complete", "2026-12-02");
    TReferenceTables complete(folder, builtIn);
    EXPECT_EQ(complete.Edition(), "complete");
    // Installed tables read back as the built-in ones they were made from.
    for (std::string_view name : {"cdsCrops", "cdsPYMatrix", "cdsTRWRA"})
        EXPECT_EQ(Rows(complete.Packet(name), name), Rows(BuiltInTablePacket(name), name)) << name;
}

TEST(EditionName, RefusesEmptyControlCharactersAndOverlongNames) {
    const struct {
        std::string name;
        bool accepted;
    } cases[] = {{"2027", true},
                 {"Saskatchewan 2027 \xC3\xA9t\xC3\xA9", true},
                 {std::string(60, 'x'), true},
                 {std::string(58, 'x') + "\xC3\xA9\xC3\xA9", true},
                 {std::string(61, 'x'), false},
                 {"", false},
                 {"a\tb", false},
                 {"a\nb", false},
                 {"bell\x07", false}};
    // On failure, the offending name is printed with the assertion.
    for (const auto& c : cases)
        EXPECT_EQ(!EditionNameProblem(c.name).has_value(), c.accepted) << c.name;
}

TEST(UserDataFolder, TakesTheProgramsOwnVariableThenXdgThenHome) {
    // Each variable's value is saved so it can be restored at the end; nullopt records that it was
    // unset.
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto own = keep("TILLWISE_DATA_HOME"), xdg = keep("XDG_DATA_HOME"), home = keep("HOME");
    ::setenv("HOME", "/home/farmer", 1);
    ::setenv("XDG_DATA_HOME", "/data/farmer", 1);
    ::setenv("TILLWISE_DATA_HOME", "/tmp/own", 1);
    // The program's own variable is used exactly as given. XDG_DATA_HOME gets "tillwise" appended,
    // and HOME gets ".local/share/tillwise" appended.
    EXPECT_EQ(UserDataFolder(), fs::path("/tmp/own"));
    ::unsetenv("TILLWISE_DATA_HOME");
    EXPECT_EQ(UserDataFolder(), fs::path("/data/farmer/tillwise"));
    EXPECT_EQ(InstalledTablesFolder(), fs::path("/data/farmer/tillwise/reference-tables"));
    ::setenv("XDG_DATA_HOME", "relative/data", 1); // not absolute: ignored
    EXPECT_EQ(UserDataFolder(), fs::path("/home/farmer/.local/share/tillwise"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(UserDataFolder(), fs::path("/home/farmer/.local/share/tillwise"));
    // This restores all three variables, unsetting any that were unset before, so later tests see
    // the original environment.
    for (const auto& [name, value] : {std::pair{"TILLWISE_DATA_HOME", own},
                                      std::pair{"XDG_DATA_HOME", xdg}, std::pair{"HOME", home}})
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
}

} // namespace
} // namespace tillwise
