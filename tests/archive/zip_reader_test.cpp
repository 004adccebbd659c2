#include "platform/archive/zip_reader.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/archive/archive_error.h"
#include "platform/archive/zip_writer.h"
#include "tests/support/command.h"
#include "tests/support/param_name.h"
#include "tests/support/table_files.h"
#include "tests/support/temp_folder.h"

namespace vexa::archive {
namespace {

namespace fs = std::filesystem;
using test::quoted;
using test::runCommand;

const ByteProgress keepGoing = [](std::uint64_t) { return true; };

// The content every maker packs: a name with a folder, as other tools store them.
const std::map<std::string, std::string>& packedFiles() {
    static const std::map<std::string, std::string> files = {
        {"Contacts.DB", test::tableLikeBytes(600000, 11)},
        {"Empty.MB", ""},
        {"tables/States.DB", test::tableLikeBytes(5000, 12)}};
    return files;
}

const char* const pythonMaker =
    "import io, os, sys, zipfile\n"
    "class Unseekable(io.RawIOBase):\n"
    "    def __init__(self, f): self.f = f\n"
    "    def writable(self): return True\n"
    "    def write(self, b): return self.f.write(b)\n"
    "kind, archive, base = sys.argv[1:4]\n"
    "with open(archive, 'wb') as f:\n"
    "    target = Unseekable(f) if kind == 'descriptors' else f\n"
    "    with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:\n"
    "        for name in sys.argv[4:]:\n"
    "            with open(os.path.join(base, name), 'rb') as source:\n"
    "                with z.open(name, 'w', force_zip64=(kind == 'zip64')) as entry:\n"
    "                    entry.write(source.read())\n";

std::string pythonCommand(const std::string& kind) {
    return "/usr/bin/python3 -c " + quoted(pythonMaker) + " " + kind + " ARCHIVE . " +
           "Contacts.DB Empty.MB tables/States.DB";
}

struct MakerCase {
    const char* name;
    std::string command;  // run in the source folder; ARCHIVE stands for the archive path
};

class ForeignArchive : public testing::TestWithParam<MakerCase> {};

TEST_P(ForeignArchive, EveryEntryExtractsByteExact) {
    test::TempFolder folder;
    const fs::path source = folder / "source";
    for (const auto& [name, bytes] : packedFiles()) {
        fs::create_directories((source / name).parent_path());
        test::writeBytes(source / name, bytes);
    }
    const fs::path archive = folder / "made.zip";
    std::string command = GetParam().command;
    command.replace(command.find("ARCHIVE"), 7, quoted(archive));
    const auto made = runCommand("cd " + quoted(source) + " && " + command);
    ASSERT_EQ(made.exitCode, 0) << made.output;

    ZipReader reader(archive);
    std::map<std::string, std::string> extracted;
    for (const ZipEntry& entry : reader.entries()) {
        if (entry.name.ends_with('/')) {
            continue;
        }
        const fs::path target = folder / ("out" + std::to_string(entry.index));
        ASSERT_TRUE(reader.extract(entry, target, keepGoing));
        extracted[entry.name] = test::readBytes(target);
    }
    ASSERT_EQ(extracted.size(), packedFiles().size());
    for (const auto& [name, bytes] : packedFiles()) {
        EXPECT_TRUE(extracted[name] == bytes) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Makers, ForeignArchive,
    testing::Values(
        MakerCase{"info_zip", "zip -q -9 -r ARCHIVE Contacts.DB Empty.MB tables"},
        MakerCase{"info_zip_forced_zip64", "zip -q -9 -fz -r ARCHIVE Contacts.DB Empty.MB tables"},
        MakerCase{"info_zip_stored", "zip -q -0 -r ARCHIVE Contacts.DB Empty.MB tables"},
        MakerCase{"python_data_descriptors", pythonCommand("descriptors")},
        MakerCase{"python_zip64", pythonCommand("zip64")}),
    test::CaseName());

class ZipReaderFailure : public testing::Test {
protected:
    fs::path ownArchive() {
        test::writeBytes(folder_ / "Contacts.DB", test::tableLikeBytes(400000, 5));
        const fs::path archive = folder_ / "own.zip";
        ZipWriter writer(archive, 2);
        writer.add(folder_ / "Contacts.DB", "Contacts.DB", keepGoing);
        writer.commit();
        return archive;
    }

    std::vector<std::string> folderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder folder_;
};

TEST_F(ZipReaderFailure, MissingOrForeignFileIsNamed) {
    try {
        ZipReader reader(folder_ / "missing.zip");
        ADD_FAILURE() << "opened a missing archive";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "Cannot open the archive " + (folder_ / "missing.zip").string() + ": No such file");
    }
    EXPECT_FALSE(fs::exists(folder_ / "missing.zip"));

    test::writeBytes(folder_ / "text.zip", "this is no archive at all");
    try {
        ZipReader reader(folder_ / "text.zip");
        ADD_FAILURE() << "opened a text file";
    } catch (const ArchiveError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "Cannot open the archive " + (folder_ / "text.zip").string() + ": Not a zip archive");
    }
}

TEST_F(ZipReaderFailure, DamagedEntryLeavesTheTargetAsItWas) {
    const fs::path archive = ownArchive();
    std::string bytes = test::readBytes(archive);
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
    test::writeBytes(archive, bytes);
    test::writeBytes(folder_ / "target.DB", "current table");

    ZipReader reader(archive);
    ASSERT_EQ(reader.entries().size(), 1u);
    try {
        reader.extract(reader.entries()[0], folder_ / "target.DB", keepGoing);
        ADD_FAILURE() << "extracted a damaged entry";
    } catch (const ArchiveError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("Cannot extract Contacts.DB from the archive " + archive.string()),
                  std::string::npos)
            << error.what();
    }
    EXPECT_EQ(test::readBytes(folder_ / "target.DB"), "current table");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Contacts.DB", "own.zip", "target.DB"}));
}

TEST_F(ZipReaderFailure, StoppedExtractLeavesTheTargetAsItWas) {
    const fs::path archive = ownArchive();
    test::writeBytes(folder_ / "target.DB", "current table");
    ZipReader reader(archive);
    EXPECT_FALSE(reader.extract(reader.entries()[0], folder_ / "target.DB",
                                [](std::uint64_t) { return false; }));
    EXPECT_EQ(test::readBytes(folder_ / "target.DB"), "current table");
    EXPECT_EQ(folderNames(), (std::vector<std::string>{"Contacts.DB", "own.zip", "target.DB"}));
}

}  // namespace
}  // namespace vexa::archive
