// pxlib (Debian's pxlib-dev) as a second opinion: it reads every sample, and every table written
// here, as this program does. pxlib reads a blank long integer as -2147483648 and a blank date as
// 0000-00-00, the values their all-zero bytes would have if they were not blank; those
// differences are pxlib's, and are allowed.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/table_error.h"
#include "tests/support/temp_folder.h"
#include "tools/csv.h"

namespace vexa::tables {
namespace {

const std::filesystem::path samples =
    std::filesystem::path(VEXA_SHARED_DIR) / "samples" / "tables" / "dbdemos";

std::string runPxdump(const std::filesystem::path& table) {
    const std::string command = std::string(PXDUMP) + " '" + table.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string output;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, n);
    }
    EXPECT_EQ(::pclose(pipe), 0) << "pxdump failed on " << table;
    return output;
}

std::string latin1ToUtf8(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Our value in the form pxdump prints; nothing for the types pxdump leaves out.
bool comparable(const ParadoxField& f) {
    switch (f.type) {
        case ParadoxType::alpha:
        case ParadoxType::date:
        case ParadoxType::logical:
        case ParadoxType::shortInteger:
        case ParadoxType::longInteger:
        case ParadoxType::autoIncrement:
        case ParadoxType::number:
        case ParadoxType::currency:
            return true;
        default:
            return false;
    }
}

void expectSameAsPxlib(const std::filesystem::path& path) {
    std::istringstream theirs(runPxdump(path));
    ParadoxTable ours(path, Access::readOnly);
    const auto header = tools::readCsvRow(theirs, 1);
    ASSERT_TRUE(header.has_value());
    ASSERT_EQ(header->size(), ours.header().fields.size());
    std::size_t row = 1;
    for (ours.first(); !ours.eof(); ours.next()) {
        const auto values = tools::readCsvRow(theirs, ++row);
        ASSERT_TRUE(values.has_value()) << "pxlib has fewer records than " << row - 1;
        for (std::size_t i = 0; i < values->size(); ++i) {
            const ParadoxField& f = ours.header().fields[i];
            if (!comparable(f)) {
                continue;
            }
            const std::string mine = ours.text(f.name);
            const std::string& their = (*values)[i];
            if (f.type == ParadoxType::number || f.type == ParadoxType::currency) {
                EXPECT_EQ(mine.empty(), their.empty()) << f.name << " row " << row;
                if (!mine.empty() && !their.empty()) {
                    EXPECT_EQ(std::stod(mine), std::stod(their)) << f.name << " row " << row;
                }
            } else if (f.type == ParadoxType::longInteger && mine.empty()) {
                EXPECT_TRUE(their.empty() || their == "-2147483648") << f.name << " row " << row;
            } else if (f.type == ParadoxType::date && mine.empty()) {
                EXPECT_TRUE(their.empty() || their == "0000-00-00") << f.name << " row " << row;
            } else {
                EXPECT_EQ(f.type == ParadoxType::alpha ? latin1ToUtf8(mine) : mine, their)
                    << f.name << " row " << row;
            }
        }
    }
    EXPECT_FALSE(tools::readCsvRow(theirs, ++row).has_value()) << "pxlib has more records";
}

class PxlibReadsSample : public ::testing::TestWithParam<const char*> {};

TEST_P(PxlibReadsSample, SameRecordsInTheSameOrder) {
    expectSameAsPxlib(samples / (std::string(GetParam()) + ".db"));
}

INSTANTIATE_TEST_SUITE_P(Samples, PxlibReadsSample,
                         ::testing::Values("biolife", "country", "custoly", "customer", "employee",
                                           "events", "items", "nextcust", "nextitem", "nextord",
                                           "orders", "parts", "reservat", "vendors", "venues"),
                         [](const auto& info) { return std::string(info.param); });

TEST(PxlibReadsWrittenTables, ContactLogWithEveryKindOfFieldWritten) {
    const test::TempFolder folder;
    const std::filesystem::path path = createContactLog(folder.path());
    std::mt19937 random(2024);
    {
        ParadoxTable table(path, Access::readWrite);
        for (int i = 0; i < 600; ++i) {
            table.append();
            table.setText("Callsign", "K" + std::to_string(random() % 100000));
            table.setText("Time", std::to_string(random() % 2400));
            table.setText("Band", random() % 2 == 0 ? "20M" : "40M");
            table.setDate("Date", static_cast<int>(random() % 40000));
            table.setBoolean("StateCap", random() % 2 == 0);
            table.setText("Name", "Jörg \"the\", Ham");
            if (random() % 3 == 0) {
                table.setDate("DateQSLSent", 0);
            }
            try {
                table.post();
            } catch (const TableError&) {
                table.cancel();  // a repeated key
            }
        }
    }
    expectSameAsPxlib(path);
}

TEST(PxlibReadsWrittenTables, LicenceHolderTable) {
    const test::TempFolder folder;
    const std::filesystem::path path = createLicenceHolderTable(folder.path());
    {
        ParadoxTable table(path, Access::readWrite);
        for (int i = 0; i < 2000; ++i) {
            table.append();
            table.setText("Call", "W" + std::to_string(i * 7919 % 10007));
            table.setText("State", "CT");
            table.post();
        }
    }
    expectSameAsPxlib(path);
}

}  // namespace
}  // namespace vexa::tables
