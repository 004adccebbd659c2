#include "platform/ftp/listing.h"

#include <gtest/gtest.h>

#include "platform/ftp/remote_names.h"
#include "tests/support/param_name.h"

namespace vexa::ftp {
namespace {

using Kind = ListingEntry::Kind;

struct ListingCase {
    const char* name;
    const char* line;
    std::vector<ListingEntry> expected;
};

class Listing : public testing::TestWithParam<ListingCase> {};

TEST_P(Listing, TakesKindAndWholeName) {
    EXPECT_EQ(parseListing(GetParam().line), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Listing,
    testing::Values(
        ListingCase{"unix file",
                    "-rw-r--r--   1 owner    group        1234 Dec 13 01:02 Net_2026-12-13.txt",
                    {{Kind::File, "Net_2026-12-13.txt"}}},
        ListingCase{"unix year column",
                    "-rw-r--r-- 1 ftp ftp 9 Jan  3  2025 old net.txt",
                    {{Kind::File, "old net.txt"}}},
        ListingCase{"unix blanks kept",
                    "-rw-r--r-- 1 ftp ftp 9 Jan  3 10:00  two  spaces ",
                    {{Kind::File, " two  spaces "}}},
        ListingCase{"unix folder",
                    "drwxr-xr-x   2 owner group 4096 Dec 13 01:02 archive",
                    {{Kind::Directory, "archive"}}},
        ListingCase{"unix link",
                    "lrwxrwxrwx 1 o g 7 Dec 13 01:02 latest -> net.txt",
                    {{Kind::Link, "latest"}}},
        ListingCase{"unix no group",
                    "-rw-r--r-- 1 owner 77 Feb 29 23:59 leap.txt",
                    {{Kind::File, "leap.txt"}}},
        ListingCase{"unix acl marker",
                    "-rw-r--r--+ 1 o g 1 Mar 1 00:00 acl.txt",
                    {{Kind::File, "acl.txt"}}},
        ListingCase{
            "dos folder", "12-13-26  12:03AM       <DIR>          sub", {{Kind::Directory, "sub"}}},
        ListingCase{
            "dos file", "12-13-26  12:03AM   3000000 big net.bin", {{Kind::File, "big net.bin"}}},
        ListingCase{
            "dos four-digit year", "12-13-2026  11:59PM   10 a.txt", {{Kind::File, "a.txt"}}},
        ListingCase{"several lines and totals",
                    "total 8\r\n-rw-r--r-- 1 o g 1 Dec 13 01:02 a\r\n"
                    "drwxr-xr-x 2 o g 1 Dec 13 01:02 b\r\n-rw-r--r-- 1 o g 1 Dec 13 01:02 c",
                    {{Kind::File, "a"}, {Kind::Directory, "b"}, {Kind::File, "c"}}},
        ListingCase{"garbage", "hello world\n\n230 ok", {}}, ListingCase{"empty", "", {}}),
    test::CaseName());

TEST(Listing, OverlongLineIsSkippedNotParsed) {
    const std::string line = "-rw-r--r-- 1 o g 1 Dec 13 01:02 " + std::string(100000, 'x') +
                             "\n-rw-r--r-- 1 o g 1 "
                             "Dec 13 01:02 ok";
    EXPECT_EQ(parseListing(line), (std::vector<ListingEntry>{{Kind::File, "ok"}}));
}

TEST(RemoteNames, PlainFileNamesStayInTheirFolder) {
    for (const char* good : {"Net.txt", "net 2026.txt", "..net", "a..b", "...", "é.txt"}) {
        EXPECT_TRUE(isPlainFileName(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b", "C:x", "/etc/passwd",
                            "x\r\nDELE y", "a\tb", "\x7f"}) {
        EXPECT_FALSE(isPlainFileName(bad)) << bad;
    }
    EXPECT_FALSE(isPlainFileName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace vexa::ftp
