#include "convert/work_record_update.h"

#include <charconv>
#include <vector>

namespace vexa::convert {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

std::string withoutAll(std::string text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
    return text;
}

std::string upperAsciiLetters(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

void qslFlags(tables::TableCursor& record) {
    // "Y" and an "S" left by an earlier run both mean the card was sent; anything else not yet.
    const std::string sent = record.text("QSL_Sent");
    record.setText("QSL_Sent", sent == "Y" || sent == "S" ? "S" : "N");
    if (record.text("QSL_Rec") == "Y") {
        record.setText("QSL_Rec", "R");
    }
}

void markers(tables::TableCursor& record) {
    std::string callsign = record.text("Callsign");
    if (contains(callsign, "/M")) {
        record.setText("Mobile", "Mobile");
        callsign = withoutAll(callsign, "/M");
        record.setText("Callsign", callsign);
    }
    if (contains(callsign, "/P")) {
        record.setText("Mobile", "Portable");
        record.setText("Callsign", withoutAll(callsign, "/P"));
    }
    const std::string remarks = record.text("Remarks");
    if (contains(remarks, "/M")) {
        record.setText("Mobile", "Mobile");
    }
    if (contains(remarks, "/P")) {
        record.setText("Mobile", "Portable");
    }
    const std::string upper = upperAsciiLetters(remarks);
    record.setBoolean("StateCap", contains(upper, "STATE CAP"));
    record.setText("QrpPower", contains(upper, "QRP") ? "5" : " ");
}

void modeAndBand(tables::TableCursor& record) {
    const std::string mode = record.text("Mode");
    if (mode == "USB" || mode == "LSB") {
        record.setText("Mode", "SSB");
    } else if (mode == "RTY") {
        record.setText("Mode", "RTTY");
    } else if (mode == "PSK") {
        record.setText("Mode", "PSK-31");
    }
    static const std::pair<const char*, const char*> bands[] = {
        {"10", "10M"}, {"12", "12M"}, {"15", "15M"}, {"17", "17M"},  {"20", "20M"},
        {"30", "30M"}, {"40", "40M"}, {"80", "80M"}, {"160", "160M"}};
    for (const auto& [part, band] : bands) {
        if (contains(record.text("Band"), part)) {
            record.setText("Band", band);
        }
    }
    if (record.text("Band").empty()) {
        record.setText("Band", bandOfFrequency(record.text("Frequency")));
    }
}

void defaultsAndTime(tables::TableCursor& record, const FieldDefaults& defaults) {
    const std::pair<const char*, const std::string*> pairs[] = {
        {"Frequency", &defaults.frequency}, {"Band", &defaults.band},
        {"Mode", &defaults.mode},           {"Country", &defaults.country},
        {"Antenna", &defaults.antenna},     {"Rig", &defaults.rig},
        {"Power", &defaults.power},         {"Mycall", &defaults.myCall}};
    for (const auto& [field, value] : pairs) {
        if (record.text(field).empty()) {
            record.setText(field, *value);
        }
    }
    if (record.text("Time").empty()) {
        record.setText("Time", "none");
    }
}

void stateOfFixedStation(tables::TableCursor& record, tables::TableCursor& licenceHolders) {
    if (!record.text("State").empty() || !record.text("Mobile").empty()) {
        return;
    }
    licenceHolders.startKey();
    licenceHolders.setText("Call", record.text("Callsign"));
    if (licenceHolders.gotoKey()) {
        record.setText("State", licenceHolders.text("State"));
    }
}

}  // namespace

std::string bandOfFrequency(std::string_view frequency) {
    while (!frequency.empty() && frequency.front() == ' ') {
        frequency.remove_prefix(1);
    }
    while (!frequency.empty() && frequency.back() == ' ') {
        frequency.remove_suffix(1);
    }
    if (frequency.empty() || frequency.find_first_not_of("0123456789.") != std::string_view::npos) {
        return {};
    }
    double megahertz = 0;
    const auto [end, error] =
        std::from_chars(frequency.data(), frequency.data() + frequency.size(), megahertz);
    if (error != std::errc() || end != frequency.data() + frequency.size()) {
        return {};
    }
    struct Range {
        double above;
        double below;
        const char* band;
    };
    static const Range ranges[] = {{1.7, 2.1, "160M"},
                                   {3, 3.751, "80M"},
                                   {3.84, 4.1, "75M"},
                                   {6, 7.301, "40M"},
                                   {13, 14.351, "20M"}};
    for (const Range& range : ranges) {
        if (megahertz > range.above && megahertz < range.below) {
            return range.band;
        }
    }
    return {};
}

void updateWorkArea(tables::TableCursor& workArea, tables::TableCursor& licenceHolders,
                    const FieldDefaults& defaults, const WalkProgress& progress) {
    std::vector<std::uint64_t> walk;
    for (workArea.first(); !workArea.eof(); workArea.next()) {
        walk.push_back(workArea.bookmark());
    }
    progress.range(walk.size());
    for (std::size_t done = 0; done < walk.size(); ++done) {
        progress.position(done);
        workArea.gotoBookmark(walk[done]);
        workArea.edit();
        try {
            qslFlags(workArea);
            markers(workArea);
            modeAndBand(workArea);
            defaultsAndTime(workArea, defaults);
            stateOfFixedStation(workArea, licenceHolders);
            workArea.post();
        } catch (...) {
            workArea.cancel();
            throw;
        }
    }
    workArea.first();
}

}  // namespace vexa::convert
