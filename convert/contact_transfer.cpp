#include "convert/contact_transfer.h"

#include <string>
#include <vector>

namespace vexa::convert {
namespace {

constexpr const char* keyFields[] = {"Callsign", "Mobile",    "State", "Date",
                                     "Time",     "Frequency", "Band"};

// Work area field, contact log field, kind: text, date or boolean.
struct Copy {
    const char* from;
    const char* to;
    char kind;
};

constexpr Copy copies[] = {
    {"Callsign", "Callsign", 'C'},
    {"Mobile", "Mobile", 'C'},
    {"State", "State", 'C'},
    {"Date", "Date", 'D'},
    {"Time", "Time", 'C'},
    {"Frequency", "Frequency", 'C'},
    {"Band", "Band", 'C'},
    {"CallArea", "CallArea", 'C'},
    {"Mode", "Mode", 'C'},
    {"NETNAME", "NetName", 'C'},
    {"DXCC", "DXCC", 'C'},
    {"His_RST", "His_RST", 'C'},
    {"My_RST", "My_RST", 'C'},
    {"Name", "Name", 'C'},
    {"FirstName", "FirstName", 'C'},
    {"City", "City", 'C'},
    {"County", "County", 'C'},
    {"Country", "Country", 'C'},
    {"Grid", "Grid", 'C'},
    {"QSL_Sent", "QSL_Sent", 'C'},
    {"QSL_Rec", "QSL_Rec", 'C'},
    {"Remarks", "Remarks", 'C'},
    {"Address", "Address", 'C'},
    {"StateCap", "StateCap", 'L'},
    {"DXStation", "DXStation", 'L'},
    {"QrpPower", "QrpPower", 'C'},
    {"YL", "YL", 'L'},
    {"Mycall", "Mycall", 'C'},
    {"DateQSLSen", "DateQSLSent", 'D'},
    {"DateQSLRec", "DateQSLRec", 'D'},
    {"Rig", "Rig", 'C'},
    {"Antenna", "Antenna", 'C'},
};

void fillContact(tables::TableCursor& workArea, tables::TableCursor& contacts) {
    for (const Copy& copy : copies) {
        switch (copy.kind) {
            case 'D':
                contacts.setDate(copy.to, workArea.date(copy.from));
                break;
            case 'L':
                contacts.setBoolean(copy.to, workArea.boolean(copy.from));
                break;
            default: {
                const std::string text = workArea.text(copy.from);
                contacts.setText(copy.to, text == "USA" ? "United States of America" : text);
            }
        }
    }
}

}  // namespace

void completeContact(tables::TableCursor& contacts) {
    for (const char* flag :
         {"SpecialEvent", "StateCap", "DXStation", "YL", "MyNET", "Combo", "OpsSpcEvent"}) {
        if (!contacts.boolean(flag)) {
            contacts.setBoolean(flag, false);
        }
    }
    for (const char* date : {"DateQSLSent", "DateQSLRec", "DateAltQSLRec"}) {
        if (contacts.date(date) == tables::dayZero) {
            contacts.clear(date);
        }
    }
}

LoadResult loadIntoContactLog(tables::TableCursor& workArea, tables::TableCursor& contacts,
                              const WalkProgress& progress) {
    std::vector<std::uint64_t> walk;
    for (workArea.first(); !workArea.eof(); workArea.next()) {
        walk.push_back(workArea.bookmark());
    }
    progress.range(walk.size());
    LoadResult result;
    for (std::size_t position = 0; position < walk.size(); ++position) {
        progress.position(position);
        workArea.gotoBookmark(walk[position]);
        contacts.startKey();
        for (const char* field : keyFields) {
            if (std::string_view(field) == "Date") {
                contacts.setDate(field, workArea.date(field));
            } else {
                contacts.setText(field, workArea.text(field));
            }
        }
        if (contacts.gotoKey()) {
            workArea.edit();
            workArea.setBoolean("DUPEENTRY", true);
            workArea.post();
            ++result.markedDuplicate;
            continue;
        }
        contacts.append();
        try {
            fillContact(workArea, contacts);
            completeContact(contacts);
            contacts.post();
        } catch (const std::exception& error) {
            contacts.cancel();
            throw LoadError("Work record " + std::to_string(position + 1) + " (call sign \"" +
                            workArea.text("Callsign") +
                            "\") could not be added to the contact log: " + error.what());
        }
        ++result.added;
    }
    if (!walk.empty()) {
        workArea.gotoBookmark(walk.back());
        workArea.next();
    }
    return result;
}

}  // namespace vexa::convert
