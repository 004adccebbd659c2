// Thousands of random appends, edits and deletes (fixed seed) on a work area; after each batch
// every tag must hold exactly the keys of all records (deleted ones included) in the order of a
// sort of the data made here, and the whole table must pass the check.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_maintenance.h"
#include "platform/tables/dbase_table.h"
#include "tests/support/temp_folder.h"

namespace vexa::tables {
namespace {

struct Row {
    std::string callsign, mobile, state, time, frequency, band;
    bool hasDate = false;
    DayNumber date = 0;
};

class RandomRows {
public:
    explicit RandomRows(unsigned seed) : random_(seed) {}

    Row next() {
        Row r;
        // Few distinct values, so that long runs of equal keys span several nodes.
        r.callsign = pick({"W1AW", "K2ABC", "N0XYZ", "VE3AAA", "DL1ABC", "JA1XYZ"}) +
                     std::to_string(number(0, 300));
        r.mobile = pick({"", "", "", "/M", "/P", "/MM"});
        r.state = pick({"", "CT", "NY", "TX", "CA", "OH", "ME"});
        r.time = pick({"", "none"}) + std::to_string(number(0, 2359));
        r.frequency = std::to_string(number(1800, 29700));
        r.band = pick({"160M", "80M", "40M", "20M", "15M", "10M", ""});
        r.hasDate = number(0, 9) != 0;
        r.date = dayNumberOf({2000, 1, 1}) + number(-40000, 20000);
        return r;
    }
    int number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    std::string pick(std::initializer_list<const char*> values) {
        return *(values.begin() + number(0, static_cast<int>(values.size()) - 1));
    }
    std::mt19937 random_;
};

void write(DbaseTable& table, const Row& r) {
    table.setText("Callsign", r.callsign);
    table.setText("Mobile", r.mobile);
    table.setText("State", r.state);
    table.setText("Time", r.time);
    table.setText("Frequency", r.frequency);
    table.setText("Band", r.band);
    if (r.hasDate) {
        table.setDate("Date", r.date);
    } else {
        table.clear("Date");
    }
}

std::string padded(const std::string& text, std::size_t width) {
    return text.substr(0, width) + std::string(width - std::min(width, text.size()), ' ');
}

// The record numbers of every record, deleted ones included, sorted by the tag's field.
std::vector<std::uint32_t> expectedOrder(const std::vector<Row>& rows, const std::string& tag) {
    std::vector<std::uint32_t> records(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        records[i] = static_cast<std::uint32_t>(i + 1);
    }
    const auto textOf = [&](const Row& r) -> std::string {
        if (tag == "CALLSIGN")
            return padded(r.callsign, 14);
        if (tag == "MOBILE")
            return padded(r.mobile, 9);
        if (tag == "STATE")
            return padded(r.state, 2);
        if (tag == "TIME")
            return padded(r.time, 8);
        if (tag == "FREQUENCY")
            return padded(r.frequency, 8);
        return padded(r.band, 10);
    };
    std::stable_sort(records.begin(), records.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Row& x = rows[a - 1];
        const Row& y = rows[b - 1];
        if (tag == "DATE") {
            // Blank dates first.
            const long dx = x.hasDate ? x.date + 1000000L : 0;
            const long dy = y.hasDate ? y.date + 1000000L : 0;
            return dx < dy;
        }
        return textOf(x) < textOf(y);
    });
    return records;
}

// The work area's tags, in the order its index holds them.
const std::vector<std::string> tagNames = {"BAND",  "FREQUENCY", "TIME",    "DATE",
                                           "STATE", "MOBILE",    "CALLSIGN"};

// Appends r through the cursor and notes it among the rows written.
void appendRow(DbaseTable& table, const Row& r, std::vector<Row>& rows,
               std::vector<bool>& deleted) {
    table.append();
    write(table, r);
    table.post();
    rows.push_back(r);
    deleted.push_back(false);
}

// The record numbers of a tag in its order, after its structure is found sound.
std::vector<std::uint32_t> recordsInTagOrder(const MdxFile& mdx, std::size_t tag) {
    std::vector<MdxEntry> entries;
    EXPECT_EQ(mdx.checkTag(tag, &entries), std::vector<std::string>{}) << mdx.tags()[tag].name;
    std::vector<std::uint32_t> records;
    for (const MdxEntry& e : entries) {
        records.push_back(e.record);
    }
    return records;
}

TEST(IndexUpkeep, EveryTagMatchesASortOfTheDataAfterRandomWrites) {
    test::TempFolder folder;
    const std::filesystem::path dbf = createWorkArea(folder.path());
    RandomRows random(20240601);
    std::vector<Row> rows;
    std::vector<bool> deleted;
    for (int batch = 0; batch < 8; ++batch) {
        {
            DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
            for (int step = 0; step < 700; ++step) {
                const int action = random.number(0, 9);
                if (rows.empty() || action < 5) {
                    appendRow(table, random.next(), rows, deleted);
                    ASSERT_EQ(table.recordNumber(), rows.size());
                    continue;
                }
                // Go to a random live record through its key, then edit or delete it.
                const auto target =
                    static_cast<std::uint32_t>(random.number(1, static_cast<int>(rows.size())));
                if (deleted[target - 1]) {
                    continue;
                }
                table.startKey();
                table.setText("Callsign", rows[target - 1].callsign);
                ASSERT_TRUE(table.gotoKey()) << rows[target - 1].callsign;
                while (table.recordNumber() != target) {
                    table.next();
                    ASSERT_FALSE(table.eof());
                }
                if (action < 9) {
                    Row r = random.next();
                    if (action == 8) {
                        r.callsign = rows[target - 1].callsign;  // only other tags change
                    }
                    table.edit();
                    write(table, r);
                    table.post();
                    rows[target - 1] = r;
                    ASSERT_EQ(table.recordNumber(), target);
                } else {
                    table.remove();
                    deleted[target - 1] = true;
                }
            }
        }
        const DbaseTable table(dbf, "", Access::readOnly);
        const MdxFile& mdx = *table.index();
        for (std::size_t tag = 0; tag < mdx.tags().size(); ++tag) {
            EXPECT_EQ(recordsInTagOrder(mdx, tag), expectedOrder(rows, tagNames[tag]))
                << "tag " << tagNames[tag] << " after batch " << batch;
        }
        EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{}) << "after batch " << batch;
    }
    // The cursor's walk hides exactly the deleted records.
    DbaseTable table(dbf, "CALLSIGN", Access::readOnly);
    const auto live = static_cast<std::size_t>(std::count(deleted.begin(), deleted.end(), false));
    EXPECT_EQ(table.recordCount(), live);
}

// Moving every key from one end of a tag to the other empties whole nodes: they must leave the
// tree (the root shrinking when it keeps one child) and be used again by later splits.
TEST(IndexUpkeep, EmptiedNodesLeaveTheTreeAndAreUsedAgain) {
    test::TempFolder folder;
    const std::filesystem::path dbf = createWorkArea(folder.path());
    // Every page of the file is a header page, a tag header, a node of a tree or free.
    const auto pages = [&] {
        const DbaseTable table(dbf, "", Access::readOnly);
        const MdxFile& mdx = *table.index();
        std::uint32_t accounted = 4 + mdx.freePageCount();
        for (std::size_t tag = 0; tag < mdx.tags().size(); ++tag) {
            accounted += 2 + mdx.treePageCount(tag);
        }
        EXPECT_EQ(accounted, mdx.pageCount());
        return mdx.pageCount();
    };
    const auto moveAll = [&](const std::string& prefix) {
        DbaseTable table(dbf, "", Access::readWrite);
        for (table.first(); !table.eof(); table.next()) {
            table.edit();
            table.setText("Callsign", prefix + std::to_string(table.recordNumber() + 1000));
            table.post();
        }
    };
    {
        DbaseTable table(dbf, "", Access::readWrite);
        for (int i = 0; i < 400; ++i) {
            table.append();
            table.setText("Callsign", std::to_string(i + 1000).insert(0, "A"));
            table.post();
        }
    }
    std::vector<std::uint32_t> sizes;
    for (int round = 0; round < 6; ++round) {
        moveAll(round % 2 == 0 ? "Z" : "A");
        EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{}) << "round " << round;
        sizes.push_back(pages());
    }
    // After a few rounds freed nodes cover every later split: the file stops growing.
    EXPECT_EQ(sizes[4], sizes[2]);
    EXPECT_EQ(sizes[5], sizes[3]);
    DbaseTable table(dbf, "CALLSIGN", Access::readOnly);
    table.first();
    EXPECT_EQ(table.text("Callsign"), "A1001");
    EXPECT_EQ(table.recordCount(), 400u);
}

// Appends place their keys in the trees in batches; until then every search, walk, edit and
// delete must still see them, and a batch must land in tag order with equal keys in record order.
TEST(IndexUpkeep, KeysOfRecentAppendsAreSeenByEveryReadAndWrite) {
    test::TempFolder folder;
    const std::filesystem::path dbf = createWorkArea(folder.path());
    RandomRows random(99);
    std::vector<Row> rows;
    std::vector<bool> deleted;
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        const auto append = [&](const Row& r) { appendRow(table, r, rows, deleted); };
        for (int i = 0; i < 2600; ++i) {
            append(random.next());
        }
        // A key search finds the newest record before anything else has read the index.
        table.startKey();
        table.setText("Callsign", rows.back().callsign);
        ASSERT_TRUE(table.gotoKey());
        while (table.recordNumber() != rows.size()) {
            table.next();
            ASSERT_FALSE(table.eof());
        }
        // The record just appended is edited and another one deleted, each right after its post.
        append(random.next());
        Row changed = random.next();
        changed.callsign = "AA0AA";
        table.edit();
        write(table, changed);
        table.post();
        rows.back() = changed;
        append(random.next());
        table.remove();
        deleted.back() = true;
        append(random.next());
        std::vector<std::uint32_t> walked;
        for (table.first(); !table.eof(); table.next()) {
            walked.push_back(table.recordNumber());
        }
        std::vector<std::uint32_t> expected;
        for (const std::uint32_t record : expectedOrder(rows, "CALLSIGN")) {
            if (!deleted[record - 1]) {
                expected.push_back(record);
            }
        }
        EXPECT_EQ(walked, expected);
        table.first();
        EXPECT_EQ(table.text("Callsign"), "AA0AA");
    }
    const DbaseTable table(dbf, "", Access::readOnly);
    for (std::size_t tag = 0; tag < tagNames.size(); ++tag) {
        EXPECT_EQ(recordsInTagOrder(*table.index(), tag), expectedOrder(rows, tagNames[tag]))
            << tagNames[tag];
    }
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
}

TEST(IndexUpkeep, RebuildWritesTheSameOrderAsTheUpkeep) {
    test::TempFolder folder;
    const std::filesystem::path dbf = createWorkArea(folder.path());
    RandomRows random(7);
    {
        DbaseTable table(dbf, "CALLSIGN", Access::readWrite);
        for (int i = 0; i < 3000; ++i) {
            table.append();
            write(table, random.next());
            table.post();
        }
    }
    std::vector<std::vector<std::uint32_t>> before;
    {
        const DbaseTable table(dbf, "", Access::readOnly);
        for (std::size_t tag = 0; tag < table.index()->tags().size(); ++tag) {
            std::vector<MdxEntry> entries;
            table.index()->checkTag(tag, &entries);
            before.emplace_back();
            for (const MdxEntry& e : entries) {
                before.back().push_back(e.record);
            }
        }
    }
    rebuildDbaseIndex(dbf);
    EXPECT_EQ(checkDbaseTable(dbf), std::vector<std::string>{});
    const DbaseTable table(dbf, "", Access::readOnly);
    for (std::size_t tag = 0; tag < table.index()->tags().size(); ++tag) {
        std::vector<MdxEntry> entries;
        table.index()->checkTag(tag, &entries);
        std::vector<std::uint32_t> after;
        for (const MdxEntry& e : entries) {
            after.push_back(e.record);
        }
        EXPECT_EQ(after, before[tag]) << table.index()->tags()[tag].name;
    }
}

}  // namespace
}  // namespace vexa::tables
