// The main window with imported reference tables: the tables exported, changed and imported with
// the command-line program give the premium the window shows, a reset brings the built-in tables
// back, and a damaged import gives way to the built-in tables with a warning.

#include "FormDriving.h"
#include "analysis/AnalysisReports.h"
#include "app/MainForm.h"
#include "app/ScenarioBar.h"
#include "app/core/InstalledTables.h"
#include "data/DataPacket.h"
#include "data/RiskTables.h"
#include "data/refdata/EmbeddedTables.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tillwise {
namespace {

namespace fs = std::filesystem;

constexpr int kCanolaArg = 9;
constexpr int kStubble = 1;

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

CliRun RunCli(const QStringList& arguments) {
    QProcess cli;
    cli.start(QStringLiteral(TILLWISE_CLI), arguments);
    EXPECT_TRUE(cli.waitForFinished(120000));
    return {cli.exitCode(), cli.readAllStandardOutput().toStdString(),
            cli.readAllStandardError().toStdString()};
}

class ReferenceTablesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        root = fs::path(folder.path().toStdString());
        if (const char* v = std::getenv("TILLWISE_DATA_HOME"))
            savedDataHome = v;
        ::setenv("TILLWISE_DATA_HOME", (root / "data").c_str(), 1);
    }
    void TearDown() override {
        if (savedDataHome)
            ::setenv("TILLWISE_DATA_HOME", savedDataHome->c_str(), 1);
        else
            ::unsetenv("TILLWISE_DATA_HOME");
    }

    // Starts the program's window, plans insured canola on stubble at township 1, range 1,
    // meridian 4 in the first field and gives the premium it shows; `edition` is then the
    // reference data edition the window's reports name.
    QString CanolaPremium(
        std::string* edition = nullptr, const std::function<void()>& whileOpen = [] {}) {
        dialogs.requests.clear();
        TMainForm form(dialogs, ProgramPaths(root / "tillwise"));
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        TScenarioBar& bar = *form.ScenarioBar();
        for (auto [edit, text] : {std::pair{bar.DBEdit1(), "1"}, std::pair{bar.DBEdit2(), "1"},
                                  std::pair{bar.DBEdit3(), "4"}}) {
            edit->setFocus(Qt::MouseFocusReason);
            QCoreApplication::processEvents();
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        TCropFrame& column = *form.Crops().Crop(0);
        testing::ChooseItem(column.DBLookupComboBoxCrop, kCanolaArg);
        testing::ChooseItem(column.DBLookupComboBoxSFI, kStubble);
        QTest::mouseClick(column.DBCheckBoxCI, Qt::LeftButton, {}, QPoint(6, 10));
        EXPECT_TRUE(column.DBCheckBoxCI->isChecked());
        QCoreApplication::processEvents();
        whileOpen();
        if (edition)
            *edition = ReferenceDataEdition().toStdString();
        return column.DBEditB(4)->text();
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& r : dialogs.requests)
            if (r.what == "message")
                texts.push_back(r.title + ": " + r.text);
        return texts;
    }

    QTemporaryDir folder;
    fs::path root;
    std::optional<std::string> savedDataHome;
    ScriptedDialogs dialogs;
};

TEST_F(ReferenceTablesWindowTest, ImportedRatesGiveThePremiumAndAResetTheBuiltInOne) {
    std::string edition;
    const QString builtIn = CanolaPremium(&edition);
    ASSERT_EQ(builtIn, QStringLiteral("15.82"));
    EXPECT_EQ(edition, BuiltInTablesEdition());

    // Export every table, double the 70 % rate of canola at that location, import the rates.
    const fs::path all = root / "all", changed = root / "changed";
    ASSERT_EQ(RunCli({"tables", "export", QString::fromStdString(all.string())}).exitCode, 0);
    fs::create_directories(changed);
    std::ifstream in(all / "cdsCIRates.csv");
    std::ofstream out(changed / "cdsCIRates.csv");
    int edited = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("9,401001,", 0) == 0) {
            std::vector<std::string> cells;
            std::stringstream split(line);
            for (std::string cell; std::getline(split, cell, ',');)
                cells.push_back(cell);
            ASSERT_GE(cells.size(), 7u); // CropCode, TRW, NormalYield, Base50 .. Base80
            cells[5] = std::to_string(2 * std::stoi(cells[5]));
            line.clear();
            for (std::size_t i = 0; i < cells.size(); ++i)
                line += (i ? "," : "") + cells[i];
            line += std::string(11 - cells.size(), ','); // the empty cells at the end
            ++edited;
        }
        out << line << "\n";
    }
    out.close();
    ASSERT_EQ(edited, 1);
    // Imported while a window is open: that window goes on with the tables it read, and its
    // reports say so; the next start reads the imported ones.
    CliRun imported;
    const auto import = [&] {
        imported = RunCli({"tables", "import", QString::fromStdString(changed.string()),
                           "--edition", "2027 rates"});
    };
    EXPECT_EQ(CanolaPremium(&edition, import), builtIn);
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(edition, BuiltInTablesEdition());

    const QString doubled = CanolaPremium(&edition);
    EXPECT_NEAR(doubled.toDouble(), 2 * builtIn.toDouble(), 0.011) << doubled.toStdString();
    EXPECT_TRUE(Messages().empty()) << Messages()[0];
    EXPECT_EQ(edition, "2027 rates + " + BuiltInTablesEdition());

    ASSERT_EQ(RunCli({"tables", "reset"}).exitCode, 0);
    EXPECT_EQ(CanolaPremium(&edition), builtIn);
    EXPECT_EQ(edition, BuiltInTablesEdition());
}

TEST_F(ReferenceTablesWindowTest, DamagedImportedTablesGiveWayToTheBuiltInOnesWithAWarning) {
    const QString builtIn = CanolaPremium();
    // Imported spring prices: canola's doubled, which doubles its premium.
    const auto importPrices = [&] {
        ReferenceImport import;
        auto prices = std::make_unique<TTable>("cdsCIPrice");
        DefineBuiltInTable(*prices, "cdsCIPrice");
        ReadDataPacket(*prices, BuiltInTablePacket("cdsCIPrice"));
        ASSERT_TRUE(prices->Locate("CropCode", kCanolaArg));
        prices->Edit();
        prices->FieldByName("SpringPrice").SetFloat(2 * prices->AsFloat("SpringPrice"));
        prices->Post();
        import.tables.push_back({"cdsCIPrice", std::move(prices)});
        fs::remove_all(root / "data");
        InstallReferenceTables(InstalledTablesFolder(), import, "prices", "2026-12-01");
    };
    const auto packetFile = [&] {
        for (const auto& e : fs::directory_iterator(InstalledTablesFolder()))
            if (e.is_directory())
                return e.path() / "cdsCIPrice.packet";
        return fs::path();
    };
    importPrices();
    std::string edition;
    EXPECT_NEAR(CanolaPremium(&edition).toDouble(), 2 * builtIn.toDouble(), 0.011);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(edition, "prices + " + BuiltInTablesEdition());

    const struct {
        const char* what;
        std::function<void()> damage;
        const char* said;
    } cases[] = {
        {"the file cut short", [&] { fs::resize_file(packetFile(), 10); }, "are damaged"},
        {"a byte changed",
         [&] {
             std::fstream f(packetFile(), std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(30);
             f.put('\xff');
         },
         "no longer holds what was imported"},
        // Bytes that match their checksum but are no table: the window still starts.
        {"no table at all",
         [&] {
             const fs::path file = packetFile();
             const fs::path manifest = file.parent_path() / "manifest.txt";
             const std::string junk(fs::file_size(file), 'x');
             std::ofstream(file, std::ios::binary) << junk;
             char checksum[16];
             std::snprintf(checksum, sizeof checksum, "%lx",
                           crc32(0, reinterpret_cast<const Bytef*>(junk.data()),
                                 static_cast<uInt>(junk.size())));
             std::ifstream in(manifest);
             std::string text, line;
             while (std::getline(in, line)) {
                 if (line.rfind("cdsCIPrice\t", 0) == 0)
                     line = line.substr(0, line.rfind('\t') + 1) + checksum;
                 text += line + "\n";
             }
             in.close();
             std::ofstream(manifest) << text;
         },
         "cannot be read"},
    };
    // The rate table is read on a helper thread; a damaged one is reported all the same.
    {
        ReferenceImport import;
        auto rates = std::make_unique<TTable>("cdsCIRates");
        DefineBuiltInTable(*rates, "cdsCIRates");
        ReadDataPacket(*rates, BuiltInTablePacket("cdsCIRates"));
        import.tables.push_back({"cdsCIRates", std::move(rates)});
        fs::remove_all(root / "data");
        InstallReferenceTables(InstalledTablesFolder(), import, "rates", "2026-12-01");
        const fs::path file = fs::path(packetFile()).replace_filename("cdsCIRates.packet");
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(1000);
        f.put('\xff');
        f.close();
        EXPECT_EQ(CanolaPremium(&edition), builtIn);
        // The reports name the tables the window read, not those it could not.
        EXPECT_EQ(edition, BuiltInTablesEdition());
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("the table cdsCIRates no longer holds what was imported"),
                  std::string::npos)
            << messages[0];
    }

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        importPrices();
        c.damage();
        EXPECT_EQ(CanolaPremium(&edition), builtIn);
        // The reports name the tables the window read, not those it could not.
        EXPECT_EQ(edition, BuiltInTablesEdition());
        const auto messages = Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("Reference tables: ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.said), std::string::npos) << messages[0];
        EXPECT_NE(messages[0].find("built-in"), std::string::npos) << messages[0];
    }
}

} // namespace
} // namespace tillwise
