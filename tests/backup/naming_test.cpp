#include <gtest/gtest.h>

#include "backup/core/archive_name.h"
#include "backup/core/file_mask.h"
#include "tests/support/param_name.h"

namespace vexa::backup {
namespace {

using namespace std::chrono;

struct DateCase {
    const char* name;
    year_month_day date;
    const char* proposed;
};

class ProposedName : public testing::TestWithParam<DateCase> {};

TEST_P(ProposedName, HasNoLeadingZeros) {
    EXPECT_EQ(proposedArchiveName(GetParam().date), GetParam().proposed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProposedName,
    testing::Values(DateCase{"single digits", 2009y / March / 5d, "Backup_2009_3_5"},
                    DateCase{"double digits", 2026y / December / 13d, "Backup_2026_12_13"},
                    DateCase{"first of october", 2010y / October / 1d, "Backup_2010_10_1"},
                    DateCase{"year before 1000", year(999) / January / 31d, "Backup_999_1_31"}),
    test::CaseName());

struct PathCase {
    const char* name;
    const char* folder;
    const char* fileName;
    const char* path;
};

class ArchivePath : public testing::TestWithParam<PathCase> {};

TEST_P(ArchivePath, AlwaysAppendsZip) {
    EXPECT_EQ(archivePath(GetParam().folder, GetParam().fileName).string(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchivePath,
    testing::Values(PathCase{"plain", "/srv/backups", "Backup_2009_3_5",
                             "/srv/backups/Backup_2009_3_5.zip"},
                    PathCase{"folder ending with delimiter", "/opt/vexa/", "Backup_2009_3_5",
                             "/opt/vexa//Backup_2009_3_5.zip"},
                    PathCase{"typed extension", "/srv", "mine.zip", "/srv/mine.zip.zip"},
                    PathCase{"empty name", "/srv", "", "/srv/.zip"},
                    PathCase{"empty folder", "", "Backup_2009_3_5", "/Backup_2009_3_5.zip"}),
    test::CaseName());

struct MaskCase {
    const char* name;
    const char* fileName;
    const char* mask;
    bool matches;
};

class FileMask : public testing::TestWithParam<MaskCase> {};

TEST_P(FileMask, MatchesLikeTheLoggersPlatform) {
    EXPECT_EQ(matchesMask(GetParam().fileName, GetParam().mask), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileMask,
    testing::Values(MaskCase{"same case", "contacts.db", "contacts.*", true},
                    MaskCase{"mixed case", "Contacts.DB", "contacts.*", true},
                    MaskCase{"upper case mask", "stationconfig.px", "StationConfig.*", true},
                    MaskCase{"any extension", "CONTACTS.X01", "contacts.*", true},
                    MaskCase{"two extensions", "contacts.db.bak", "contacts.*", true},
                    MaskCase{"no extension", "contacts", "contacts.*", true},
                    MaskCase{"longer name", "ContactsOld.DB", "contacts.*", false},
                    MaskCase{"prefix only", "contact.db", "contacts.*", false},
                    MaskCase{"rb table", "rbField.DB", "rb*.*", true},
                    MaskCase{"rb anything", "RBEXTRA.x", "rb*.*", true},
                    MaskCase{"rb without extension", "rbnoext", "rb*.*", true},
                    MaskCase{"rb in the middle", "herb.db", "rb*.*", false},
                    MaskCase{"rb restore mask", "RBFIELD.db", "rbfield.*", true},
                    MaskCase{"rb restore mask other table", "rbExtra.DB", "rbfield.*", false},
                    MaskCase{"question mark", "ab.db", "a?.db", true},
                    MaskCase{"question mark needs a character", "a.db", "a?.db", false},
                    MaskCase{"accented letters compare as they are", "\xC9TAT.db", "\xE9tat.*",
                             false}),
    test::CaseName());

}  // namespace
}  // namespace vexa::backup
