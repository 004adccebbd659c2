// "Update" and "Load" of a work area against a contact log and a licence-holder table, each beside
// the table engine's raw cost of the same lookups and writes: a loop of plain cursor calls with
// the values that the command arrives at worked out beforehand. The work records come as an
// import leaves them (QSL flags "Y", markers in call signs, "USB", "20m", blank bands and states);
// most of their call signs are in the licence-holder table, and some of their contacts are
// already in the contact log or twice in the work area. The tables are opened before the clock
// starts, as the program holds them open.
//
// usage: convert_commands_bench [WORK [CONTACTS [LICENCES]]]
//        (defaults 100000 100000 1000000; smaller counts for a quick try)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/logger_records.h"
#include "bench/median_time.h"
#include "convert/contact_transfer.h"
#include "convert/work_record_update.h"
#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/table_error.h"

namespace {

using namespace vexa;
using tables::Access;
using tables::DayNumber;
using tables::DbaseTable;
using tables::ParadoxTable;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 3;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void copyTables(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        std::filesystem::copy_file(entry.path(), to / entry.path().filename());
    }
}

// The work-area text fields that the benchmark fills, "Update" writes and "Load" copies.
const char* const textFields[] = {
    "Callsign", "Mobile",   "State",   "Time",    "Frequency", "Band",    "CallArea",
    "Mode",     "NETNAME",  "DXCC",    "His_RST", "My_RST",    "Name",    "FirstName",
    "City",     "County",   "Country", "Grid",    "QSL_Sent",  "QSL_Rec", "Remarks",
    "Address",  "QrpPower", "Mycall",  "Rig",     "Antenna",   "Power"};
const char* const flagFields[] = {"StateCap", "DXStation", "YL", "DUPEENTRY"};
const char* const dateFields[] = {"Date", "DateQSLSen", "DateQSLRec"};

struct WorkRecord {
    std::vector<std::string> texts;  // as textFields
    std::vector<bool> flags;         // as flagFields
    std::vector<DayNumber> dates;    // as dateFields; day zero for blank
    std::vector<bool> blankFlags;
};

template <std::size_t N>
std::size_t indexOf(const char* const (&names)[N], std::string_view name) {
    return static_cast<std::size_t>(std::find(names, names + N, name) - names);
}

std::string& textOf(WorkRecord& record, std::string_view field) {
    return record.texts[indexOf(textFields, field)];
}

template <std::size_t N>
const char* pick(std::mt19937& random, const char* const (&choices)[N]) {
    return choices[random() % N];
}

// A record as an ADIF import or the import wizard leaves it in the work area.
WorkRecord importedRecord(std::mt19937& random, const std::vector<std::string>& licensed) {
    struct Band {
        const char* frequency;
        const char* written;
    };
    static const Band bands[] = {{"1.840", "160m"}, {"3.573", "80M"},  {"3.790", "80"},
                                 {"7.074", "40m"},  {"10.136", "30M"}, {"14.074", "20m"},
                                 {"14.250", "20"},  {"18.100", "17M"}, {"21.074", "15m"},
                                 {"28.074", "10M"}, {"14074", "20M"},  {"7,030", "40M"}};
    static const char* const modes[] = {"USB", "LSB", "CW", "FT8", "RTY", "PSK", "SSB", "FT4"};
    static const char* const remarks[] = {"",       "TNX QSO",          "State Capitol",
                                          "qrp 5w", "POTA K-1234 /P",   "NICE SIGS",
                                          "",       "QSL VIA BUREAU /M"};
    static const char* const states[] = {"CT", "NY", "CA", "TX", "OH", "MA"};
    static const char* const names[] = {"JOHN", "MARY", "HANS", "YUKI", "PETER", "ANNA"};
    static const char* const sent[] = {"Y", "Y", "N", ""};
    static const char* const received[] = {"Y", "", ""};

    WorkRecord r{std::vector<std::string>(std::size(textFields)),
                 std::vector<bool>(std::size(flagFields)),
                 std::vector<DayNumber>(std::size(dateFields), tables::dayZero),
                 std::vector<bool>(std::size(flagFields), true)};
    const std::uint32_t kind = random() % 100;
    std::string call = kind < 65   ? licensed[random() % licensed.size()]
                       : kind < 85 ? bench::usCallSign(random)
                                   : bench::callSign(random);
    const bool american = kind < 85;
    const std::uint32_t marker = random() % 100;
    call += marker < 6 ? "/M" : marker < 9 ? "/P" : "";
    textOf(r, "Callsign") = call;
    textOf(r, "State") = random() % 4 == 0 ? pick(random, states) : "";
    char time[5];
    std::snprintf(time, sizeof time, "%02u%02u", static_cast<unsigned>(random() % 24),
                  static_cast<unsigned>(random() % 60));
    textOf(r, "Time") = random() % 20 == 0 ? "" : time;
    const Band& band = bands[random() % std::size(bands)];
    textOf(r, "Frequency") = random() % 10 == 0 ? "" : band.frequency;
    textOf(r, "Band") = random() % 5 < 2 ? band.written : "";
    textOf(r, "Mode") = pick(random, modes);
    textOf(r, "Name") = pick(random, names);
    textOf(r, "City") = american ? "SPRINGFIELD" : "";
    textOf(r, "Country") = american ? "USA" : "";
    textOf(r, "Grid") = "FN31";
    textOf(r, "His_RST") = "59";
    textOf(r, "My_RST") = "57";
    textOf(r, "QSL_Sent") = pick(random, sent);
    textOf(r, "QSL_Rec") = pick(random, received);
    textOf(r, "Remarks") = pick(random, remarks);
    if (random() % 100 != 0) {
        r.dates[0] = static_cast<DayNumber>(42005 + random() % 3650);
    }
    if (random() % 10 < 3) {
        r.dates[1] = r.dates[0] + static_cast<DayNumber>(random() % 30);
    }
    if (random() % 10 < 2) {
        r.dates[2] = r.dates[0] + static_cast<DayNumber>(random() % 90);
    }
    r.flags[indexOf(flagFields, "YL")] = random() % 20 == 0;
    r.blankFlags[indexOf(flagFields, "YL")] = false;
    r.flags[indexOf(flagFields, "DXStation")] = !american;
    r.blankFlags[indexOf(flagFields, "DXStation")] = false;
    return r;
}

void fillWorkArea(const std::filesystem::path& folder, std::size_t count,
                  const std::vector<std::string>& licensed, std::mt19937& random) {
    DbaseTable workArea(tables::createWorkArea(folder), "CALLSIGN", Access::readWrite);
    std::vector<WorkRecord> made;
    made.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Now and then the same contact comes twice, as from two overlapping imports.
        made.push_back(i > 0 && random() % 50 == 0 ? made[random() % i]
                                                   : importedRecord(random, licensed));
        const WorkRecord& r = made.back();
        workArea.append();
        for (std::size_t f = 0; f < std::size(textFields); ++f) {
            workArea.setText(textFields[f], r.texts[f]);
        }
        for (std::size_t f = 0; f < std::size(flagFields); ++f) {
            if (!r.blankFlags[f]) {
                workArea.setBoolean(flagFields[f], r.flags[f]);
            }
        }
        for (std::size_t f = 0; f < std::size(dateFields); ++f) {
            if (r.dates[f] != tables::dayZero) {
                workArea.setDate(dateFields[f], r.dates[f]);
            }
        }
        workArea.post();
    }
    workArea.flush();
}

// Every record of a work area in record order, as the cursor reads it.
std::vector<WorkRecord> readWorkArea(const std::filesystem::path& folder) {
    DbaseTable workArea(folder / "LogImp.DBF", "", Access::readOnly);
    std::vector<WorkRecord> records;
    for (workArea.first(); !workArea.eof(); workArea.next()) {
        WorkRecord r;
        for (const char* field : textFields) {
            r.texts.push_back(workArea.text(field));
        }
        for (const char* field : flagFields) {
            r.flags.push_back(workArea.boolean(field));
            r.blankFlags.push_back(workArea.isBlank(field));
        }
        for (const char* field : dateFields) {
            r.dates.push_back(workArea.date(field));
        }
        records.push_back(std::move(r));
    }
    return records;
}

// The record numbers in the order a walk in call sign order visits them.
std::vector<std::uint64_t> walkOrder(const std::filesystem::path& folder) {
    DbaseTable workArea(folder / "LogImp.DBF", "CALLSIGN", Access::readOnly);
    std::vector<std::uint64_t> walk;
    for (workArea.first(); !workArea.eof(); workArea.next()) {
        walk.push_back(workArea.bookmark());
    }
    return walk;
}

// A contact log of `size` contacts in random key order, a share of them the contacts of work
// records (as "Update" left them), so that "Load" finds those as duplicates.
void fillContactLog(const std::filesystem::path& folder, std::size_t size,
                    const std::vector<WorkRecord>& updated, std::mt19937& random) {
    ParadoxTable contacts(tables::createContactLog(folder), Access::readWrite);
    std::size_t stored = 0;
    while (stored < size) {
        bench::Contact c = bench::contact(random);
        if (random() % 5 == 0 && !updated.empty()) {
            const WorkRecord& r = updated[random() % updated.size()];
            const auto text = [&r](std::string_view field) {
                return r.texts[indexOf(textFields, field)];
            };
            c = {text("Callsign"),  text("Mobile"), text("State"), text("Time"),
                 text("Frequency"), text("Band"),   r.dates[0]};
        }
        contacts.append();
        contacts.setText("Callsign", c.call);
        contacts.setText("Mobile", c.mobile);
        contacts.setText("State", c.state);
        contacts.setDate("Date", c.date);
        contacts.setText("Time", c.time);
        contacts.setText("Frequency", c.frequency);
        contacts.setText("Band", c.band);
        contacts.setText("Mode", "SSB");
        contacts.setText("Name", "OPERATOR");
        try {
            contacts.post();
            ++stored;
        } catch (const tables::TableError&) {
            contacts.cancel();  // the same contact twice
        }
    }
}

// What "Update" writes into one record, and the call it looks up, worked out from the records
// before and after it ran.
struct UpdateStep {
    std::uint64_t record;
    std::vector<std::pair<const char*, std::string>> texts;
    bool stateCap;
    std::string lookup;  // empty: no lookup
};

std::vector<UpdateStep> updateSteps(const std::vector<std::uint64_t>& walk,
                                    const std::vector<WorkRecord>& before,
                                    const std::vector<WorkRecord>& after) {
    const std::size_t state = indexOf(textFields, "State");
    const std::size_t mobile = indexOf(textFields, "Mobile");
    std::vector<UpdateStep> steps;
    for (const std::uint64_t record : walk) {
        const WorkRecord& b = before[record - 1];
        const WorkRecord& a = after[record - 1];
        UpdateStep step{record, {}, a.flags[indexOf(flagFields, "StateCap")], {}};
        for (std::size_t f = 0; f < std::size(textFields); ++f) {
            if (f != state && a.texts[f] != b.texts[f]) {
                step.texts.emplace_back(textFields[f], a.texts[f]);
            }
        }
        if (b.texts[state].empty() && a.texts[mobile].empty()) {
            step.lookup = a.texts[indexOf(textFields, "Callsign")];
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Returns the number of lookups that found the call.
std::size_t rawUpdate(DbaseTable& workArea, ParadoxTable& licences,
                      const std::vector<UpdateStep>& steps) {
    std::size_t found = 0;
    for (const UpdateStep& step : steps) {
        workArea.gotoBookmark(step.record);
        workArea.edit();
        for (const auto& [field, value] : step.texts) {
            workArea.setText(field, value);
        }
        workArea.setBoolean("StateCap", step.stateCap);
        if (!step.lookup.empty()) {
            licences.startKey();
            licences.setText("Call", step.lookup);
            if (licences.gotoKey()) {
                workArea.setText("State", licences.text("State"));
                ++found;
            }
        }
        workArea.post();
    }
    workArea.first();
    workArea.flush();
    return found;
}

// The contact that "Load" makes of a work record: its key, and every field it fills.
struct LoadStep {
    std::uint64_t record;
    WorkRecord values;
};

struct LoadCounts {
    std::size_t added = 0;
    std::size_t marked = 0;
};

LoadCounts rawLoad(DbaseTable& workArea, ParadoxTable& contacts,
                   const std::vector<LoadStep>& steps) {
    // Work area field, contact log field, for the texts that are copied.
    static const std::pair<const char*, const char*> copied[] = {
        {"CallArea", "CallArea"}, {"Mode", "Mode"},           {"NETNAME", "NetName"},
        {"DXCC", "DXCC"},         {"His_RST", "His_RST"},     {"My_RST", "My_RST"},
        {"Name", "Name"},         {"FirstName", "FirstName"}, {"City", "City"},
        {"County", "County"},     {"Country", "Country"},     {"Grid", "Grid"},
        {"QSL_Sent", "QSL_Sent"}, {"QSL_Rec", "QSL_Rec"},     {"Remarks", "Remarks"},
        {"Address", "Address"},   {"QrpPower", "QrpPower"},   {"Mycall", "Mycall"},
        {"Rig", "Rig"},           {"Antenna", "Antenna"}};
    static const char* const keyTexts[] = {"Callsign", "Mobile",    "State",
                                           "Time",     "Frequency", "Band"};
    LoadCounts counts;
    for (const LoadStep& step : steps) {
        const WorkRecord& r = step.values;
        const auto text = [&r](std::string_view field) -> const std::string& {
            return r.texts[indexOf(textFields, field)];
        };
        contacts.startKey();
        for (const char* field : keyTexts) {
            contacts.setText(field, text(field));
        }
        contacts.setDate("Date", r.dates[0]);
        if (contacts.gotoKey()) {
            workArea.gotoBookmark(step.record);
            workArea.edit();
            workArea.setBoolean("DUPEENTRY", true);
            workArea.post();
            ++counts.marked;
            continue;
        }
        contacts.append();
        for (const char* field : keyTexts) {
            contacts.setText(field, text(field));
        }
        contacts.setDate("Date", r.dates[0]);
        for (const auto& [from, to] : copied) {
            const std::string& value = text(from);
            contacts.setText(to, value == "USA" ? "United States of America" : value);
        }
        for (const char* flag : {"StateCap", "DXStation", "YL"}) {
            contacts.setBoolean(flag, r.flags[indexOf(flagFields, flag)]);
        }
        for (const char* flag : {"SpecialEvent", "MyNET", "Combo", "OpsSpcEvent"}) {
            contacts.setBoolean(flag, false);
        }
        if (r.dates[1] != tables::dayZero) {
            contacts.setDate("DateQSLSent", r.dates[1]);
        }
        if (r.dates[2] != tables::dayZero) {
            contacts.setDate("DateQSLRec", r.dates[2]);
        }
        contacts.post();
        ++counts.added;
    }
    workArea.flush();
    return counts;
}

void report(const char* command, std::size_t records, double seconds, double rawSeconds) {
    std::printf(
        "%s: %.3f s, %.0f records/s; raw cursor calls %.3f s, %.0f records/s; "
        "ratio %.2f (goal <= 1.5)\n",
        command, seconds, static_cast<double>(records) / seconds, rawSeconds,
        static_cast<double>(records) / rawSeconds, seconds / rawSeconds);
}

void run(const std::filesystem::path& folder, std::size_t work, std::size_t contactCount,
         std::size_t licenceCount) {
    std::mt19937 random(20240601);
    const std::filesystem::path licences = folder / "licences";
    const std::filesystem::path imported = folder / "imported";
    const std::filesystem::path updated = folder / "updated";
    const std::filesystem::path log = folder / "log";
    const std::filesystem::path scratch = folder / "scratch";
    for (const auto& f : {licences, imported, log}) {
        std::filesystem::create_directories(f);
    }
    auto start = Clock::now();
    const std::vector<std::string> licensed =
        bench::fillLicenceHolders(tables::createLicenceHolderTable(licences), licenceCount, random);
    std::printf("licence-holder table: %zu rows, filled in %.1f s\n", licenceCount,
                secondsSince(start));
    start = Clock::now();
    fillWorkArea(imported, work, licensed, random);
    std::printf("work area: %zu records as imported, filled in %.1f s\n", work,
                secondsSince(start));
    ParadoxTable holders(licences / "fccdata.DB", Access::readOnly);
    const convert::FieldDefaults defaults{"14.074", "20M",    "SSB",     "USA",
                                          "W1XYZ",  "DIPOLE", "IC-7300", "100"};

    std::unique_ptr<DbaseTable> workArea;
    const auto openCopy = [&](const std::filesystem::path& from) {
        workArea.reset();
        copyTables(from, scratch);
        workArea =
            std::make_unique<DbaseTable>(scratch / "LogImp.DBF", "CALLSIGN", Access::readWrite);
    };
    const double updateSeconds =
        bench::medianSecondsAfter([&] { openCopy(imported); },
                                  [&] {
                                      convert::updateWorkArea(*workArea, holders, defaults);
                                      workArea->flush();
                                  },
                                  rounds);
    workArea.reset();
    copyTables(scratch, updated);
    const std::vector<WorkRecord> after = readWorkArea(updated);
    const std::vector<UpdateStep> steps =
        updateSteps(walkOrder(imported), readWorkArea(imported), after);
    std::size_t lookups = 0;
    std::size_t found = 0;
    for (const UpdateStep& step : steps) {
        lookups += step.lookup.empty() ? 0 : 1;
    }
    const double rawUpdateSeconds = bench::medianSecondsAfter(
        [&] { openCopy(imported); }, [&] { found = rawUpdate(*workArea, holders, steps); }, rounds);
    std::printf("\"Update\" (%zu licence-holder lookups, %zu found):\n", lookups, found);
    report("  update", work, updateSeconds, rawUpdateSeconds);

    start = Clock::now();
    fillContactLog(log, contactCount, after, random);
    std::printf("contact log: %zu contacts, filled in %.1f s\n", contactCount, secondsSince(start));
    std::unique_ptr<ParadoxTable> contacts;
    const auto openCopies = [&] {
        contacts.reset();
        openCopy(updated);
        copyTables(log, folder / "log-copy");
        contacts =
            std::make_unique<ParadoxTable>(folder / "log-copy" / "Contacts.DB", Access::readWrite);
    };
    convert::LoadResult loaded;
    const double loadSeconds = bench::medianSecondsAfter(
        openCopies,
        [&] {
            loaded = convert::loadIntoContactLog(*workArea, *contacts);
            workArea->flush();
        },
        rounds);
    std::vector<LoadStep> loadSteps;
    for (const std::uint64_t record : walkOrder(updated)) {
        loadSteps.push_back({record, after[record - 1]});
    }
    LoadCounts raw;
    const double rawLoadSeconds = bench::medianSecondsAfter(
        openCopies, [&] { raw = rawLoad(*workArea, *contacts, loadSteps); }, rounds);
    std::printf("\"Load\" (%zu added, %zu marked as duplicates; raw: %zu and %zu):\n", loaded.added,
                loaded.markedDuplicate, raw.added, raw.marked);
    report("  load", work, loadSeconds, rawLoadSeconds);
    workArea.reset();
    contacts.reset();
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t work = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::size_t contacts = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000;
    const std::size_t licences = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 1000000;
    if (work == 0 || contacts == 0 || licences == 0) {
        std::fprintf(stderr, "usage: convert_commands_bench [WORK [CONTACTS [LICENCES]]]\n");
        return 2;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "vexa-convert-bench";
    std::filesystem::remove_all(folder);
    try {
        run(folder, work, contacts, licences);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "convert_commands_bench: %s\n", error.what());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
