#include "backup/core/backup_run.h"

#include <gtest/gtest.h>

#include "platform/archive/archive_error.h"
#include "tests/backup/program_folder.h"
#include "tests/backup/recording_progress.h"
#include "tests/support/command.h"
#include "tests/support/param_name.h"

namespace vexa::backup {
namespace {

namespace fs = std::filesystem;
using test::folderNames;
using test::quoted;
using test::runCommand;
using Report = test::RecordingProgress::Report;

std::vector<std::string> archiveNames(const fs::path& archive) {
    const auto listed = runCommand("unzip -Z1 " + quoted(archive));
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        names.push_back(line);
    }
    return names;
}

class BackupRun : public testing::Test {
protected:
    test::LoggerFolder logger_;
    test::TempFolder backups_;
    fs::path archive_ = backups_ / "Backup_2009_3_5.zip";
    test::RecordingProgress progress_;
};

TEST_F(BackupRun, StoresEveryTableFileUnderItsBareNameInMaskOrder) {
    ASSERT_EQ(runBackup(logger_.path(), archive_, progress_, 2).outcome, RunOutcome::Completed);

    const auto tested = runCommand("unzip -t " + quoted(archive_));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    const std::vector<std::string> expected(test::LoggerFolder::tableNames().begin(),
                                            test::LoggerFolder::tableNames().end());
    EXPECT_EQ(archiveNames(archive_), expected);

    const auto extracted =
        runCommand("unzip -q " + quoted(archive_) + " -d " + quoted(backups_ / "extracted"));
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    for (const auto& [name, bytes] : logger_.tables()) {
        EXPECT_TRUE(test::readBytes(backups_ / "extracted" / name) == bytes) << name;
    }
    EXPECT_EQ(folderNames(backups_.path()),
              (std::vector<std::string>{"Backup_2009_3_5.zip", "extracted"}));
}

TEST_F(BackupRun, ReportsOneOperationPerMaskWithItsFiles) {
    runBackup(logger_.path(), archive_, progress_, 2);
    std::vector<Phase> expected;
    for (int mask = 0; mask < 12; ++mask) {
        expected.push_back(Phase::Start);
        expected.push_back(Phase::End);
    }
    EXPECT_EQ(progress_.phases(), expected);
    const std::vector<std::string> files(test::LoggerFolder::tableNames().begin(),
                                         test::LoggerFolder::tableNames().end());
    EXPECT_EQ(progress_.files(), files);
    for (const Report& report : progress_.reports()) {
        EXPECT_GE(report.percent, 0);
        EXPECT_LE(report.percent, 100);
    }
}

TEST_F(BackupRun, ArchiveInTheProgramFolderIsNeverStored) {
    // A name that the "rb*.*" mask takes, with an archive of that name from an earlier run.
    const fs::path archive = logger_.path() / "rbackup.zip";
    test::writeBytes(archive, "earlier archive");
    ASSERT_EQ(runBackup(logger_.path(), archive, progress_, 2).outcome, RunOutcome::Completed);
    const std::vector<std::string> names = archiveNames(archive);
    EXPECT_EQ(std::count(names.begin(), names.end(), "rbackup.zip"), 0);
    EXPECT_EQ(names.size(), test::LoggerFolder::tableNames().size());
}

TEST_F(BackupRun, SecondRunReplacesTheArchive) {
    runBackup(logger_.path(), archive_, progress_, 2);
    fs::remove(logger_.path() / "Members.db");
    ASSERT_EQ(runBackup(logger_.path(), archive_, progress_, 2).outcome, RunOutcome::Completed);
    EXPECT_EQ(archiveNames(archive_).size(), test::LoggerFolder::tableNames().size() - 1);
    EXPECT_EQ(folderNames(backups_.path()), (std::vector<std::string>{"Backup_2009_3_5.zip"}));
}

TEST(BackupRunEmpty, FolderWithoutTablesGivesAnArchiveWithoutEntries) {
    test::TempFolder logger;
    test::writeBytes(logger / "Vexa.ini", "[BackupSettings]\r\n");
    test::RecordingProgress progress;
    ASSERT_EQ(runBackup(logger.path(), logger / "Backup.zip", progress, 2).outcome,
              RunOutcome::Completed);
    EXPECT_EQ(test::readBytes(logger / "Backup.zip").size(), 22u) << "only the end record";
    EXPECT_EQ(progress.phases().size(), 24u);
}

TEST_F(BackupRun, MissingBackupFolderFailsNamingTheArchive) {
    const fs::path archive = backups_ / "missing" / "Backup.zip";
    try {
        runBackup(logger_.path(), archive, progress_, 2);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const archive::ArchiveError& error) {
        EXPECT_NE(std::string(error.what()).find(archive.string()), std::string::npos);
    }
    EXPECT_TRUE(folderNames(backups_.path()).empty());
}

struct FailureCase {
    const char* name;
    FailureAnswer answer;
    std::vector<std::string> leftOut;
};

class BackupFailure : public BackupRun, public testing::WithParamInterface<FailureCase> {};

// A table file that goes away between the listing and its turn cannot be read.
TEST_P(BackupFailure, AnswerDecidesWhatIsStored) {
    const FailureCase& c = GetParam();
    const fs::path contacts = logger_.path() / "Contacts.DB";
    progress_.cancelWhen = [&](const Report&, std::size_t index) {
        if (index == 0) {
            fs::remove(contacts);
        }
        return false;
    };
    progress_.answerFailure = [&](const std::string&) {
        if (c.answer == FailureAnswer::Retry) {
            test::writeBytes(contacts, logger_.tables().at("Contacts.DB"));
        }
        return c.answer;
    };
    const RunResult result = runBackup(logger_.path(), archive_, progress_, 2);
    EXPECT_EQ(result.outcome, RunOutcome::Completed);
    EXPECT_EQ(result.leftOut, c.leftOut);
    EXPECT_EQ(progress_.failures, std::vector<std::string>{"Cannot read " + contacts.string() +
                                                           ": No such file or directory"});
    EXPECT_EQ(runCommand("unzip -t " + quoted(archive_)).exitCode, 0);
    std::vector<std::string> expected(test::LoggerFolder::tableNames().begin(),
                                      test::LoggerFolder::tableNames().end());
    std::erase_if(expected, [&](const std::string& name) {
        return std::find(c.leftOut.begin(), c.leftOut.end(), name) != c.leftOut.end();
    });
    EXPECT_EQ(archiveNames(archive_), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupFailure,
    testing::Values(FailureCase{"ignore", FailureAnswer::Ignore, {"Contacts.DB"}},
                    FailureCase{"abort the mask",
                                FailureAnswer::Abort,
                                {"CONTACTS.PX", "Contacts.DB", "contacts.MB"}},
                    FailureCase{"retry", FailureAnswer::Retry, {}}),
    test::CaseName());

TEST_F(BackupRun, FileThatFailsWhileBeingReadLeavesNoTraceInTheArchive) {
    // The kernel refuses reads at the start of a process's memory file.
    fs::create_symlink("/proc/self/mem", logger_.path() / "rbmem.DB");
    progress_.answerFailure = [](const std::string&) { return FailureAnswer::Ignore; };
    const RunResult result = runBackup(logger_.path(), archive_, progress_, 2);
    EXPECT_EQ(result.leftOut, std::vector<std::string>{"rbmem.DB"});
    ASSERT_EQ(progress_.failures.size(), 1u);
    EXPECT_TRUE(
        progress_.failures[0].starts_with("Cannot read " + (logger_.path() / "rbmem.DB").string()));
    const auto tested = runCommand("unzip -t " + quoted(archive_));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_EQ(archiveNames(archive_).size(), test::LoggerFolder::tableNames().size());
}

struct CancelCase {
    const char* name;
    std::function<bool(const Report&, std::size_t)> when;
};

class BackupCancel : public BackupRun, public testing::WithParamInterface<CancelCase> {};

TEST_P(BackupCancel, LeavesNoArchiveAndTheEarlierOneIntact) {
    test::writeBytes(archive_, "earlier archive");
    progress_.cancelWhen = GetParam().when;
    EXPECT_EQ(runBackup(logger_.path(), archive_, progress_, 2).outcome, RunOutcome::Cancelled);
    EXPECT_EQ(test::readBytes(archive_), "earlier archive");
    EXPECT_EQ(folderNames(backups_.path()), (std::vector<std::string>{"Backup_2009_3_5.zip"}));
    EXPECT_NE(progress_.phases().back(), Phase::End) << "the cancelled operation did not end";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupCancel,
    testing::Values(CancelCase{"at the first start",
                               [](const Report&, std::size_t) { return true; }},
                    CancelCase{"while storing the large table",
                               [](const Report& r, std::size_t) {
                                   return r.isFile && r.fileName == "Contacts.DB" && r.percent > 0;
                               }},
                    CancelCase{"at the start of a later mask",
                               [starts = std::make_shared<int>(0)](const Report& r, std::size_t) {
                                   return !r.isFile && r.phase == Phase::Start && ++*starts == 5;
                               }},
                    CancelCase{"at the first report of the last file",
                               [](const Report& r, std::size_t) {
                                   return r.isFile && r.fileName == "StationConfig.DB";
                               }}),
    test::CaseName());

}  // namespace
}  // namespace vexa::backup
