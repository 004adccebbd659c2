#include "convert/contact_transfer.h"

#include <gtest/gtest.h>

#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_table.h"
#include "tests/support/recorded_progress.h"
#include "tests/support/work_area.h"

namespace vexa::convert {
namespace {

class Load : public testing::Test {
protected:
    Load() : contacts(tables::createContactLog(workArea.folder()), tables::Access::readWrite) {}

    void addWork(const std::string& call, const std::string& time,
                 const std::function<void(tables::TableCursor&)>& more = {}) {
        tables::TableCursor& work = workArea.cursor();
        work.append();
        work.setText("Callsign", call);
        work.setText("Time", time);
        work.setText("Band", "20M");
        if (more) {
            more(work);
        }
        work.post();
    }
    bool duplicateMark(const std::string& call) {
        tables::TableCursor& work = workArea.cursor();
        for (work.first(); !work.eof(); work.next()) {
            if (work.text("Callsign") == call) {
                return work.boolean("DUPEENTRY");
            }
        }
        ADD_FAILURE() << call << " is not in the work area";
        return false;
    }
    bool findContact(const std::string& call, const std::string& time) {
        contacts.startKey();
        contacts.setText("Callsign", call);
        contacts.setDate("Date", tables::dayZero);
        contacts.setText("Time", time);
        contacts.setText("Band", "20M");
        return contacts.gotoKey();
    }

    test::WorkArea workArea;
    tables::ParadoxTable contacts;
};

TEST_F(Load, AddsNewContactsAndMarksDuplicatesAcrossRuns) {
    addWork("W1AW", "1432");
    addWork("K1JT", "0203");
    addWork("K1JT", "0203");  // the same key twice in one run
    LoadResult result = loadIntoContactLog(workArea.cursor(), contacts);
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.markedDuplicate, 1u);
    EXPECT_EQ(contacts.recordCount(), 2u);

    result = loadIntoContactLog(workArea.cursor(), contacts);
    EXPECT_EQ(result.added, 0u);
    EXPECT_EQ(result.markedDuplicate, 3u);
    EXPECT_TRUE(workArea.cursor().eof()) << "the walk ends at the end of the work area";
    EXPECT_TRUE(duplicateMark("W1AW"));
}

TEST_F(Load, FillsTheContactAsTheLoggerKeepsIt) {
    addWork("W1AW", "1432", [](tables::TableCursor& work) {
        work.setText("Country", "USA");
        work.setText("NETNAME", "Evening Net");
        work.setText("Power", "100");
        work.setBoolean("StateCap", true);
        work.setDate("DateQSLRec", tables::dayNumberOf({2004, 3, 2}));
        work.setDate("DateQSLSen", tables::dayZero);
    });
    addWork("K1JT", "0203", [](tables::TableCursor& work) { work.setText("Country", "usa"); });
    loadIntoContactLog(workArea.cursor(), contacts);

    ASSERT_TRUE(findContact("W1AW", "1432"));
    EXPECT_EQ(contacts.text("Country"), "United States of America");
    EXPECT_EQ(contacts.text("NetName"), "Evening Net");
    EXPECT_TRUE(contacts.isBlank("Power"));
    EXPECT_EQ(contacts.date("Date"), tables::dayZero) << "a blank work date is stored as day zero";
    EXPECT_FALSE(contacts.isBlank("Date"));
    EXPECT_TRUE(contacts.boolean("StateCap"));
    for (const char* flag : {"SpecialEvent", "DXStation", "YL", "MyNET", "Combo", "OpsSpcEvent"}) {
        EXPECT_FALSE(contacts.isBlank(flag)) << flag;
        EXPECT_FALSE(contacts.boolean(flag)) << flag;
    }
    EXPECT_EQ(contacts.date("DateQSLRec"), tables::dayNumberOf({2004, 3, 2}));
    EXPECT_TRUE(contacts.isBlank("DateQSLSent")) << "day zero is made blank";
    EXPECT_TRUE(contacts.isBlank("DateAltQSLRec"));
    ASSERT_TRUE(findContact("K1JT", "0203"));
    EXPECT_EQ(contacts.text("Country"), "usa");
}

TEST_F(Load, RefusedContactStopsWithItsRecordNamedAndLoadRunsAgain) {
    addWork("AA1A", "0100");
    addWork("BB1B", "");  // a blank time cannot be posted
    addWork("CC1C", "0300");
    test::RecordedProgress progress;
    try {
        loadIntoContactLog(workArea.cursor(), contacts, progress.sink());
        FAIL() << "a contact without a time was posted";
    } catch (const LoadError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Work record 2"), std::string::npos) << message;
        EXPECT_NE(message.find("BB1B"), std::string::npos) << message;
    }
    EXPECT_EQ(progress.ranges, std::vector<std::size_t>{3});
    EXPECT_EQ(progress.positions, (std::vector<std::size_t>{0, 1}))
        << "no further than the refusal";
    EXPECT_EQ(contacts.recordCount(), 1u);
    workArea.cursor().first();
    workArea.cursor().next();
    workArea.cursor().edit();
    workArea.cursor().setText("Time", "0200");
    workArea.cursor().post();
    const LoadResult result = loadIntoContactLog(workArea.cursor(), contacts);
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.markedDuplicate, 1u);
}

}  // namespace
}  // namespace vexa::convert
