#include "viewer/net_file.h"

#include <gtest/gtest.h>

#include "tests/support/param_name.h"

namespace vexa::viewer {
namespace {

struct HeaderCase {
    const char* name;
    std::string text;
    std::array<std::string, 8>
        expected;  // column 0 is the display name of "Evening_2026-12-13.txt"
};

class NetHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(NetHeader, ReadsLabelsFromTheFirstElevenLines) {
    EXPECT_EQ(netRowOf("Evening_2026-12-13.txt", GetParam().text).cells, GetParam().expected);
}

const std::string d = "Evening";  // "Evening_2026-12-13.txt" without its last 15 characters

std::string lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "check-in " + std::to_string(i) + "\r\n";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetHeader,
    testing::Values(
        HeaderCase{"first two lines",
                   "Net Date: 2024-03-05\r\nBand: 20m\r\n",
                   {d, "2024-03-05", "", "", "", "20m", "", ""}},
        HeaderCase{"every label",
                   "Net Date: 2026-12-13\r\nNet Control Name: Alice\r\nNet Control Station: "
                   "W1AW\r\nFrequency: 3.910\r\nBand: 80m\r\nMode: LSB\r\nNet Logger: K1ABC\r\n",
                   {d, "2026-12-13", "Alice", "W1AW", "3.910", "80m", "LSB", "K1ABC"}},
        HeaderCase{"two labels in a line",
                   "Net Control Station: XX0XX Mode: SSB\r\n",
                   {d, "", "", "XX0XX Mode: SSB", "", "", "Net Control Station: XX0XX  SSB", ""}},
        HeaderCase{
            "twelfth line not read", lines(11) + "Band: 20m\r\n", {d, "", "", "", "", "", "", ""}},
        HeaderCase{
            "eleventh line read", lines(10) + "Band: 20m\r\n", {d, "", "", "", "", "20m", "", ""}},
        HeaderCase{"later line wins",
                   "Frequency: 7.200\r\nFrequency: 7.210\r\n",
                   {d, "", "", "", "7.210", "", "", ""}},
        HeaderCase{"label anywhere and repeated",
                   "  >> Band: 40m Band: \t\r\n",
                   {d, "", "", "", "", ">>  40m", "", ""}},
        HeaderCase{
            "letter case counts", "band: 20m\r\nMODE: CW\r\n", {d, "", "", "", "", "", "", ""}},
        HeaderCase{"LF line ends", "Band: 2m\nMode: FM\n", {d, "", "", "", "", "2m", "FM", ""}},
        HeaderCase{"CR line ends", "Band: 2m\rMode: FM\r", {d, "", "", "", "", "2m", "FM", ""}},
        HeaderCase{"blank lines count",
                   "\r\n\n\r\n\r" + lines(7) + "Mode: CW\r\n",
                   {d, "", "", "", "", "", "", ""}},
        HeaderCase{"empty file", "", {d, "", "", "", "", "", "", ""}}),
    test::CaseName());

TEST(NetHeader, DisplayNameDropsTheLastFifteenCharacters) {
    EXPECT_EQ(displayNameOf("Evening_2026-12-13.txt"), "Evening");
    EXPECT_EQ(displayNameOf("123456789012345"), "");
    EXPECT_EQ(displayNameOf("1234567890123456"), "1");
    EXPECT_EQ(displayNameOf(""), "");
    const NetRow row = netRowOf("123456789012345", "Band: 6m");
    EXPECT_EQ(row.cells[0], "");
    EXPECT_EQ(row.cells[5], "6m");
    EXPECT_EQ(row.fileName, "123456789012345");
}

}  // namespace
}  // namespace vexa::viewer
