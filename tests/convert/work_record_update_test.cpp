#include "convert/work_record_update.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/tables/dbase_create.h"
#include "tests/support/param_name.h"
#include "tests/support/recorded_progress.h"
#include "tests/support/work_area.h"

namespace vexa::convert {
namespace {

using Fields = std::map<std::string, std::string>;

// A licence-holder table keyed on Call. The logger keeps it as a Paradox table; the update reads
// it only through the cursor interface, so a dBASE table with the same key serves here.
class LicenceHolders {
public:
    LicenceHolders() {
        const std::filesystem::path path = folder_ / "fccdata.dbf";
        tables::createDbaseTable(
            path, {{"Call", 'C', 9, 0, 0, false}, {"State", 'C', 2, 0, 0, false}},
            {{"CALL", "Call", tables::KeyType::character, 9, false, false}}, 0x57);
        table_ = std::make_unique<tables::DbaseTable>(path, "CALL", tables::Access::readWrite);
        for (const auto& [call, state] : std::vector<std::pair<const char*, const char*>>{
                 {"W1AW", "CT"}, {"K1JT", "NJ"}, {"AB1CDEFGH", "ME"}, {"N0STATE", ""}}) {
            table_->append();
            table_->setText("Call", call);
            table_->setText("State", state);
            table_->post();
        }
    }
    tables::TableCursor& cursor() { return *table_; }

private:
    test::TempFolder folder_;
    std::unique_ptr<tables::DbaseTable> table_;
};

struct UpdateCase {
    const char* name;
    Fields before;
    Fields after;  // only the fields the case is about
    FieldDefaults defaults = {};
};

class Update : public testing::TestWithParam<UpdateCase> {};

TEST_P(Update, NormalisesOneRecord) {
    test::WorkArea workArea;
    LicenceHolders licences;
    tables::TableCursor& record = workArea.cursor();
    record.append();
    for (const auto& [field, value] : GetParam().before) {
        if (field == "StateCap") {
            record.setBoolean(field, value == "True");
        } else {
            record.setText(field, value);
        }
    }
    record.post();
    updateWorkArea(record, licences.cursor(), GetParam().defaults);
    record.first();
    for (const auto& [field, value] : GetParam().after) {
        const std::string actual =
            field == "StateCap" ? (record.boolean(field) ? "True" : "False") : record.text(field);
        EXPECT_EQ(actual, value) << field;
    }
}

FieldDefaults allDefaults() {
    return {"7.074", "40M", "FT8", "USA", "K9XYZ", "Dipole", "IC-7300", "100"};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Update,
    testing::Values(
        UpdateCase{"qsl flags sent and received",
                   {{"Callsign", "W1AW"}, {"QSL_Sent", "Y"}, {"QSL_Rec", "Y"}},
                   {{"QSL_Sent", "S"}, {"QSL_Rec", "R"}}},
        UpdateCase{"qsl flags blank", {{"Callsign", "W1AW"}}, {{"QSL_Sent", "N"}, {"QSL_Rec", ""}}},
        UpdateCase{"qsl sent earlier stays sent",
                   {{"Callsign", "W1AW"}, {"QSL_Sent", "S"}, {"QSL_Rec", "R"}},
                   {{"QSL_Sent", "S"}, {"QSL_Rec", "R"}}},
        UpdateCase{"qsl lower case y is no",
                   {{"Callsign", "W1AW"}, {"QSL_Sent", "y"}},
                   {{"QSL_Sent", "N"}}},
        UpdateCase{"mobile marker",
                   {{"Callsign", "W1AW/M"}},
                   {{"Callsign", "W1AW"}, {"Mobile", "Mobile"}, {"State", ""}}},
        UpdateCase{"portable call mobile remark",
                   {{"Callsign", "K1JT/P"}, {"Remarks", "running /M today"}},
                   {{"Callsign", "K1JT"}, {"Mobile", "Mobile"}}},
        UpdateCase{"lower case marker is none",
                   {{"Callsign", "W1AW/m"}},
                   {{"Callsign", "W1AW/m"}, {"Mobile", ""}}},
        UpdateCase{"remarks in lower case",
                   {{"Callsign", "W1AW"}, {"Remarks", "state capitol, qrp"}},
                   {{"StateCap", "True"}, {"QrpPower", "5"}}},
        UpdateCase{"empty remarks",
                   {{"Callsign", "W1AW"}, {"StateCap", "True"}},
                   {{"StateCap", "False"}, {"QrpPower", ""}}},
        UpdateCase{"usb", {{"Callsign", "W1AW"}, {"Mode", "USB"}}, {{"Mode", "SSB"}}},
        UpdateCase{"lsb", {{"Callsign", "W1AW"}, {"Mode", "LSB"}}, {{"Mode", "SSB"}}},
        UpdateCase{"rty", {{"Callsign", "W1AW"}, {"Mode", "RTY"}}, {{"Mode", "RTTY"}}},
        UpdateCase{"psk", {{"Callsign", "W1AW"}, {"Mode", "PSK"}}, {{"Mode", "PSK-31"}}},
        UpdateCase{
            "lower case usb stays", {{"Callsign", "W1AW"}, {"Mode", "usb"}}, {{"Mode", "usb"}}},
        UpdateCase{"psk31 stays", {{"Callsign", "W1AW"}, {"Mode", "PSK31"}}, {{"Mode", "PSK31"}}},
        UpdateCase{"band 20m", {{"Callsign", "W1AW"}, {"Band", "20m"}}, {{"Band", "20M"}}},
        UpdateCase{"band 2m stays", {{"Callsign", "W1AW"}, {"Band", "2m"}}, {{"Band", "2m"}}},
        UpdateCase{"band 160", {{"Callsign", "W1AW"}, {"Band", "160"}}, {{"Band", "160M"}}},
        UpdateCase{
            "frequency 14.250", {{"Callsign", "W1AW"}, {"Frequency", "14.250"}}, {{"Band", "20M"}}},
        UpdateCase{
            "frequency 7.3", {{"Callsign", "W1AW"}, {"Frequency", "7.3"}}, {{"Band", "40M"}}},
        UpdateCase{"frequency 7.301 takes default",
                   {{"Callsign", "W1AW"}, {"Frequency", "7.301"}},
                   {{"Band", "40M"}, {"Frequency", "7.301"}},
                   allDefaults()},
        UpdateCase{"frequency 3.800 no band",
                   {{"Callsign", "W1AW"}, {"Frequency", "3.800"}},
                   {{"Band", ""}}},
        UpdateCase{"frequency 10.120 no band",
                   {{"Callsign", "W1AW"}, {"Frequency", "10.120"}},
                   {{"Band", ""}}},
        UpdateCase{"frequency with comma no band",
                   {{"Callsign", "W1AW"}, {"Frequency", "14,250"}},
                   {{"Band", ""}}},
        UpdateCase{"frequency in kilohertz no band",
                   {{"Callsign", "W1AW"}, {"Frequency", "14250"}},
                   {{"Band", ""}}},
        UpdateCase{"frequency text no band",
                   {{"Callsign", "W1AW"}, {"Frequency", "twenty"}},
                   {{"Band", ""}}},
        UpdateCase{"defaults fill blanks as typed",
                   {{"Callsign", "W1AW"}, {"Mode", "CW"}},
                   {{"Frequency", "7.074"},
                    {"Band", "40M"},
                    {"Mode", "CW"},
                    {"Country", "USA"},
                    {"Mycall", "K9XYZ"},
                    {"Antenna", "Dipole"},
                    {"Rig", "IC-7300"},
                    {"Power", "100"}},
                   allDefaults()},
        UpdateCase{"default mode not translated",
                   {{"Callsign", "W1AW"}},
                   {{"Mode", "USB"}},
                   FieldDefaults{.mode = "USB"}},
        UpdateCase{"time placeholder", {{"Callsign", "W1AW"}}, {{"Time", "none"}}},
        UpdateCase{"time kept", {{"Callsign", "W1AW"}, {"Time", "1432"}}, {{"Time", "1432"}}},
        UpdateCase{"state of fixed station", {{"Callsign", "K1JT"}}, {{"State", "NJ"}}},
        UpdateCase{"state kept", {{"Callsign", "K1JT"}, {"State", "NY"}}, {{"State", "NY"}}},
        UpdateCase{"portable not looked up",
                   {{"Callsign", "K1JT"}, {"Mobile", "Portable"}},
                   {{"State", ""}}},
        UpdateCase{"call not licensed", {{"Callsign", "ZZ9ZZZ"}}, {{"State", ""}}},
        UpdateCase{
            "call cut to nine for the lookup", {{"Callsign", "AB1CDEFGHIJ"}}, {{"State", "ME"}}},
        UpdateCase{"marker removed before lookup",
                   {{"Callsign", "W1AW/P"}, {"Remarks", "x"}},
                   {{"State", ""}, {"Mobile", "Portable"}}}),
    test::CaseName());

TEST(UpdateWalk, EveryRecordOnceThroughTheFilterEvenWhenItsCallMoves) {
    test::WorkArea workArea;
    LicenceHolders licences;
    workArea.add("ZZ1ZZ/M", true);
    workArea.add("AA1AA", false);
    workArea.add("MM1MM", true);
    tables::TableCursor& cursor = workArea.cursor();
    cursor.setFilter("dupeentry = true");
    cursor.setFiltered(true);
    test::RecordedProgress progress;
    updateWorkArea(cursor, licences.cursor(), {}, progress.sink());
    EXPECT_EQ(cursor.text("Callsign"), "MM1MM") << "the walk ends on the first record";
    EXPECT_EQ(progress.ranges, std::vector<std::size_t>{2});
    EXPECT_EQ(progress.positions, (std::vector<std::size_t>{0, 1}));
    cursor.setFiltered(false);
    std::map<std::string, std::string> times;
    for (cursor.first(); !cursor.eof(); cursor.next()) {
        times[cursor.text("Callsign")] = cursor.text("Time");
    }
    EXPECT_EQ(times, (std::map<std::string, std::string>{
                         {"AA1AA", ""}, {"MM1MM", "none"}, {"ZZ1ZZ", "none"}}));

    test::WorkArea empty;
    test::RecordedProgress none;
    EXPECT_NO_THROW(updateWorkArea(empty.cursor(), licences.cursor(), {}, none.sink()));
    EXPECT_TRUE(none.ranges.empty());
    EXPECT_TRUE(none.positions.empty());
}

}  // namespace
}  // namespace vexa::convert
