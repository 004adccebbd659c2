// Damaged and hostile Paradox files give a TableError naming the file, never a crash or a hang:
// each case patches a copy of an engine-written sample where its structure lives.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/tables/paradox_check.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/table_error.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

const std::filesystem::path samples =
    std::filesystem::path(VEXA_SHARED_DIR) / "samples" / "tables" / "dbdemos";

// Opens, walks, reads every field and searches every record's key; the first error's text.
std::string readWholly(const std::filesystem::path& path) {
    try {
        ParadoxTable table(path, Access::readOnly);
        ParadoxTable search(path, Access::readOnly);
        for (table.first(); !table.eof(); table.next()) {
            for (const ParadoxField& f : table.header().fields) {
                table.text(f.name);
            }
            if (table.index() != nullptr) {
                search.startKey();
                for (std::size_t i = 0; i < table.header().keyFieldCount; ++i) {
                    const std::string& name = table.header().fields[i].name;
                    search.setText(name, table.text(name));
                }
                search.gotoKey();
            }
        }
    } catch (const TableError& error) {
        return error.what();
    }
    return {};
}

struct Patch {
    std::string name;
    std::string table;      // sample name
    std::string extension;  // of the patched file: db, px or mb
    std::string named;      // the file the error names
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    std::size_t cutTo = 0;  // when not 0, the file is cut to this size instead
};

class DamagedParadoxFile : public ::testing::TestWithParam<Patch> {};

TEST_P(DamagedParadoxFile, GivesAnErrorNamingTheFile) {
    const Patch& p = GetParam();
    const test::TempFolder folder;
    for (const char* extension : {"db", "px", "mb", "VAL"}) {
        const std::filesystem::path from = samples / (p.table + "." + extension);
        if (std::filesystem::exists(from)) {
            std::filesystem::copy_file(from, folder / (p.table + "." + extension));
        }
    }
    const std::filesystem::path damaged = folder / (p.table + "." + p.extension);
    std::string bytes = test::readBytes(damaged);
    if (p.cutTo != 0) {
        bytes.resize(p.cutTo);
    }
    for (std::size_t i = 0; i < p.bytes.size(); ++i) {
        bytes[p.offset + i] = static_cast<char>(p.bytes[i]);
    }
    test::writeBytes(damaged, bytes);

    const std::filesystem::path table = folder / (p.table + ".db");
    const std::string error = readWholly(table);
    EXPECT_NE(error.find(p.table + "." + p.named), std::string::npos) << error;
    EXPECT_FALSE(checkParadoxTable(table).empty());
}

constexpr std::size_t firstRecord = 0x806;

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedParadoxFile,
    ::testing::Values(
        Patch{"header_cut_short", "biolife", "db", "db", 0, {}, 0x40},
        Patch{"header_size_beyond_file", "biolife", "db", "db", 0x02, {0xFF, 0xFF}},
        Patch{"block_size_code_unknown", "biolife", "db", "db", 0x05, {9}},
        Patch{"record_size_zero", "biolife", "db", "db", 0x00, {0, 0}},
        Patch{"record_size_beyond_block", "biolife", "db", "db", 0x00, {0xFF, 0x7F}},
        Patch{"no_fields", "biolife", "db", "db", 0x21, {0, 0}},
        Patch{"more_fields_than_the_header_holds", "biolife", "db", "db", 0x21, {0xFF, 0}},
        Patch{"unknown_field_type", "biolife", "db", "db", 0x78, {0x07}},
        Patch{"field_widths_miss_record_size", "biolife", "db", "db", 0x7B, {14}},
        Patch{"key_longer_than_the_fields", "biolife", "db", "db", 0x23, {9, 0}},
        Patch{"record_count_beyond_blocks", "biolife", "db", "db", 0x06, {0xFF, 0xFF, 0xFF, 0x7F}},
        Patch{"block_count_beyond_file", "biolife", "db", "db", 0x0C, {0xFF, 0x00}},
        Patch{"chain_runs_in_a_loop", "biolife", "db", "db", 0x1800, {1, 0}},
        Patch{"chain_leaves_the_file", "biolife", "db", "db", 0x800, {0xF0, 0}},
        Patch{"last_record_beyond_block", "biolife", "db", "db", 0x804, {0xFF, 0x7F}},
        Patch{"last_record_between_records", "biolife", "db", "db", 0x804, {0x01, 0x00}},
        Patch{"blob_beyond_file", "biolife", "db", "mb", firstRecord + 159, {0x3F, 0, 0xF0, 0x7F}},
        Patch{"blob_slot_in_single_block", "biolife", "db", "mb", firstRecord + 159, {0x03, 0x20}},
        Patch{"blob_length_beyond_slot", "biolife", "db", "mb", firstRecord + 163, {0xFF, 0x7F}},
        Patch{"blob_longer_than_leader_without_place",
              "biolife",
              "db",
              "mb",
              firstRecord + 159,
              {0, 0, 0, 0}},
        Patch{"blob_block_type_unknown", "biolife", "mb", "mb", 0x1000, {0x07}},
        Patch{"blob_block_count_beyond_file", "biolife", "mb", "mb", 0x2001, {0xFF, 0xFF}},
        Patch{"logical_value_unknown", "reservat", "db", "db", firstRecord + 102, {0x55}},
        Patch{"date_before_year_one", "events", "db", "db", firstRecord + 38, {0x7F, 0, 0, 0}},
        Patch{"index_root_beyond_blocks", "biolife", "px", "px", 0x1E, {0xFF, 0}},
        Patch{"index_levels_beyond_any_tree", "biolife", "px", "px", 0x20, {200}},
        Patch{"index_deeper_than_its_blocks", "biolife", "px", "px", 0x20, {3}},
        Patch{"index_key_differs_from_table", "biolife", "px", "px", 0x58, {0x01}},
        Patch{"index_child_beyond_table", "biolife", "px", "px", 0x80E, {0x80, 0x70}}),
    test::CaseName());

TEST(MissingParadoxCompanion, KeyedTableWithoutIndexDoesNotOpen) {
    const test::TempFolder folder;
    std::filesystem::copy_file(samples / "items.db", folder / "items.db");
    try {
        ParadoxTable table(folder / "items.db", Access::readOnly);
        FAIL() << "opened without its index";
    } catch (const TableError& error) {
        EXPECT_NE(std::string(error.what()).find("items.px"), std::string::npos) << error.what();
    }
}

TEST(MissingParadoxCompanion, BlobFileMissingFailsOnlyTheBlobRead) {
    const test::TempFolder folder;
    std::filesystem::copy_file(samples / "biolife.db", folder / "biolife.db");
    std::filesystem::copy_file(samples / "biolife.px", folder / "biolife.px");
    ParadoxTable table(folder / "biolife.db", Access::readOnly);
    EXPECT_EQ(table.text("Common_Name"), "Clown Triggerfish");
    try {
        table.text("Notes");
        FAIL() << "read a BLOB without its file";
    } catch (const TableError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("biolife.mb"), std::string::npos) << text;
        EXPECT_NE(text.find("field Notes"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vexa::tables
