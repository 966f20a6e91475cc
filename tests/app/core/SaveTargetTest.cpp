// Saving a scenario file onto what lies at the target path, and opening what is not a regular
// file: every refusal names its reason, and what was there stays as it was.

#include "app/core/RiskData.h"

#include "testsupport/ScenarioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tillwise;
using namespace tillwise::testing;
namespace fs = std::filesystem;

namespace {

// The child in runAsNobody takes this one number as both its group id and its user id.
constexpr uid_t kNobody = 65534;

// Each test works in its own empty folder under the system temporary directory, named after the
// process id and the test name, and saves a sample farm state; TearDown unmounts anything a test
// mounted there before deleting the folder.
class SaveTarget : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name in the path keep separate runs and separate tests from
        // sharing or deleting each other's folders.
        folder = fs::temp_directory_path() /
                 ("tillwise-save-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes leftovers from an earlier run that stopped before its TearDown.
        fs::remove_all(folder);
        fs::create_directories(folder);
        FillSample(state);
    }
    void TearDown() override {
        // The mount must go first, because the folder cannot be removed while a file system is
        // mounted on it.
        if (mounted)
            ::umount(folder.c_str());
        // The error_code overload reports a failed cleanup through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    // The message of the refused save, or "saved".
    std::string saveTo(const fs::path& target) {
        TRiskData file;
        file.FileName = target;
        try {
            file.Save(state);
        } catch (const ScenarioFileError& e) {
            // A refused save must be of the CannotWrite kind; an exception of any other type is
            // not caught here and fails the test.
            EXPECT_EQ(e.GetKind(), ScenarioFileError::Kind::CannotWrite);
            return e.what();
        }
        return "saved";
    }

    // Every entry of the folder with what it is: "name: file 4 bytes", "name -> target", ...
    std::vector<std::string> folderListing() const {
        std::vector<std::string> entries;
        // Entries are judged by symlink_status, so a link shows as a link with its stored target
        // text and never as what it points to; that is how the tests see that a save left every
        // link in place.
        for (const auto& e : fs::directory_iterator(folder)) {
            const fs::file_status st = fs::symlink_status(e.path());
            std::string text = e.path().filename().string();
            if (fs::is_symlink(st))
                text += " -> " + fs::read_symlink(e.path()).string();
            else if (fs::is_regular_file(st))
                text += ": file " + std::to_string(fs::file_size(e.path())) + " bytes";
            else if (fs::is_directory(st))
                text += ": folder";
            else if (fs::is_fifo(st))
                text += ": pipe";
            else
                text += ": other";
            entries.push_back(text);
        }
        // Sorting removes the directory's iteration order, so two listings are equal exactly when
        // names, kinds and sizes match.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    fs::path folder;
    FarmState state;
    // Set only once the full-disk test's mount has succeeded, so TearDown unmounts only what was
    // mounted.
    bool mounted = false;
};

// Runs `body` in a child process under another user's id; its exit code is returned.
int runAsNobody(const std::function<int()>& body) {
    // The id change happens in a child because dropping root cannot be undone in the test process.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first because, once the user id is dropped, the process may no longer
        // change its group; exit code 100 marks that neither change could be made, as the caller's
        // failure message says.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that did not exit normally, such as one killed by a signal, reports 101, which
    // neither the body's own codes nor 100 use.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

// For each case the folder is rebuilt from empty and the case puts its entry at farm.crs; the save
// must then fail with the common prefix plus that case's reason, and the listing, links included,
// must match the one taken before.
TEST_F(SaveTarget, WhatIsNotARegularFileIsRefusedAndLeftAsItWas) {
    struct Case {
        const char* what;
        std::function<void(const fs::path& folder)> make; // puts something at folder / "farm.crs"
        const char* says;
    };
    const Case cases[] = {
        {"a pipe", [](const fs::path& d) { ::mkfifo((d / "farm.crs").c_str(), 0644); },
         "It is a pipe, not a regular file."},
        {"a link to a pipe",
         [](const fs::path& d) {
             ::mkfifo((d / "pipe").c_str(), 0644);
             // The relative target "pipe" resolves inside the folder, beside the link.
             fs::create_symlink("pipe", d / "farm.crs");
         },
         "It is a pipe, not a regular file."},
        {"a link to a device",
         [](const fs::path& d) { fs::create_symlink("/dev/null", d / "farm.crs"); },
         "It is a device, not a regular file."},
        {"a folder", [](const fs::path& d) { fs::create_directory(d / "farm.crs"); },
         "It is a folder."},
        {"a dangling link",
         [](const fs::path& d) { fs::create_symlink("gone.crs", d / "farm.crs"); },
         ", which does not exist."},
        {"a link loop",
         [](const fs::path& d) {
             // The two links name each other, so resolving farm.crs never ends and the system's
             // loop error text is expected.
             fs::create_symlink("other.crs", d / "farm.crs");
             fs::create_symlink("farm.crs", d / "other.crs");
         },
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directories(folder);
        c.make(folder);
        const auto before = folderListing();
        const fs::path target = folder / "farm.crs";
        const std::string message = saveTo(target);
        // rfind with start position 0 can only match at 0, so this checks that the message begins
        // with the prefix.
        EXPECT_EQ(message.rfind("Cannot create file \"" + target.string() + "\". ", 0), 0u)
            << message;
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(folderListing(), before);
    }
    // The device reached through the link must still be a character device afterwards, not a file
    // put in its place.
    EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

TEST_F(SaveTarget, AnEmptyNameSaysSoInsteadOfSuccess) {
    EXPECT_EQ(saveTo(""), "Cannot create file \"\". No file name was given.");
}

// farm.crs holds an absolute link to hop.crs, and hop.crs holds the relative link real/farm.crs,
// which resolves against the folder holding hop.crs, so the save has to follow two hops of
// different kinds.
TEST_F(SaveTarget, LinksAreFollowedToTheFileTheyName) {
    fs::create_directory(folder / "real");
    WriteAll(folder / "real" / "farm.crs", {1, 2, 3});
    fs::create_symlink("real/farm.crs", folder / "hop.crs");
    fs::create_symlink(folder / "hop.crs", folder / "farm.crs"); // absolute, then relative
    ::chmod((folder / "real" / "farm.crs").c_str(), 0640);

    // The new contents land in the file at the end of the chain, while both links stay links.
    EXPECT_EQ(saveTo(folder / "farm.crs"), "saved");
    EXPECT_EQ(ReadAll(folder / "real" / "farm.crs"), EncodeScenarioFile(state.store, state.values));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "farm.crs")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "hop.crs")));
    // Mode 0640 survives the save, so the rewritten file keeps the old file's permissions.
    EXPECT_EQ(fs::status(folder / "real" / "farm.crs").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Exactly one entry in real means no temporary is left beside the file that was written.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "real"), fs::directory_iterator()), 1);
}

TEST_F(SaveTarget, TemporariesLeftByAnInterruptedSaveOfTheTargetAreRemoved) {
    // The two temporaries named after farm.crs with an eight-hex-digit middle part must go; one
    // that belongs to another target and one with a different middle part must stay.
    WriteAll(folder / ".farm.crs.0badf00d.tmp", {1});
    WriteAll(folder / ".farm.crs.12345678.tmp", {2});
    WriteAll(folder / ".other.crs.12345678.tmp", {3}); // another target's
    WriteAll(folder / ".farm.crs.notmine.tmp", {4});   // not the pattern
    EXPECT_EQ(saveTo(folder / "farm.crs"), "saved");
    // The expected size comes from encoding the same state, so the listing pins the saved file's
    // exact length.
    const std::size_t size = EncodeScenarioFile(state.store, state.values).size();
    EXPECT_EQ(folderListing(),
              (std::vector<std::string>{".farm.crs.notmine.tmp: file 1 bytes",
                                        ".other.crs.12345678.tmp: file 1 bytes",
                                        "farm.crs: file " + std::to_string(size) + " bytes"}));
}

// The system's permission test decides, not the mode bits: root may write a read-only file, another
// user may not write a file of root's even where the folder lets them replace it.
TEST_F(SaveTarget, AFileTheUserMayNotWriteIsKept) {
    const fs::path target = folder / "farm.crs";
    const std::vector<std::uint8_t> old = {9, 8, 7, 6};
    WriteAll(target, old);
    ::chmod(target.c_str(), 0444);
    // For a non-root user mode 0444 alone refuses the write with the system's text and keeps the
    // file; GTEST_SKIP then returns, because the rest needs root.
    if (::geteuid() != 0) {
        EXPECT_EQ(saveTo(target),
                  "Cannot create file \"" + target.string() + "\". Permission denied");
        EXPECT_EQ(ReadAll(target), old);
        GTEST_SKIP() << "another user's file needs root to set up";
    }
    // Root may write a read-only file: the system's test says so.
    EXPECT_EQ(saveTo(target), "saved");

    // Root's file, mode 644, in a folder anyone may write: another user may not replace it.
    WriteAll(target, old);
    ::chmod(target.c_str(), 0644);
    ::chmod(folder.c_str(), 0777);
    // Folder mode 0777 lets any user add and rename entries there, yet the save must still refuse
    // because that user may not write the file itself; the body returns 0 only for the expected
    // message.
    const int code = runAsNobody([&] {
        const std::string message = saveTo(target);
        return message == "Cannot create file \"" + target.string() + "\". Permission denied" ? 0
                                                                                              : 1;
    });
    EXPECT_EQ(code, 0) << "100: no other user to run as";
    EXPECT_EQ(ReadAll(target), old);
    // A single 4-byte entry shows both that the old file was kept and that no temporary was left
    // behind.
    EXPECT_EQ(folderListing(), std::vector<std::string>{"farm.crs: file 4 bytes"});
}

TEST_F(SaveTarget, AFullDiskKeepsTheOldFileAndLeavesNoTemporary) {
    // A 16k tmpfs over the folder needs privilege, so elsewhere the test skips with the system's
    // reason; it expects the encoded sample not to fit in that space.
    if (::mount("tillwise", folder.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    mounted = true;
    const fs::path target = folder / "farm.crs";
    const std::vector<std::uint8_t> old = {9, 8, 7, 6};
    // The old file is written after mounting, so it lives on the small file system.
    WriteAll(target, old);
    EXPECT_EQ(saveTo(target),
              "Cannot create file \"" + target.string() + "\". No space left on device");
    EXPECT_EQ(ReadAll(target), old);
    EXPECT_EQ(folderListing(), std::vector<std::string>{"farm.crs: file 4 bytes"});
}

// Opening a pipe for reading with no writer blocks, and reading /dev/zero never ends, so Open has
// to refuse these from what the path is before it reads.
TEST_F(SaveTarget, OpeningWhatIsNotARegularFileIsRefusedWithoutWaiting) {
    ::mkfifo((folder / "pipe.crs").c_str(), 0644);
    fs::create_directory(folder / "folder.crs");
    const std::pair<fs::path, const char*> cases[] = {
        {folder / "pipe.crs", "It is a pipe, not a regular file."},
        {folder / "folder.crs", "It is a folder."},
        {"/dev/zero", "It is a device, not a regular file."},
    };
    for (const auto& [path, reason] : cases) {
        TRiskData file;
        file.FileName = path;
        FarmState live;
        FillSample(live);
        // The store's bytes before the attempt; a refused open must leave the live store exactly
        // as it was.
        const auto before = StoreBytes(live.store);
        try {
            file.Open(live, {});
            // Reaching this line means Open returned normally instead of refusing.
            ADD_FAILURE() << "opened " << path;
        } catch (const ScenarioFileError& e) {
            EXPECT_EQ(e.GetKind(), ScenarioFileError::Kind::CannotRead);
            EXPECT_EQ(std::string(e.what()),
                      "Cannot open file \"" + path.string() + "\". " + reason);
        }
        EXPECT_EQ(StoreBytes(live.store), before);
    }
}

} // namespace
