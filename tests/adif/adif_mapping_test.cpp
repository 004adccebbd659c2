#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/adif/adif_error.h"
#include "convert/adif/adif_import.h"
#include "tests/support/temp_folder.h"

namespace {

using vexa::adif::AdifImport;
using vexa::test::TempFolder;
using vexa::test::writeBytes;
using Names = std::vector<std::string>;

// A loaded file with the keys <CALL:, <call: and <BAND: and a field list in the file's order.
class Mapping : public testing::Test {
protected:
    void SetUp() override { load("Mode\r\nCallsign\r\nband\r\nBand\r\n"); }

    void load(const std::string& fieldList) {
        writeBytes(folder / "MyFields.txt", fieldList);
        writeBytes(folder / "log.adi", "<CALL:2>K1<call:2>k2<BAND:3>20M<EOR>");
        import.load(folder / "log.adi", folder / "MyFields.txt");
    }

    std::size_t indexOf(const std::string& name) const {
        const Names& names = import.workAreaFields();
        return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                        names.begin());
    }

    TempFolder folder;
    AdifImport import;
};

TEST_F(Mapping, LoadListsKeysAndSortsFieldNamesIgnoringCase) {
    EXPECT_EQ(import.fieldsFound(), (Names{"<CALL:", "<call:", "<BAND:"}));
    EXPECT_EQ(import.workAreaFields(), (Names{"band", "Band", "Callsign", "Mode"}));
    EXPECT_EQ(import.recordCount(), 1u);
}

TEST_F(Mapping, DropOnAnEntryMovesTheNameAndSelectsTheEntry) {
    EXPECT_EQ(import.drop(indexOf("Callsign"), 1), 1u);
    EXPECT_EQ(import.fieldsFound(), (Names{"<CALL:", "<call:  =  Callsign", "<BAND:"}));
    EXPECT_EQ(import.workAreaFields(), (Names{"band", "Band", "Mode"}));
}

TEST_F(Mapping, DropOnEmptySpaceChangesNothing) {
    EXPECT_EQ(import.drop(indexOf("Callsign"), std::nullopt), std::nullopt);
    EXPECT_EQ(import.fieldsFound(), (Names{"<CALL:", "<call:", "<BAND:"}));
    EXPECT_EQ(import.workAreaFields().size(), 4u);
}

TEST_F(Mapping, SelectionGoesToTheFirstEntryEqualIgnoringCase) {
    // A second Callsign, as a field list naming it twice offers it.
    AdifImport twice;
    writeBytes(folder / "MyFields.txt", "Callsign\r\nCallsign\r\n");
    twice.load(folder / "log.adi", folder / "MyFields.txt");
    EXPECT_EQ(twice.drop(0, 0), 0u);
    EXPECT_EQ(twice.drop(0, 1), 0u);  // "<call:  =  Callsign" equals entry 0 but for case
    EXPECT_EQ(twice.fieldsFound(), (Names{"<CALL:  =  Callsign", "<call:  =  Callsign", "<BAND:"}));
    EXPECT_TRUE(twice.workAreaFields().empty());
}

TEST_F(Mapping, SecondNameOnAMappedEntryIsAppendedAndComesBackAsOne) {
    import.drop(indexOf("Callsign"), 0);
    import.drop(indexOf("Mode"), 0);
    EXPECT_EQ(import.fieldsFound()[0], "<CALL:  =  Callsign  =  Mode");
    EXPECT_TRUE(import.undo(0));
    EXPECT_EQ(import.fieldsFound()[0], "<CALL:");
    EXPECT_EQ(import.workAreaFields(), (Names{"band", "Band", "Callsign  =  Mode"}));
}

TEST_F(Mapping, UndoPutsTheNameBackInSortedPlaceAndItCanBeDroppedAgain) {
    import.drop(indexOf("Band"), 2);
    EXPECT_TRUE(import.undo(2));
    EXPECT_EQ(import.fieldsFound()[2], "<BAND:");
    EXPECT_EQ(import.workAreaFields(), (Names{"band", "Band", "Callsign", "Mode"}));
    EXPECT_EQ(import.drop(indexOf("Band"), 2), 2u);
    EXPECT_EQ(import.fieldsFound()[2], "<BAND:  =  Band");
}

TEST_F(Mapping, UndoWithoutSelectionOrOnABareKeyDoesNothing) {
    EXPECT_FALSE(import.undo(std::nullopt));
    EXPECT_FALSE(import.undo(1));
    EXPECT_EQ(import.fieldsFound(), (Names{"<CALL:", "<call:", "<BAND:"}));
    EXPECT_EQ(import.workAreaFields().size(), 4u);
}

TEST_F(Mapping, ANewLoadDropsTheMappingsAndReloadsTheNames) {
    import.drop(indexOf("Callsign"), 0);
    import.load(folder / "log.adi", folder / "MyFields.txt");
    EXPECT_EQ(import.fieldsFound(), (Names{"<CALL:", "<call:", "<BAND:"}));
    EXPECT_EQ(import.workAreaFields().size(), 4u);
}

TEST_F(Mapping, MissingFileChangesNothing) {
    import.drop(indexOf("Callsign"), 0);
    EXPECT_THROW(import.load(folder / "absent.adi", folder / "MyFields.txt"),
                 vexa::adif::AdifError);
    EXPECT_EQ(import.fieldsFound()[0], "<CALL:  =  Callsign");
    EXPECT_FALSE(import.loadedText().empty());
}

TEST_F(Mapping, MissingFieldListFailsAfterTheKeysWereListed) {
    writeBytes(folder / "other.adi", "<NAME:3>Bob<EOR>");
    std::filesystem::remove(folder / "MyFields.txt");
    EXPECT_THROW(import.load(folder / "other.adi", folder / "MyFields.txt"), vexa::adif::AdifError);
    EXPECT_EQ(import.fieldsFound(), (Names{"<NAME:"}));
    EXPECT_EQ(import.workAreaFields().size(), 4u);
}

}  // namespace
