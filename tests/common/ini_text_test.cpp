#include "common/ini_text.h"

#include "tests/support/param_name.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexa {
namespace {

using namespace std::string_literals;

struct LookupCase {
    const char* name;
    std::string content;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
};

class IniLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(IniLookup, FindsTheValueTheProfileFunctionsWould) {
    const LookupCase& c = GetParam();
    EXPECT_EQ(IniText(c.content).find(c.section, c.key), c.expected);
}

const std::string logger =
    "; written by the logger\r\n"
    "[Online]\r\n"
    "HomeURL=ftp.example.org\r\n"
    "HomePort=\r\n"
    "HomeFolder =  Nets/ \r\n"
    "HomeID=\"  quoted  \"\r\n"
    "HomePassword='x'\r\n"
    "\r\n"
    "[ccL Position]\r\n"
    "Top=0x20\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookup,
    testing::Values(LookupCase{"plain", logger, "Online", "HomeURL", "ftp.example.org"},
                    LookupCase{"names ignore case", logger, "ONLINE", "homeurl", "ftp.example.org"},
                    LookupCase{"empty value is not missing", logger, "Online", "HomePort", ""},
                    LookupCase{"missing key", logger, "Online", "HomePasv", std::nullopt},
                    LookupCase{"missing section", logger, "FileLocations", "Backup", std::nullopt},
                    LookupCase{"key of another section", logger, "Online", "Top", std::nullopt},
                    LookupCase{"blanks trimmed", logger, "Online", "HomeFolder", "Nets/"},
                    LookupCase{"double quotes removed", logger, "Online", "HomeID", "  quoted  "},
                    LookupCase{"single quotes removed", logger, "Online", "HomePassword", "x"},
                    LookupCase{"unmatched quote kept", "[s]\nk=\"abc\n", "s", "k", "\"abc"},
                    LookupCase{"LF line ends", "[a]\nx=1\n[b]\nx=2\n", "b", "x", "2"},
                    LookupCase{"CR line ends", "[a]\rx=1\r[b]\rx=2\r", "b", "x", "2"},
                    LookupCase{"mixed line ends", "[a]\r\nx=1\n[b]\rx=2", "b", "x", "2"},
                    LookupCase{"no final line end", "[a]\nx=last", "a", "x", "last"},
                    LookupCase{"key before any section", "x=0\n[a]\ny=1\n", "a", "x", std::nullopt},
                    LookupCase{"comment line holds no key", "[a]\n;x=1\n", "a", ";x", std::nullopt},
                    LookupCase{"line without equals", "[a]\nx\n", "a", "x", std::nullopt},
                    LookupCase{"first duplicate wins", "[a]\nx=1\nx=2\n", "a", "x", "1"},
                    LookupCase{"second section of same name", "[a]\n[b]\n[A]\nx=3\n", "a", "x",
                               "3"},
                    LookupCase{"blanks inside brackets", "[ a ]\nx=1\n", "a", "x", "1"},
                    LookupCase{"equals inside value", "[a]\nx=b=c\n", "a", "x", "b=c"},
                    LookupCase{"value ends at NUL", "[a]\nx=ab\0cd\ny=2\n"s, "a", "x", "ab"},
                    LookupCase{"NUL elsewhere harmless", "[a]\n\0junk\ny=2\n"s, "a", "y", "2"},
                    LookupCase{"empty file", "", "a", "x", std::nullopt}),
    test::CaseName());

struct EditCase {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

class IniEdit : public testing::TestWithParam<EditCase> {};

TEST_P(IniEdit, ChangesOnlyWhatTheWriteNeeds) {
    const EditCase& c = GetParam();
    const std::string after = IniText(c.before).withValue(c.section, c.key, c.value);
    EXPECT_EQ(after, c.after);
    EXPECT_EQ(IniText(after).find(c.section, c.key), std::string(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniEdit,
    testing::Values(
        EditCase{"replace keeps the rest", logger, "ccl position", "TOP", "42",
                 "; written by the logger\r\n[Online]\r\nHomeURL=ftp.example.org\r\n"
                 "HomePort=\r\nHomeFolder =  Nets/ \r\nHomeID=\"  quoted  \"\r\n"
                 "HomePassword='x'\r\n\r\n[ccL Position]\r\nTop=42\r\n"},
        EditCase{"replace keeps spacing", "[a]\r\nTop = 5 \r\n", "a", "Top", "-7",
                 "[a]\r\nTop = -7\r\n"},
        EditCase{"replace empty value", "[a]\nx=\ny=1\n", "a", "x", "v", "[a]\nx=v\ny=1\n"},
        EditCase{"new key before blank line", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "a", "z", "3",
                 "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        EditCase{"new key in empty section", "[a]\n[b]\n", "a", "z", "3", "[a]\nz=3\n[b]\n"},
        EditCase{"new key at end without line end", "[a]\nx=1", "a", "z", "3", "[a]\nx=1\nz=3\n"},
        EditCase{"new section after content", "[a]\r\nx=1\r\n", "BackupSettings", "LastBackup",
                 "13/12/2026", "[a]\r\nx=1\r\n\r\n[BackupSettings]\r\nLastBackup=13/12/2026\r\n"},
        EditCase{"new section keeps CR", "[a]\rx=1", "b", "y", "2", "[a]\rx=1\r\r[b]\ry=2\r"},
        EditCase{"new section after blank line", "[a]\nx=1\n\n", "b", "y", "2",
                 "[a]\nx=1\n\n[b]\ny=2\n"},
        EditCase{"empty file", "", "ccL Position", "Top", "0", "[ccL Position]\r\nTop=0\r\n"},
        EditCase{"second section of same name", "[a]\n[b]\n[A]\nx=1\n", "a", "x", "2",
                 "[a]\n[b]\n[A]\nx=2\n"},
        EditCase{"single-byte text unchanged", "[a]\nx=1\n", "a", "x", "K\xC3\xB6ln \xE9",
                 "[a]\nx=K\xC3\xB6ln \xE9\n"}),
    test::CaseName());

}  // namespace
}  // namespace vexa
