// The main window's files: Open, Save and Close with their captions, refused files, files dropped
// on the window, the recent files, the settings file, and a newcomer's whole session from an
// empty window to a reopened plan.

#include "FormDriving.h"
#include "analysis/ChartForm.h"
#include "analysis/ScenarioForm.h"
#include "app/AppSettings.h"
#include "app/MainForm.h"
#include "app/ScenarioBar.h"
#include "data/DataPacket.h"
#include "data/DmRisk.h"
#include "fields/CropFrame.h"
#include "fields/Crops.h"
#include "fields/FieldBinder.h"
#include "help/WelcomeForm.h"
#include "testsupport/ScenarioFiles.h"
#include "testsupport/ScriptedDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <sys/mount.h>

namespace tillwise {
namespace {

namespace fs = std::filesystem;
using testing::ChooseItem;
using testing::TypeAndEnter;

constexpr int kSeed = 4711;
constexpr const char* kCaptionHead = "Tillwise$ (Version 5.20 - March 12, 2020)  - ";

// `tillwise-cli info FILE --json`, parsed.
nlohmann::json InfoJson(const fs::path& file) {
    QProcess cli;
    cli.start(
        QStringLiteral(TILLWISE_CLI),
        {QStringLiteral("info"), QString::fromStdString(file.string()), QStringLiteral("--json")});
    EXPECT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    return nlohmann::json::parse(cli.readAllStandardOutput().toStdString());
}

// A window over a program in its own folder, so its settings file sits there too.
class Window {
public:
    // `whileWelcome` plays the user while the welcome screen is up.
    explicit Window(
        const fs::path& folder, std::function<void(TMainForm&)> whileWelcome = [](TMainForm&) {})
        : form(std::make_unique<TMainForm>(dialogs, ProgramPaths(folder / "tillwise"))) {
        dialogs.modalResponder = [this, whileWelcome](const std::string&) { whileWelcome(*form); };
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        form->SetRunSeed(kSeed);
        form->IterationButton(0)->setChecked(true); // 1000 iterations keep the tests quick
    }
    TScenarioBar& Bar() const { return *form->ScenarioBar(); }
    TCropFrame& Column(int fieldId) const { return *form->Crops().Crop(fieldId - 1); }
    TTable& Record(int fieldId) const { return Column(fieldId).ClientDataSet1; }
    std::vector<int> ShownFields() const {
        std::vector<int> ids;
        for (int id = 1; id <= TMainForm::kFieldCount; ++id)
            if (Column(id).isVisibleTo(form->ColumnArea()))
                ids.push_back(id);
        return ids;
    }
    void Open(const fs::path& file) {
        dialogs.fileNames.push_back(file.string());
        QTest::mouseClick(form->OpenButton(), Qt::LeftButton);
    }
    // Opens a file over a plan changed on screen, answering No to saving that plan first.
    void OpenOver(const fs::path& file) {
        dialogs.answers.push_back(Answer::No);
        Open(file);
    }
    void Save(const fs::path& file) {
        dialogs.fileNames.push_back(file.string());
        QTest::mouseClick(form->SaveButton(), Qt::LeftButton);
    }
    void Run() { QTest::mouseClick(form->CommandButtons()[0], Qt::LeftButton); }
    void TypeLocation(const char* township, const char* range, const char* meridian) {
        TypeAndEnter(Bar().DBEdit1(), QString::fromLatin1(township));
        TypeAndEnter(Bar().DBEdit2(), QString::fromLatin1(range));
        TypeAndEnter(Bar().DBEdit3(), QString::fromLatin1(meridian));
    }
    // What the user sees: caption, file name, scenario, location, soil type, descriptions,
    // the fields shown and their records, and the whole store behind them.
    struct Screen {
        QString caption, fileName, scenario, township, range, meridian, soilType, description;
        std::vector<int> shown;
        FarmValues farm;
        std::vector<std::uint8_t> store;
        bool operator==(const Screen&) const = default;
    };
    Screen Look() const {
        return {form->windowTitle(),
                form->FileNamePanel()->text(),
                Bar().ComboBoxScenario()->currentText(),
                Bar().DBEdit1()->text(),
                Bar().DBEdit2()->text(),
                Bar().DBEdit3()->text(),
                Bar().ComboBoxSoilType()->currentText(),
                Bar().EditScenarioDescription()->text(),
                ShownFields(),
                form->Farm(),
                WriteDataPacket(form->Data().cdsRisk)};
    }

    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};

class MainFormFileTest : public ::testing::Test {
protected:
    MainFormFileTest() : folder(dir.path().toStdString()) {}
    // A scenario file of the sample farm: records in three scenarios with nulls, results and a
    // gap, a soil type other than its risk area's default, a location and descriptions.
    fs::path SampleFile(const std::string& name = "sample.crs") {
        FarmState state;
        testing::FillSample(state);
        const fs::path file = folder / name;
        testing::WriteAll(file, EncodeScenarioFile(state.store, state.values));
        return file;
    }

    QTemporaryDir dir;
    fs::path folder;
};

TEST_F(MainFormFileTest, OpenShowsTheFileAndSavingItAgainKeepsEverything) {
    const fs::path sample = SampleFile();
    Window w(folder);
    w.Open(sample);
    ASSERT_TRUE(w.dialogs.requests.size() == 1) << w.dialogs.requests.back().text;
    EXPECT_EQ(w.dialogs.requests[0].what, "open");
    EXPECT_EQ(w.dialogs.requests[0].text, (folder / "tillwise.crs").string());
    EXPECT_EQ(w.form->windowTitle().toStdString(),
              kCaptionHead + std::string("sample.crs (") + folder.string() + ")");
    EXPECT_EQ(w.form->FileNamePanel()->text(), QStringLiteral("sample"));
    // The file's location, and its soil type even where the risk area suggests another.
    EXPECT_EQ(w.Bar().DBEdit1()->text(), QStringLiteral("23"));
    EXPECT_EQ(w.Bar().DBEdit2()->text(), QStringLiteral("1"));
    EXPECT_EQ(w.Bar().DBEdit3()->text(), QStringLiteral("4"));
    EXPECT_EQ(w.Bar().ComboBoxSoilType()->currentText(), QStringLiteral("Brown"));
    EXPECT_EQ(w.Bar().ComboBoxRiskArea()->currentText(), QStringLiteral("9"));
    EXPECT_EQ(w.Bar().EditScenarioDescription()->text(), QStringLiteral("Base plan"));
    EXPECT_EQ(w.ShownFields(), (std::vector<int>{1, 2}));
    EXPECT_EQ(w.Record(1).AsFloat("Acres"), 160.0);
    EXPECT_EQ(w.Record(2).AsString("Description"), "Café field");

    // Saved under a name without extension: the extension is added, and the file reads back
    // with every record and farm value the original has.
    w.Save(folder / "copy");
    const fs::path saved = folder / "copy.crs";
    ASSERT_TRUE(fs::is_regular_file(saved));
    EXPECT_EQ(w.dialogs.requests.back().text, sample.string()); // the dialog starts there
    EXPECT_EQ(w.form->windowTitle().toStdString(),
              kCaptionHead + std::string("copy.crs (") + folder.string() + ")");
    EXPECT_EQ(w.form->FileNamePanel()->text(), QStringLiteral("copy"));
    nlohmann::json original = InfoJson(sample);
    nlohmann::json again = InfoJson(saved);
    original.erase("file");
    again.erase("file");
    EXPECT_EQ(again, original);
    EXPECT_EQ(again["Records"].size(), 4u);
    EXPECT_EQ(again["SoilType"][0], 0);
    EXPECT_EQ(again["RiskArea"][7], 8);
    EXPECT_EQ(again["TRW"], 401023);
}

TEST_F(MainFormFileTest, RefusedFileLeavesEverythingOnScreenAsItWas) {
    const fs::path sample = SampleFile();
    const std::vector<std::uint8_t> good = testing::ReadAll(sample);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* says;
    };
    const Case cases[] = {
        {"foreign.crs", {'P', 'K', 3, 4, 0, 0, 0, 0, 1, 2, 3}, "Invalid Data File"},
        {"cut.crs", std::vector<std::uint8_t>(good.begin(), good.begin() + 41000), "damaged"},
        {"empty.crs", {}, "Invalid Data File"},
    };
    Window w(folder);
    w.TypeLocation("1", "1", "4");
    w.OpenOver(sample);
    w.Bar().ComboBoxScenario()->setCurrentIndex(2); // scenario 3: field 5 alone, after a gap
    const Window::Screen before = w.Look();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WriteAll(folder / c.name, c.bytes);
        w.dialogs.requests.clear();
        w.Open(folder / c.name);
        ASSERT_EQ(w.dialogs.requests.size(), 2u);
        const auto& refusal = w.dialogs.requests[1];
        EXPECT_EQ(refusal.title, "Error");
        EXPECT_NE(refusal.text.find(c.says), std::string::npos) << refusal.text;
        EXPECT_TRUE(w.Look() == before);
    }
    // A file that is not there says so and changes nothing either.
    w.dialogs.requests.clear();
    w.Open(folder / "missing.crs");
    ASSERT_EQ(w.dialogs.requests.size(), 2u);
    EXPECT_EQ(w.dialogs.requests[1].title, "Error");
    EXPECT_TRUE(w.Look() == before);
}

TEST_F(MainFormFileTest, FileWithoutLocationOpensWithEmptyLocationEdits) {
    testing::FileLayout layout;
    layout.version = 910;
    layout.soil.fill(2);
    layout.risk.fill(6);
    FarmState state;
    testing::AddRecord(state.store, 1, 1, {{"Crop", 2}, {"SFI", 1}, {"Acres", 80.0}});
    layout.packet = WriteDataPacket(state.store);
    layout.descriptions[0] = "Before the location";
    testing::WriteAll(folder / "old.crs", testing::BuildFile(layout));

    Window w(folder);
    w.TypeLocation("1", "1", "4");
    w.dialogs.requests.clear();
    w.OpenOver(folder / "old.crs"); // the file dialog, then the offer to save the typed location
    ASSERT_EQ(w.dialogs.requests.size(), 2u) << w.dialogs.requests.back().text;
    for (QLineEdit* edit : {w.Bar().DBEdit1(), w.Bar().DBEdit2(), w.Bar().DBEdit3()})
        EXPECT_EQ(edit->text(), QString()) << edit->objectName().toStdString();
    EXPECT_EQ(w.form->Farm().TRW, 0);
    EXPECT_EQ(w.Bar().ComboBoxSoilType()->currentText(), QStringLiteral("Black"));
    EXPECT_EQ(w.form->Farm().riskAreaIndex[0], 6);
    EXPECT_TRUE(w.Bar().ComboBoxSoilType()->isEnabled());
    EXPECT_TRUE(w.Column(1).isEnabled());
    EXPECT_EQ(w.ShownFields(), std::vector<int>{1});
    EXPECT_EQ(w.Bar().EditScenarioDescription()->text(), QStringLiteral("Before the location"));
}

// A file of every format version opens in the window with the records and farm values the command
// line reads from it, over a plan that was on screen before; a location shows only when the file
// has one.
TEST_F(MainFormFileTest, EveryFormatVersionOpensAsTheCommandLineReadsIt) {
    FarmState packetState;
    testing::AddRecord(packetState.store, 1, 2,
                       {{"Crop", 9}, {"SFI", 2}, {"Acres", 240.0}, {"Unit", std::string("bu")}});
    testing::AddRecord(packetState.store, 1, 3, {{"Crop", 32}, {"SFI", 1}, {"Acres", 80.5}});
    testing::AddRecord(packetState.store, 4, 1, {{"Crop", 19}, {"CM", 1234.5}});
    const std::vector<std::uint8_t> packet = WriteDataPacket(packetState.store);
    // Old wheat (11) and old canola (3) in scenario 1, with crop insurance and a coverage index
    // in field 2; old soft white wheat (14) in scenario 3, a crop the file's risk area 9 does not
    // offer (so no unit) where the location typed before, risk area 4, does.
    const std::vector<testing::LegacyField> legacy = {
        {1, 1, {{0, 11.0f}, {1, 1.0f}, {2, 160.0f}, {5, 42.0f}}},
        {1, 2, {{0, 3.0f}, {2, 90.0f}, {9, 1.0f}, {11, 2.0f}}},
        {3, 16, {{0, 14.0f}, {2, 30.0f}}},
    };
    struct Case {
        const char* name;
        std::int32_t version;
        std::optional<std::int32_t> trw;
        bool packet;
        std::vector<int> shown; // fields of scenario 1 on screen
        const char* township;   // empty: the location edits stay empty
    };
    const Case cases[] = {
        {"v907", 907, {}, false, {1, 2}, ""},      {"v908", 908, {}, false, {1, 2}, ""},
        {"v909", 909, {}, true, {2, 3}, ""},       {"v910", 910, {}, true, {2, 3}, ""},
        {"v911", 911, 401023, true, {2, 3}, "23"}, {"v911 no location", 911, 0, true, {2, 3}, ""},
    };
    Window w(folder);
    // Before: another farm, with a field of its own in scenario 1.
    TTable& field1 = w.Record(1);
    WriteRecordField(field1, field1.FieldIndex("Acres"), 999.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FileLayout layout;
        layout.version = c.version;
        layout.legacyFieldsPerScenario = c.version == 907 ? 16 : 32;
        layout.legacy = legacy;
        layout.soil.fill(2);
        layout.risk.fill(8);
        layout.trw = c.trw;
        if (c.packet)
            layout.packet = packet;
        layout.descriptions = {"first", "", "third plan"};
        const fs::path file = folder / (std::string(c.name) + ".crs");
        testing::WriteAll(file, testing::BuildFile(layout));

        w.TypeLocation("1", "1", "4"); // another location before
        w.dialogs.requests.clear();
        w.OpenOver(file);
        ASSERT_EQ(w.dialogs.requests.size(), 2u) << w.dialogs.requests.back().text;

        EXPECT_EQ(w.Bar().DBEdit1()->text(), QString::fromLatin1(c.township));
        EXPECT_EQ(w.Bar().DBEdit3()->text().isEmpty(), !*c.township);
        EXPECT_EQ(w.Bar().ComboBoxSoilType()->currentText(), QStringLiteral("Black"));
        EXPECT_EQ(w.Bar().ComboBoxRiskArea()->currentText(), QStringLiteral("9"));
        EXPECT_EQ(w.Bar().EditScenarioDescription()->text(), QStringLiteral("first"));
        EXPECT_EQ(w.ShownFields(), c.shown);
        EXPECT_TRUE(w.Column(c.shown.front()).isEnabled());

        // What the window holds now, written as it is, reads as the file itself reads.
        const fs::path held = folder / (std::string(c.name) + "-held.crs");
        testing::WriteAll(held, EncodeScenarioFile(w.form->Data().cdsRisk, w.form->Farm()));
        nlohmann::json fromFile = InfoJson(file);
        nlohmann::json fromWindow = InfoJson(held);
        EXPECT_EQ(fromFile["version"], c.version);
        for (const char* key : {"file", "version"}) {
            fromFile.erase(key);
            fromWindow.erase(key);
        }
        EXPECT_EQ(fromWindow, fromFile);
        std::vector<std::pair<int, int>> keys;
        for (const auto& r : fromFile["Records"])
            keys.emplace_back(r["ScenarioID"].get<int>(), r["FieldID"].get<int>());
        EXPECT_EQ(keys, c.packet ? (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {4, 1}})
                                 : (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {3, 16}}));
    }
}

// A name given without the scenario file's extension, or with another one, is saved as a ".crs"
// file; when that file exists the user is asked first, and No goes back to the save dialog.
TEST_F(MainFormFileTest, SavingOverAScenarioFileUnderAnotherNameAsksFirst) {
    struct Case {
        const char* typed;
        Answer answer;
        bool written;
    };
    const Case cases[] = {{"farm.txt", Answer::No, false},
                          {"farm", Answer::No, false},
                          {"farm.dat", Answer::Yes, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const fs::path existing = SampleFile("farm.crs");
        const std::vector<std::uint8_t> old = testing::ReadAll(existing);
        Window w(folder);
        w.Bar().EditScenarioDescription()->setText(QStringLiteral("Changed"));
        const QString caption = w.form->windowTitle();
        w.dialogs.answers.push_back(c.answer);
        w.dialogs.fileNames.push_back((folder / c.typed).string());
        if (!c.written)
            w.dialogs.fileNames.push_back(std::nullopt); // the dialog again: cancelled
        QTest::mouseClick(w.form->SaveButton(), Qt::LeftButton);

        std::vector<std::string> asked;
        for (const auto& r : w.dialogs.requests)
            asked.push_back(r.what);
        EXPECT_EQ(asked, c.written ? (std::vector<std::string>{"save", "confirm"})
                                   : (std::vector<std::string>{"save", "confirm", "save"}));
        EXPECT_EQ(w.dialogs.requests[1].text,
                  "farm.crs already exists.\nDo you want to replace it?");
        if (!c.written)
            EXPECT_EQ(w.dialogs.requests[2].text, existing.string()); // the dialog starts there
        EXPECT_EQ(testing::ReadAll(existing) != old, c.written);
        EXPECT_EQ(w.form->windowTitle() != caption, c.written);
        EXPECT_EQ(InfoJson(existing)["Descriptions"][0], c.written ? "Changed" : "Base plan");
        EXPECT_FALSE(fs::exists(folder / c.typed));
    }
}

// The legacy values of an old file go along with the scenario commands of the window: Yes at the
// blank-scenario prompt and Copy From copy a field's inputs (values 0..35) and leave the target's
// results; Clear Current Scenario zeroes crop to insurance (values 0..9) and keeps the rest.
TEST_F(MainFormFileTest, LegacyValuesFollowCopyAndClear) {
    testing::FileLayout layout;
    layout.version = 908;
    layout.risk.fill(3);
    layout.soil.fill(0);
    std::vector<std::pair<int, float>> inputs;
    for (int v = 0; v < 40; ++v)
        inputs.emplace_back(v, v == 0 ? 11.0f : v == 1 ? 1.0f : v == 11 ? 2.0f : 10.0f + v);
    layout.legacy = {{1, 3, inputs}, {2, 3, {{36, -5.0f}, {39, -8.0f}}}};
    testing::WriteAll(folder / "old.crs", testing::BuildFile(layout));
    Window w(folder);
    w.Open(folder / "old.crs");
    ASSERT_EQ(w.dialogs.requests.size(), 1u) << w.dialogs.requests.back().text;
    const auto legacy = [&](int scenario, int value) {
        return w.form->Farm().legacy.At(scenario, 3, value);
    };

    w.dialogs.copyAnswers.push_back({true}); // scenario 2 is blank: copy scenario 1
    w.Bar().ComboBoxScenario()->setCurrentIndex(1);
    ASSERT_EQ(w.dialogs.requests.back().what, "copy");
    EXPECT_EQ(w.ShownFields(), std::vector<int>{3});
    for (int v = 0; v < 36; ++v)
        EXPECT_EQ(legacy(2, v), legacy(1, v)) << v;
    EXPECT_EQ(legacy(2, 36), -5.0f);
    EXPECT_EQ(legacy(2, 39), -8.0f);

    testing::MenuItem(w.form->PopupMenu(), QStringLiteral("Clear Current Scenario"))->trigger();
    EXPECT_EQ(w.ShownFields(), std::vector<int>{});
    for (int v = 0; v < 10; ++v)
        EXPECT_EQ(legacy(2, v), 0.0f) << v;
    for (int v = 10; v < 36; ++v)
        EXPECT_EQ(legacy(2, v), legacy(1, v)) << v;

    w.dialogs.copyAnswers.push_back({false}); // scenario 4 stays blank
    w.Bar().ComboBoxScenario()->setCurrentIndex(3);
    w.form->PopupMenu()->popup(QPoint(0, 0));
    w.form->PopupMenu()->hide();
    testing::CopyFromItem(w.form->PopupMenu(), 1)->trigger();
    EXPECT_EQ(w.ShownFields(), std::vector<int>{3});
    for (int v = 0; v < 36; ++v)
        EXPECT_EQ(legacy(4, v), legacy(1, v)) << v;
    EXPECT_EQ(legacy(4, 36), 0.0f);
}

// A folder the system refuses to write: a small file system mounted read-only.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const fs::path& path) : path_(path) {
        fs::create_directories(path_);
        mounted_ = ::mount("tillwise", path_.c_str(), "tmpfs", 0, "size=256k") == 0;
        if (!mounted_)
            error_ = std::strerror(errno);
    }
    ~ReadOnlyFolder() {
        if (mounted_)
            ::umount(path_.c_str());
    }
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    bool MakeReadOnly() {
        return ::mount("tillwise", path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    fs::path path_;
    bool mounted_ = false;
    std::string error_;
};

TEST_F(MainFormFileTest, SaveThatCannotWriteSaysSoAndKeepsTheOldFileAndThePlan) {
    ReadOnlyFolder readOnly(folder / "locked");
    if (!readOnly.Mounted())
        GTEST_SKIP() << "cannot mount a small file system here: " << readOnly.Error();
    const fs::path old = SampleFile("locked/farm.crs");
    const std::vector<std::uint8_t> oldBytes = testing::ReadAll(old);
    ASSERT_TRUE(readOnly.MakeReadOnly());

    Window w(folder);
    w.Open(SampleFile());
    w.Bar().EditScenarioDescription()->setText(QStringLiteral("Changed"));
    const Window::Screen before = w.Look();
    for (const fs::path& target : {old, folder / "locked" / "new.crs"}) {
        SCOPED_TRACE(target.string());
        w.dialogs.requests.clear();
        w.Save(target);
        ASSERT_EQ(w.dialogs.requests.size(), 2u);
        const auto& refusal = w.dialogs.requests[1];
        EXPECT_EQ(refusal.title, "Error");
        EXPECT_NE(refusal.text.find(target.filename().string()), std::string::npos) << refusal.text;
        EXPECT_TRUE(w.Look() == before);
        EXPECT_EQ(w.form->ScenarioFile().FileName, folder / "sample.crs");
    }
    EXPECT_EQ(testing::ReadAll(old), oldBytes);
    EXPECT_FALSE(fs::exists(folder / "locked" / "new.crs"));
}

// The scenario file's extension is forced onto a chosen name, but one written in other letters is
// the file the user picked and stays as it is.
TEST_F(MainFormFileTest, ExtensionIsForcedUnlessItIsTheScenarioFilesInOtherLetters) {
    struct Case {
        const char* chosen;
        const char* opened; // the file that is read, written as it is on disk
    };
    const Case cases[] = {
        {"Upper.CRS", "Upper.CRS"}, {"Mixed.Crs", "Mixed.Crs"}, {"notes.txt", "notes.crs"}};
    Window w(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        SampleFile(c.opened);
        w.dialogs.requests.clear();
        w.Open(folder / c.chosen);
        ASSERT_EQ(w.dialogs.requests.size(), 1u) << w.dialogs.requests.back().text;
        EXPECT_EQ(w.form->ScenarioFile().FileName, folder / c.opened);
        EXPECT_EQ(w.Bar().EditScenarioDescription()->text(), QStringLiteral("Base plan"));
    }
    // Dropped on the window, and saved under such a name.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "Upper.CRS").string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    w.dialogs.requests.clear();
    QCoreApplication::sendEvent(w.form.get(), &drop);
    EXPECT_TRUE(w.dialogs.requests.empty());
    EXPECT_EQ(w.form->FileNamePanel()->text(), QStringLiteral("Upper"));
    w.Save(folder / "Saved.CRS");
    EXPECT_TRUE(fs::is_regular_file(folder / "Saved.CRS"));
    EXPECT_FALSE(fs::exists(folder / "Saved.crs"));
}

// `tillwise plan.crs`: the program itself, in a folder of its own with its settings file, opens the
// file once its window is shown; the file then heads the recent files the settings file keeps.
TEST_F(MainFormFileTest, FileOnTheCommandLineOpensAtStart) {
    const fs::path program = folder / "tillwise";
    fs::copy_file(TILLWISE_APP, program);
    const QString ini = QString::fromStdString((folder / "tillwise.ini").string());
    QSettings(ini, QSettings::IniFormat)
        .setValue(QStringLiteral("Section1/NotShowWelcomeForm"), 1); // no welcome screen to wait on
    const fs::path plan = SampleFile("plan.crs");

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program pictures its window and ends.
    env.insert(QStringLiteral("TILLWISE_SCREENSHOT"),
               QString::fromStdString((folder / "shown.png").string()));
    run.setProcessEnvironment(env);
    run.start(QString::fromStdString(program.string()), {QString::fromStdString(plan.string())});
    ASSERT_TRUE(run.waitForFinished(60000)) << run.readAllStandardError().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(fs::is_regular_file(folder / "shown.png"));
    EXPECT_EQ(TAppSettings(ProgramPaths(program)).RecentFiles(),
              QStringList{QString::fromStdString(plan.string())});
}

TEST_F(MainFormFileTest, DroppedFileAndRecentFilesOpenToo) {
    const fs::path first = SampleFile("first.crs");
    const fs::path second = SampleFile("second.crs");
    Window w(folder);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first.string()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.form.get(), &drop);
    EXPECT_EQ(w.form->FileNamePanel()->text(), QStringLiteral("first"));

    QMimeData notAPlan;
    notAPlan.setUrls({QUrl::fromLocalFile(QString::fromStdString((folder / "a.txt").string()))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &notAPlan, Qt::LeftButton,
                            Qt::NoModifier);
    refused.setAccepted(false);
    QCoreApplication::sendEvent(w.form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    w.Open(second);
    w.Save(folder / "third");
    w.form->RecentFilesMenu()->popup(QPoint(0, 0));
    QStringList listed;
    for (QAction* a : w.form->RecentFilesMenu()->actions())
        listed << a->text();
    w.form->RecentFilesMenu()->hide();
    const auto path = [&](const char* name) {
        return QString::fromStdString((folder / name).string());
    };
    EXPECT_EQ(listed, (QStringList{path("third.crs"), path("second.crs"), path("first.crs")}));
    // The list lives in the settings file beside the program, for the next start.
    Window next(folder);
    EXPECT_EQ(next.form->Settings().RecentFiles(), listed);
    next.form->RecentFilesMenu()->popup(QPoint(0, 0));
    next.form->RecentFilesMenu()->actions().at(2)->trigger();
    EXPECT_EQ(next.form->FileNamePanel()->text(), QStringLiteral("first"));
    EXPECT_EQ(next.form->Settings().RecentFiles().front(), path("first.crs"));
}

TEST_F(MainFormFileTest, WelcomeFlagIsWrittenAsOneOrZeroBesideTheProgram) {
    TAppSettings settings(ProgramPaths(folder / "tillwise"),
                          QString::fromStdString((folder / "user").string()));
    EXPECT_EQ(settings.FileName().toStdString(), (folder / "tillwise.ini").string());
    EXPECT_FALSE(settings.NotShowWelcomeForm()); // absent
    for (bool notShow : {true, false}) {
        EXPECT_TRUE(settings.SetNotShowWelcomeForm(notShow));
        const QSettings ini(settings.FileName(), QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("Section1/NotShowWelcomeForm")).toString(),
                  notShow ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(settings.NotShowWelcomeForm(), notShow);
    }
    // A program folder that cannot be written: the user's configuration folder keeps the choice.
    TAppSettings installed(ProgramPaths(folder / "no-such-folder" / "tillwise"),
                           QString::fromStdString((folder / "user").string()));
    installed.SetNotShowWelcomeForm(true);
    EXPECT_EQ(installed.FileName().toStdString(), (folder / "user" / "tillwise.ini").string());
    EXPECT_TRUE(TAppSettings(ProgramPaths(folder / "no-such-folder" / "tillwise"),
                             QString::fromStdString((folder / "user").string()))
                    .NotShowWelcomeForm());
}

// The farm's net worth typed in the comparison window is kept in the settings file for the next
// start; a stored value that is no positive amount reads as the default $1,000,000.
TEST_F(MainFormFileTest, NetWorthIsKeptInTheSettingsFile) {
    TAppSettings settings(ProgramPaths(folder / "tillwise"),
                          QString::fromStdString((folder / "user").string()));
    EXPECT_EQ(settings.NetWorth(), 1e6); // absent
    for (const char* stored : {"rich", "-250000", "0", "inf", "nan"}) {
        QSettings(settings.FileName(), QSettings::IniFormat)
            .setValue(QStringLiteral("Analysis/NetWorth"), QString::fromLatin1(stored));
        EXPECT_EQ(settings.NetWorth(), 1e6) << stored;
    }
    {
        Window w(folder);
        TChartForm& comparison = w.form->ComparisonWindow();
        EXPECT_EQ(comparison.EditNetWorth->text(), "$1,000,000");
        comparison.EditNetWorth->setText("$2,500,000.5");
        comparison.EditNetWorthDone();
        EXPECT_TRUE(w.dialogs.requests.empty());
    }
    EXPECT_EQ(settings.NetWorth(), 2500000.5);
    Window next(folder);
    EXPECT_EQ(next.form->ComparisonWindow().NetWorth(), 2500000.5);
    EXPECT_EQ(next.form->ComparisonWindow().EditNetWorth->text(), "$2,500,001");
}

// Neither the program's folder nor the user's configuration folder can be written: ticking the box
// says that the choice cannot be kept instead of losing it without a word.
TEST_F(MainFormFileTest, AWelcomeChoiceThatCannotBeWrittenIsSaid) {
    // The configuration folder lies below the home folder, where a file stands in its way.
    const fs::path home = folder / "home";
    fs::create_directories(home);
    testing::WriteAll(home / ".qttest", {'x'});
    testing::WriteAll(home / ".config", {'x'});
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    ScriptedDialogs dialogs;
    TMainForm* shown = nullptr;
    dialogs.modalResponder = [&](const std::string&) {
        shown->WelcomeScreen().DontShowCheckBox()->setChecked(true);
    };
    TMainForm form(dialogs, ProgramPaths(folder / "no-such-folder" / "tillwise"));
    qputenv("HOME", oldHome);
    shown = &form;
    form.show();
    EXPECT_EQ(dialogs.modalWindows, std::vector<std::string>{"Welcome"});
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].title, "Warning");
    EXPECT_EQ(dialogs.requests[0].text, "The settings file \"" +
                                            form.Settings().FileName().toStdString() +
                                            "\" cannot be written, so the choice \"Don't show "
                                            "this screen again\" is not kept for the next start.");
}

TEST_F(MainFormFileTest, WelcomeScreenAtStartUntilTheUserTicksItAway) {
    const QString ini = QString::fromStdString((folder / "tillwise.ini").string());
    const auto flag = [&] {
        return QSettings(ini, QSettings::IniFormat)
            .value(QStringLiteral("Section1/NotShowWelcomeForm"))
            .toString();
    };
    {
        Window first(folder); // no settings file yet: the welcome screen shows, and 0 is kept
        EXPECT_EQ(first.dialogs.modalWindows, std::vector<std::string>{"Welcome"});
        EXPECT_EQ(flag(), QStringLiteral("0"));
    }
    {
        Window second(folder, [](TMainForm& form) {
            EXPECT_FALSE(form.WelcomeScreen().DontShowCheckBox()->isChecked());
            form.WelcomeScreen().DontShowCheckBox()->setChecked(true);
        });
        EXPECT_EQ(second.dialogs.modalWindows, std::vector<std::string>{"Welcome"});
        EXPECT_EQ(flag(), QStringLiteral("1"));
    }
    Window third(folder, [](TMainForm& form) {
        // Shown from its button, the box shows the choice made; unticked, the screen is back.
        EXPECT_TRUE(form.WelcomeScreen().DontShowCheckBox()->isChecked());
        form.WelcomeScreen().DontShowCheckBox()->setChecked(false);
    });
    EXPECT_TRUE(third.dialogs.modalWindows.empty());
    QTest::mouseClick(third.form->CommandButtons()[3], Qt::LeftButton);
    EXPECT_EQ(third.dialogs.modalWindows, std::vector<std::string>{"Welcome"});
    EXPECT_EQ(flag(), QStringLiteral("0"));
}

// A run hands the analysis window its fields' captions and crops, which label the bars of its
// drivers; the drivers are ranked once the window is shown, not by the run.
TEST_F(MainFormFileTest, TheDriversOfARunAreLabelledWithTheFieldsCaptionsAndCrops) {
    Window w(folder);
    w.OpenOver(fs::path(TILLWISE_EXAMPLES) / "brown-grain-farm.crs");
    w.Run();
    TScenarioForm& analysis = w.form->AnalysisWindow();
    EXPECT_TRUE(analysis.DriverBarsShown().empty());
    analysis.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&analysis));
    const std::vector<TDriverBar>& bars = analysis.DriverBarsShown();
    ASSERT_EQ(bars.size(), 10u); // the top ten of its six fields' twelve inputs
    const QRegularExpression label(QStringLiteral("^Field # [1-6] [a-z_]+ (yield|price)$"));
    for (const TDriverBar& bar : bars)
        EXPECT_TRUE(label.match(bar.label).hasMatch()) << bar.label.toStdString();
    analysis.hide();
}

TEST_F(MainFormFileTest, DescriptionsShowInTheAnalysisWindowsAndOpenClearsTheResults) {
    Window w(folder);
    TChartForm& comparison = w.form->ComparisonWindow();
    TScenarioForm& analysis = w.form->AnalysisWindow();
    TypeAndEnter(w.Bar().EditScenarioDescription(), QStringLiteral("Wheat first"));
    EXPECT_EQ(comparison.Description(1), QStringLiteral("Wheat first"));
    EXPECT_EQ(analysis.Description(1), QStringLiteral("Wheat first"));
    w.dialogs.copyAnswers.push_back({true});
    w.Bar().ComboBoxScenario()->setCurrentIndex(2); // a copy of scenario 2 (blank): nothing
    EXPECT_EQ(analysis.Scenario(), 3);
    TypeAndEnter(w.Bar().EditScenarioDescription(), QStringLiteral("Third"));
    EXPECT_EQ(comparison.Description(3), QStringLiteral("Third"));
    EXPECT_EQ(comparison.Description(1), QStringLiteral("Wheat first"));

    // Results of the plan on screen are gone once a file is opened; the file's descriptions show.
    w.OpenOver(fs::path(TILLWISE_EXAMPLES) / "brown-grain-farm.crs");
    w.Run();
    ASSERT_TRUE(comparison.RunStamp(1).Shown());
    comparison.SetDescription(4, QStringLiteral("typed into the comparison window"));
    w.Open(SampleFile());
    EXPECT_FALSE(comparison.RunStamp(1).Shown());
    const char* expected[] = {"Base plan", "", "More canola — wet year", nullptr};
    for (int s = 1; s <= 3; ++s) {
        EXPECT_EQ(comparison.Description(s), QString::fromUtf8(expected[s - 1])) << s;
        EXPECT_EQ(analysis.Description(s), QString::fromUtf8(expected[s - 1])) << s;
    }
    EXPECT_EQ(comparison.Description(4), QString(50, QLatin1Char('x')));
}

// Another file opened over a plan changed since it was opened, saved or started offers to save
// it first: Cancel keeps everything on screen, Yes saves before the file opens. A plan only
// opened or run is no change, so nothing is asked.
TEST_F(MainFormFileTest, OpeningOverAChangedPlanOffersToSaveItFirst) {
    const fs::path example = fs::path(TILLWISE_EXAMPLES) / "brown-grain-farm.crs";
    const fs::path sample = SampleFile();
    const auto asked = [](const ScriptedDialogs& d) {
        std::vector<std::string> what;
        for (const auto& r : d.requests)
            what.push_back(r.what == "confirm" ? r.text : r.what);
        return what;
    };
    const std::string question = "Do you want to save the input data?";
    Window w(folder);
    w.Open(example); // at start, nothing typed yet
    w.Run();
    w.dialogs.requests.clear();
    w.Open(sample); // after a run
    EXPECT_EQ(asked(w.dialogs), std::vector<std::string>{"open"});

    TTable& field1 = w.Record(1);
    WriteRecordField(field1, field1.FieldIndex("Acres"), 777.0);
    const Window::Screen before = w.Look();
    w.dialogs.requests.clear();
    w.dialogs.answers.push_back(Answer::Cancel);
    w.Open(example);
    EXPECT_EQ(asked(w.dialogs), (std::vector<std::string>{"open", question}));
    EXPECT_TRUE(w.Look() == before);
    EXPECT_EQ(w.Record(1).AsFloat("Acres"), 777.0);

    const fs::path kept = folder / "kept.crs";
    w.dialogs.requests.clear();
    w.dialogs.fileNames = {example.string(), kept.string()};
    w.dialogs.answers.push_back(Answer::Yes);
    QTest::mouseClick(w.form->OpenButton(), Qt::LeftButton);
    EXPECT_EQ(asked(w.dialogs), (std::vector<std::string>{"open", question, "save"}));
    bool keptTheChange = false;
    const nlohmann::json keptFile = InfoJson(kept);
    for (const auto& r : keptFile["Records"])
        keptTheChange |= r["ScenarioID"] == 1 && r["FieldID"] == 1 && r["Acres"] == 777.0;
    EXPECT_TRUE(keptTheChange);
    EXPECT_NE(w.form->windowTitle().indexOf(QStringLiteral("brown-grain-farm.crs")), -1);

    w.dialogs.requests.clear();
    w.Open(sample); // the example as it was opened
    EXPECT_EQ(asked(w.dialogs), std::vector<std::string>{"open"});
}

// A scenario that takes another plan (copied into or cleared) loses its last run: its comparison
// column, its run stamp and the margins in its records, so no window or printout shows another
// plan's numbers as its own; the other scenarios keep theirs.
TEST_F(MainFormFileTest, CopyAndClearDropTheScenariosLastRun) {
    Window w(folder);
    w.Open(fs::path(TILLWISE_EXAMPLES) / "brown-grain-farm.crs");
    TChartForm& comparison = w.form->ComparisonWindow();
    const auto column = [&](int s) {
        QStringList cells;
        for (int row = TComparisonGrid::kFirstResultRow; row <= TComparisonGrid::kChanceRow; ++row)
            cells << comparison.sgScenario->item(row, s)->text();
        return cells.join(QLatin1Char('|')).toStdString();
    };
    const auto resultsInRecords = [&](int s) {
        TTable& store = w.form->Data().cdsRisk;
        int withResults = 0;
        for (store.First(); !store.Eof(); store.Next())
            withResults += store.AsInteger("ScenarioID") == s && !store.IsNull("CM");
        return withResults;
    };
    const auto switchTo = [&](int s) {
        w.form->activateWindow();
        w.Bar().ComboBoxScenario()->setCurrentIndex(s - 1);
    };
    for (int s = 1; s <= 3; ++s) {
        switchTo(s);
        w.Run();
        ASSERT_TRUE(comparison.RunStamp(s).Shown()) << s;
    }
    const std::string first = column(1), third = column(3);
    const std::string empty = "|||||||||";

    switchTo(2); // the columns of scenario 3 go back into the store with their margins
    for (int s = 1; s <= 3; ++s)
        ASSERT_GT(resultsInRecords(s), 0) << s;
    testing::CopyFromItem(w.form->PopupMenu(), 1)->trigger();
    EXPECT_FALSE(comparison.RunStamp(2).Shown());
    EXPECT_EQ(column(2), empty);
    EXPECT_EQ(resultsInRecords(2), 0);
    EXPECT_GT(resultsInRecords(1), 0);
    EXPECT_EQ(column(1), first);
    EXPECT_EQ(column(3), third);

    switchTo(3);
    testing::MenuItem(w.form->PopupMenu(), QStringLiteral("Clear Current Scenario"))->trigger();
    EXPECT_FALSE(comparison.RunStamp(3).Shown());
    EXPECT_EQ(column(3), empty);
    EXPECT_TRUE(comparison.RunStamp(1).Shown());
    EXPECT_EQ(column(1), first);

    w.dialogs.copyAnswers.push_back({true, 1}); // scenario 4 is blank: Yes, copy scenario 1
    switchTo(4);
    EXPECT_GT(w.ShownFields().size(), 2u);
    EXPECT_EQ(resultsInRecords(4), 0);
    EXPECT_EQ(column(1), first);
}

// Every example plan opens in the window and every one of its scenarios runs as it is.
TEST_F(MainFormFileTest, ExamplePlansOpenAndEveryScenarioRuns) {
    const std::pair<const char*, int> examples[] = {{"brown-grain-farm.crs", 3},
                                                    {"black-malt-farm.crs", 2},
                                                    {"peace-river-forage-farm.crs", 3}};
    Window w(folder);
    for (auto [name, scenarios] : examples) {
        SCOPED_TRACE(name);
        w.dialogs.requests.clear();
        w.Open(fs::path(TILLWISE_EXAMPLES) / name);
        ASSERT_EQ(w.dialogs.requests.size(), 1u) << w.dialogs.requests.back().text;
        EXPECT_TRUE(w.Bar().ComboBoxSoilType()->isEnabled());
        EXPECT_FALSE(w.Bar().DBEdit1()->text().isEmpty());
        for (int s = 1; s <= scenarios; ++s) {
            w.form->activateWindow();
            w.Bar().ComboBoxScenario()->setCurrentIndex(s - 1);
            EXPECT_GE(w.ShownFields().size(), 5u) << s;
            EXPECT_FALSE(w.Bar().EditScenarioDescription()->text().isEmpty()) << s;
            w.Run();
            ASSERT_EQ(w.dialogs.requests.size(), 1u) << w.dialogs.requests.back().text;
            EXPECT_TRUE(w.form->ComparisonWindow().RunStamp(s).Shown()) << s;
            EXPECT_FALSE(w.Record(1).IsNull("CM")) << s;
        }
    }
}

// A newcomer's session: a location, a plan of two fields, a run; scenario 2 as a copy of it with
// a better price, a run; save, close, and in a new window open the file again: both scenarios show
// the numbers their runs gave.
TEST_F(MainFormFileTest, NewcomerPlansRunsComparesSavesAndReopens) {
    const fs::path file = folder / "my farm.crs";
    struct Margins {
        double CM, CMSD, GM, GMSD;
        bool operator==(const Margins&) const = default;
    };
    std::array<std::array<Margins, 2>, 2> seen{}; // [scenario][field]
    {
        Window w(folder);
        w.TypeLocation("1", "1", "4");
        const int crops[] = {32, 9}; // hard red spring wheat, canola
        const double inputs[2][7] = {{160, 20, 60, 42, 5.0, 7.5, 6.25},
                                     {120, 15, 50, 35, 10.0, 14.0, 12.0}};
        for (int id = 1; id <= 2; ++id) {
            TCropFrame& c = w.Column(id);
            ChooseItem(c.DBLookupComboBoxCrop, crops[id - 1]);
            ChooseItem(c.DBLookupComboBoxSFI, 1);
            TypeAndEnter(c.FrameFields[2], QString::number(inputs[id - 1][0]));
            for (int row = 6; row <= 11; ++row)
                TypeAndEnter(c.FrameFields[row], QString::number(inputs[id - 1][row - 5]));
        }
        TypeAndEnter(w.Bar().EditScenarioDescription(), QStringLiteral("Wheat and canola"));
        ASSERT_TRUE(w.dialogs.requests.empty()) << w.dialogs.requests[0].text;
        const auto margins = [&](int id) {
            const TTable& r = w.Record(id);
            return Margins{r.AsFloat("CM"), r.AsFloat("CMSD"), r.AsFloat("GM"), r.AsFloat("GMSD")};
        };
        w.Run();
        ASSERT_TRUE(w.dialogs.requests.empty()) << w.dialogs.requests[0].text;
        seen[0] = {margins(1), margins(2)};

        // The run brought up the comparison window; the user goes back to the main window.
        w.form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.form.get()));
        w.dialogs.copyAnswers.push_back({true}); // copy the offered scenario 1
        w.Bar().ComboBoxScenario()->setCurrentIndex(1);
        ASSERT_EQ(w.dialogs.requests.size(), 1u);
        EXPECT_EQ(w.dialogs.requests[0].preset, 1);
        ASSERT_EQ(w.ShownFields(), (std::vector<int>{1, 2}));
        TypeAndEnter(w.Column(2).FrameFields[11], QStringLiteral("13.5"));
        TypeAndEnter(w.Bar().EditScenarioDescription(), QStringLiteral("Better canola price"));
        w.dialogs.requests.clear();
        w.Run();
        ASSERT_TRUE(w.dialogs.requests.empty()) << w.dialogs.requests[0].text;
        seen[1] = {margins(1), margins(2)};
        EXPECT_GT(seen[1][1].CM, seen[0][1].CM);

        w.Save(file);
        w.dialogs.answers.push_back(Answer::No); // saved already
        EXPECT_TRUE(w.form->close());
    }
    Window again(folder);
    again.Open(file);
    ASSERT_EQ(again.dialogs.requests.size(), 1u) << again.dialogs.requests.back().text;
    EXPECT_EQ(again.Bar().DBEdit1()->text(), QStringLiteral("1"));
    EXPECT_EQ(again.Bar().ComboBoxSoilType()->currentText(), QStringLiteral("Brown"));
    for (int s = 1; s <= 2; ++s) {
        SCOPED_TRACE(s);
        again.Bar().ComboBoxScenario()->setCurrentIndex(s - 1);
        EXPECT_EQ(again.dialogs.requests.size(), 1u); // neither scenario is blank
        EXPECT_EQ(again.Bar().EditScenarioDescription()->text(),
                  s == 1 ? QStringLiteral("Wheat and canola")
                         : QStringLiteral("Better canola price"));
        for (int id = 1; id <= 2; ++id) {
            const TTable& r = again.Record(id);
            const Margins m{r.AsFloat("CM"), r.AsFloat("CMSD"), r.AsFloat("GM"), r.AsFloat("GMSD")};
            EXPECT_EQ(m, seen[s - 1][id - 1]) << "field " << id;
        }
    }
    // The command line reads the same numbers from the file.
    const nlohmann::json info = InfoJson(file);
    ASSERT_EQ(info["Records"].size(), 4u);
    for (const auto& record : info["Records"]) {
        const Margins& m =
            seen[record["ScenarioID"].get<int>() - 1][record["FieldID"].get<int>() - 1];
        EXPECT_EQ(record["CM"].get<double>(), m.CM);
        EXPECT_EQ(record["GMSD"].get<double>(), m.GMSD);
    }
    EXPECT_EQ(info["TRW"], 401001);
    EXPECT_EQ(info["Descriptions"][1], "Better canola price");
}

} // namespace
} // namespace tillwise
