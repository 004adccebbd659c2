#include "platform/archive/zip_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "platform/archive/archive_error.h"
#include "platform/archive/zip_reader.h"
#include "tests/support/command.h"
#include "tests/support/table_files.h"
#include "tests/support/temp_folder.h"

namespace vexa::archive {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::runCommand;

const ByteProgress keepGoing = [](std::uint64_t) { return true; };

std::vector<std::string> folderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class ZipWriterFiles : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(source_ / "sub");
        contents_ = {{"Contacts.DB", test::tableLikeBytes(700000, 1)},
                     {"contacts.px", test::tableLikeBytes(3000, 2)},
                     {"Empty.MB", ""},
                     {"Gr\xC3\xBC\xC3\x9F"
                      "e.db",
                      "umlaut name"},
                     {"rb\xE2\x82\xAC.db", "euro name"},
                     {"ReadOnly.DB", "kept read-only"}};
        for (const auto& [name, bytes] : contents_) {
            test::writeBytes(source_ / name, bytes);
            fs::last_write_time(source_ / name, stamp_);
        }
        fs::permissions(source_ / "ReadOnly.DB", fs::perms::owner_read | fs::perms::group_read);
    }

    fs::path writeArchive() {
        const fs::path archive = folder_ / "out" / "Backup.zip";
        fs::create_directories(archive.parent_path());
        ZipWriter writer(archive, 2);
        for (const auto& [name, bytes] : contents_) {
            EXPECT_TRUE(writer.add(source_ / name, name, keepGoing));
        }
        writer.commit();
        return archive;
    }

    test::TempFolder folder_;
    fs::path source_ = folder_ / "source";
    // An even second, which the entries' two-second steps keep exactly.
    fs::file_time_type stamp_ = std::chrono::time_point_cast<fs::file_time_type::duration>(
        std::chrono::file_clock::from_sys(std::chrono::sys_days{std::chrono::year(2009) / 3 / 5} +
                                          std::chrono::hours(12) + std::chrono::minutes(34) +
                                          std::chrono::seconds(56)));
    std::map<std::string, std::string> contents_;
};

TEST_F(ZipWriterFiles, ArchivePassesUnzipTestAndExtractsByteExact) {
    const fs::path archive = writeArchive();
    const auto tested = runCommand("unzip -t " + quoted(archive));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;

    const auto extracted =
        runCommand("cd " + quoted(folder_.path()) + " && unzip -q -o " + quoted(archive) +
                   " Contacts.DB contacts.px Empty.MB ReadOnly.DB -d unzipped");
    ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
    for (const char* name : {"Contacts.DB", "contacts.px", "Empty.MB", "ReadOnly.DB"}) {
        EXPECT_TRUE(test::readBytes(folder_ / "unzipped" / name) == contents_[name]) << name;
    }
    EXPECT_FALSE(fs::exists(folder_ / "unzipped" / "sub"));
}

TEST_F(ZipWriterFiles, EntriesAreBareOemNamesMadeOnMsDosAndDeflatedAtMaximum) {
    const fs::path archive = writeArchive();
    // Python decodes unflagged names as CP437 and flagged ones as UTF-8, as the format says.
    const auto listed =
        runCommand("/usr/bin/python3 -c " +
                   quoted("import sys, zipfile\n"
                          "z = zipfile.ZipFile(sys.argv[1])\n"
                          "for i in z.infolist():\n"
                          "    print(i.filename, i.create_system, i.flag_bits, i.compress_type,\n"
                          "          i.external_attr & 1, sep='|')\n"
                          "z.extractall(sys.argv[2])\n") +
                   " " + quoted(archive) + " " + quoted(folder_ / "python"));
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_EQ(listed.output,
              "Contacts.DB|0|2|8|0\n"
              "Empty.MB|0|2|8|0\n"
              "Gr\xC3\xBC\xC3\x9F"
              "e.db|0|2|8|0\n"
              "ReadOnly.DB|0|2|8|1\n"
              "contacts.px|0|2|8|0\n"
              "rb\xE2\x82\xAC.db|11|2050|8|0\n");
    for (const auto& [name, bytes] : contents_) {
        EXPECT_TRUE(test::readBytes(folder_ / "python" / name) == bytes) << name;
    }
    // Debian's unzip takes the names of MS-DOS entries as OEM and shows them in ISO-8859-1, and
    // keeps flagged UTF-8 names of other makers as they are.
    const auto unzipListed = runCommand("unzip -Z1 " + quoted(archive));
    EXPECT_EQ(unzipListed.output,
              "Contacts.DB\nEmpty.MB\nGr\xFC\xDF"
              "e.db\nReadOnly.DB\ncontacts.px\nrb\xE2\x82\xAC.db\n");
    // The OEM name is in the archive as its CP437 bytes.
    EXPECT_NE(test::readBytes(archive).find("Gr\x81\xE1"
                                            "e.db"),
              std::string::npos);
}

TEST_F(ZipWriterFiles, ReaderGetsBackEveryNameAndContent) {
    const fs::path archive = writeArchive();
    ZipReader reader(archive);
    ASSERT_EQ(reader.entries().size(), contents_.size());
    for (const ZipEntry& entry : reader.entries()) {
        ASSERT_TRUE(contents_.contains(entry.name)) << entry.name;
        const fs::path target = folder_ / "restored";
        ASSERT_TRUE(reader.extract(entry, target, keepGoing));
        EXPECT_TRUE(test::readBytes(target) == contents_[entry.name]) << entry.name;
        EXPECT_TRUE(fs::last_write_time(target) == stamp_) << "the modification time is kept";
    }
}

TEST_F(ZipWriterFiles, EarlierArchiveStaysUntilTheNewOneIsComplete) {
    const fs::path archive = folder_ / "Backup.zip";
    test::writeBytes(archive, "earlier archive");
    {
        ZipWriter writer(archive, 2);
        EXPECT_TRUE(writer.add(source_ / "Contacts.DB", "Contacts.DB", keepGoing));
        EXPECT_EQ(test::readBytes(archive), "earlier archive");
        EXPECT_TRUE(fs::exists(writer.temporaryPath()));
        EXPECT_EQ(writer.temporaryPath().parent_path(), archive.parent_path());
    }
    EXPECT_EQ(test::readBytes(archive), "earlier archive");
    EXPECT_EQ(folderNames(folder_.path()), (std::vector<std::string>{"Backup.zip", "source"}));

    {
        ZipWriter writer(archive, 2);
        EXPECT_TRUE(writer.add(source_ / "contacts.px", "contacts.px", keepGoing));
        writer.commit();
    }
    EXPECT_EQ(runCommand("unzip -t " + quoted(archive)).exitCode, 0);
    EXPECT_EQ(folderNames(folder_.path()), (std::vector<std::string>{"Backup.zip", "source"}));
}

TEST_F(ZipWriterFiles, StoppedAddAbandonsTheArchive) {
    const fs::path archive = folder_ / "Backup.zip";
    test::writeBytes(archive, "earlier archive");
    {
        ZipWriter writer(archive, 2);
        EXPECT_FALSE(writer.add(source_ / "Contacts.DB", "Contacts.DB",
                                [](std::uint64_t) { return false; }));
        EXPECT_THROW(writer.add(source_ / "contacts.px", "contacts.px", keepGoing), ArchiveError);
        EXPECT_THROW(writer.commit(), ArchiveError);
    }
    EXPECT_EQ(test::readBytes(archive), "earlier archive");
    EXPECT_EQ(folderNames(folder_.path()), (std::vector<std::string>{"Backup.zip", "source"}));
}

TEST_F(ZipWriterFiles, FailuresNameTheFile) {
    const fs::path missingFolder = folder_ / "no such folder" / "Backup.zip";
    try {
        ZipWriter writer(missingFolder, 2);
        ADD_FAILURE() << "created an archive in a missing folder";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create " + missingFolder.string() + ": No such file or directory");
    }

    const fs::path archive = folder_ / "Backup.zip";
    {
        ZipWriter writer(archive, 2);
        try {
            writer.add(source_ / "Missing.DB", "Missing.DB", keepGoing);
            ADD_FAILURE() << "added a missing file";
        } catch (const ArchiveError& error) {
            EXPECT_EQ(
                std::string(error.what()),
                "Cannot read " + (source_ / "Missing.DB").string() + ": No such file or directory");
        }
    }
    EXPECT_FALSE(fs::exists(archive));
}

TEST(ZipWriterEmpty, ArchiveWithoutEntriesIsAValidZipFile) {
    test::TempFolder folder;
    ZipWriter(folder / "Empty.zip", 2).commit();
    const auto listed = runCommand(
        "/usr/bin/python3 -c " +
        quoted("import sys, zipfile\nprint(len(zipfile.ZipFile(sys.argv[1]).infolist()))") + " " +
        quoted(folder / "Empty.zip"));
    EXPECT_EQ(listed.output, "0\n");
}

}  // namespace
}  // namespace vexa::archive
