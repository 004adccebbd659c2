// Importing a log exported by another program, as a CSV file and as an .xlsx workbook of the
// same rows, into an empty work area: storing each row as it is read (importDefinedTable, as
// `vexa-import table` does), and the wizard's way of reading the file into a table
// (readDefinedTable, for its preview) and then storing its rows (storeRows), beside the table
// engine's own append of the same values, prepared beforehand as the cursor takes them. The rows
// carry twelve columns as a logging program writes them: dates as "M/D/YYYY" text in the CSV and
// as date cells in the workbook, times, frequencies as numbers, names and places with accented
// letters, remarks with commas and quotes. After each import the stored work area is compared
// with the rows it came from, and the peak resident memory of reading and storing is noted beside
// what the raw append alone takes.
//
// usage: wizard_import_bench [ROWS]   (default 100000)

#include <malloc.h>
#include <unistd.h>

#include <QString>
#include <array>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/logger_records.h"
#include "bench/median_time.h"
#include "bench/xlsx_file_writer.h"
#include "convert/import/import_definition.h"
#include "convert/import/row_storing.h"
#include "convert/import/streamed_import.h"
#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "platform/ui/single_byte_text.h"

namespace {

using namespace vexa;
using tables::DayNumber;

constexpr int rounds = 5;
constexpr int codePage = 1252;  // the work area's language driver
constexpr double megabyte = 1024.0 * 1024.0;

// One contact as the exporting program holds it; text in UTF-8.
struct LogRow {
    std::string call;
    DayNumber day = 0;
    int hour = 0;
    int minute = 0;
    double frequency = 0;
    std::string band, mode, rstSent, rstReceived, name, qth, remarks, qsl;
};

std::string shortestText(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

template <std::size_t N>
const char* pick(std::mt19937& random, const char* const (&choices)[N]) {
    return choices[random() % N];
}

LogRow logRow(std::mt19937& random) {
    struct Band {
        int kilohertz;
        const char* name;
    };
    static const Band bands[] = {{1840, "160M"}, {3573, "80M"},  {3790, "80M"},  {7074, "40M"},
                                 {10136, "30M"}, {14074, "20M"}, {14250, "20M"}, {18100, "17M"},
                                 {21074, "15M"}, {24915, "12M"}, {28074, "10M"}, {50313, "6M"},
                                 {144174, "2M"}};
    static const char* const modes[] = {"SSB", "CW", "FT8", "FT8", "FT4", "RTTY", "PSK31", "FM"};
    static const char* const names[] = {
        "John",   "Mary",  "Jörg",   "José",    "Søren", "Zoë",  "François",  "Åsa",
        "Jürgen", "Bob",   "Mátyás", "Hiroshi", "Anna",  "Hans", "Ólafur",    "Renée",
        "Peter",  "Linda", "Ian",    "Ayşe",    "Bill",  "Ken",  "Małgorzata"};
    static const char* const places[] = {
        "München",     "Zürich", "Kraków",   "São Paulo",  "Tokyo", "Springfield, IL",
        "Reykjavík",   "Québec", "London",   "Denver, CO", "Malmö", "Århus",
        "Los Angeles", "Sydney", "Nürnberg", "Córdoba",    "Oslo",  ""};
    static const char* const remarks[] = {"",
                                          "",
                                          "",
                                          "TNX QSO",
                                          "TNX QSO, 73",
                                          "POTA K-1234",
                                          "QSL via bureau",
                                          "Nice signal \"5/9+\"",
                                          "SOTA DL/AM-001",
                                          "CQ WW contest, serial 1234",
                                          "Rig: IC-7300, 100 W",
                                          "Grüße aus Köln"};
    LogRow row;
    row.call = bench::callSign(random);
    row.day = static_cast<DayNumber>(42005 + random() % 3650);  // 2015 to 2024
    row.hour = static_cast<int>(random() % 24);
    row.minute = static_cast<int>(random() % 60);
    const Band& band = bands[random() % std::size(bands)];
    const int kilohertz = band.kilohertz + static_cast<int>(random() % 40);
    // Through its decimal text, so that the CSV text and the workbook's number agree.
    char text[16];
    std::snprintf(text, sizeof text, "%d.%03d", kilohertz / 1000, kilohertz % 1000);
    row.frequency = std::stod(text);
    row.band = band.name;
    row.mode = pick(random, modes);
    const bool digital = row.mode == "FT8" || row.mode == "FT4";
    const bool tones = row.mode == "CW" || row.mode == "RTTY" || row.mode == "PSK31";
    row.rstSent = digital ? "-" + std::to_string(random() % 20) : tones ? "599" : "59";
    row.rstReceived = digital ? "-" + std::to_string(random() % 20) : tones ? "579" : "57";
    row.name = pick(random, names);
    row.qth = pick(random, places);
    row.remarks = pick(random, remarks);
    row.qsl = random() % 3 == 0 ? "Y" : "N";
    return row;
}

const char* const columnNames[] = {"Call",     "Date",     "Time", "Freq", "Band",    "Mode",
                                   "RST Sent", "RST Rcvd", "Name", "QTH",  "Remarks", "QSL"};

// The work-area field of each column, in column order; Date is the only date field.
const char* const fieldNames[] = {"Callsign", "Date",   "Time", "Frequency", "Band",    "Mode",
                                  "His_RST",  "My_RST", "Name", "City",      "Remarks", "QSL_Sent"};
constexpr std::size_t dateColumn = 1;

std::string twoDigits(int value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

std::string csvValue(const std::string& value) {
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string slashDate(DayNumber day) {
    const tables::CalendarDate date = tables::calendarDateOf(day);
    return std::to_string(date.month) + '/' + std::to_string(date.day) + '/' +
           std::to_string(date.year);
}

std::uintmax_t writeCsv(const std::filesystem::path& file, const std::vector<LogRow>& rows) {
    std::ofstream out(file, std::ios::binary);
    std::string line;
    for (const char* name : columnNames) {
        line += line.empty() ? "" : ",";
        line += name;
    }
    out << line << "\r\n";
    for (const LogRow& r : rows) {
        out << r.call << ',' << slashDate(r.day) << ',' << twoDigits(r.hour) << ':'
            << twoDigits(r.minute) << ',' << shortestText(r.frequency) << ',' << r.band << ','
            << r.mode << ',' << r.rstSent << ',' << r.rstReceived << ',' << csvValue(r.name) << ','
            << csvValue(r.qth) << ',' << csvValue(r.remarks) << ',' << r.qsl << "\r\n";
    }
    out.close();
    return std::filesystem::file_size(file);
}

std::uintmax_t writeXlsx(const std::filesystem::path& file, const std::vector<LogRow>& rows) {
    bench::XlsxFileWriter workbook("Log");
    workbook.beginRow();
    for (const char* name : columnNames) {
        workbook.text(name);
    }
    for (const LogRow& r : rows) {
        workbook.beginRow();
        workbook.text(r.call);
        workbook.date(r.day);
        workbook.time((r.hour * 60 + r.minute) / 1440.0);
        workbook.number(r.frequency);
        workbook.text(r.band);
        workbook.text(r.mode);
        workbook.text(r.rstSent);
        workbook.text(r.rstReceived);
        workbook.text(r.name);
        workbook.text(r.qth);
        workbook.text(r.remarks);
        workbook.text(r.qsl);
    }
    return workbook.save(file);
}

// A row's values as the work area takes them: text in its code page, by column; the date column
// holds no text.
struct CursorRow {
    std::array<std::string, std::size(fieldNames)> texts;
    DayNumber day = 0;
};

std::string inCodePage(const std::string& utf8) {
    return ui::toCodePage(QString::fromStdString(utf8), codePage);
}

// A time cell comes with seconds, a time text as written.
std::vector<CursorRow> cursorRows(const std::vector<LogRow>& rows, bool timeWithSeconds) {
    std::vector<CursorRow> prepared;
    prepared.reserve(rows.size());
    for (const LogRow& r : rows) {
        const std::string time =
            twoDigits(r.hour) + ':' + twoDigits(r.minute) + (timeWithSeconds ? ":00" : "");
        prepared.push_back(
            {{r.call, "", time, shortestText(r.frequency), r.band, r.mode, r.rstSent, r.rstReceived,
              inCodePage(r.name), inCodePage(r.qth), inCodePage(r.remarks), r.qsl},
             r.day});
    }
    return prepared;
}

void appendRaw(const std::vector<CursorRow>& rows, tables::TableCursor& workArea) {
    for (const CursorRow& row : rows) {
        workArea.append();
        for (std::size_t column = 0; column < row.texts.size(); ++column) {
            if (column == dateColumn) {
                workArea.setDate(fieldNames[column], row.day);
            } else if (!row.texts[column].empty()) {
                workArea.setText(fieldNames[column], row.texts[column]);
            }
        }
        workArea.post();
    }
    workArea.flush();
}

// The first record that differs from the rows it came from, or an empty text.
std::string firstDifference(const std::filesystem::path& dbf, const std::vector<CursorRow>& rows) {
    tables::DbaseTable workArea(dbf, "", tables::Access::readOnly);
    std::size_t record = 0;
    for (workArea.first(); !workArea.eof(); workArea.next(), ++record) {
        if (record >= rows.size()) {
            return "more records than rows";
        }
        const CursorRow& row = rows[record];
        for (std::size_t column = 0; column < row.texts.size(); ++column) {
            const bool same = column == dateColumn
                                  ? workArea.date(fieldNames[column]) == row.day
                                  : workArea.text(fieldNames[column]) == row.texts[column];
            if (!same) {
                return "record " + std::to_string(record + 1) + ", field " + fieldNames[column] +
                       ": \"" + workArea.text(fieldNames[column]) + "\"";
            }
        }
    }
    return record == rows.size() ? "" : "only " + std::to_string(record) + " records";
}

// Resident memory from /proc/self/status ("VmRSS", "VmHWM"), in megabytes.
double statusMegabytes(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size(), key) == 0 && line.size() > key.size() &&
            line[key.size()] == ':') {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return 0;
}

// Merges the chunks that an earlier run freed and hands free memory back, off the clock, before
// every run: each then starts as the first in a process does, sorting out nothing an earlier one
// left and taking its memory fresh from the system.
void tidyHeap() {
    malloc_trim(0);
}

// Starts the peak over at the resident memory of now, after tidying the heap, so that what an
// earlier measurement left does not hide in it; false when the kernel does not allow the reset.
bool resetPeak() {
    tidyHeap();
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

struct SourceFile {
    const char* label;
    importing::SourceKind kind;
    std::filesystem::path file;
    std::uintmax_t bytes;
    bool timeWithSeconds;
};

importing::ImportDefinition definitionFor(const SourceFile& source) {
    importing::ImportDefinition definition;
    definition.kind = source.kind;
    definition.sourceFile = QString::fromStdString(source.file.string());
    for (std::size_t column = 0; column < std::size(columnNames); ++column) {
        definition.mapping.push_back(
            {QString::fromLatin1(fieldNames[column]), QString::fromLatin1(columnNames[column])});
    }
    return definition;
}

// An empty work area for each run, opened with the index the program uses, before the clock
// starts.
class WorkAreaSlot {
public:
    explicit WorkAreaSlot(std::filesystem::path folder) : folder_(std::move(folder)) {}

    void empty() {
        table_.reset();
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        table_ = std::make_unique<tables::DbaseTable>(tables::createWorkArea(folder_), "CALLSIGN",
                                                      tables::Access::readWrite);
    }
    tables::DbaseTable& table() { return *table_; }
    std::filesystem::path close() {
        table_.reset();
        return folder_ / "LogImp.DBF";
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<tables::DbaseTable> table_;
};

struct Measured {
    double readSeconds = 0;
    double storeSeconds = 0;
    double streamedSeconds = 0;
    double appendSeconds = 0;
    double residentBefore = 0;  // megabytes, before reading
    double peak = 0;            // megabytes, while reading and then storing
    double streamedPeak = 0;    // megabytes, while storing each row as it is read
    double appendAdds = 0;      // megabytes the raw append adds to what it starts from
    bool peakReset = false;
    bool streamedPeakReset = false;
};

// Whether the import completed and the work area holds the rows it was given; else the reason
// is printed.
bool storedAsGiven(const importing::ImportOutcome& outcome, const std::filesystem::path& dbf,
                   const std::vector<CursorRow>& rows) {
    if (outcome.end != importing::ImportOutcome::End::completed || outcome.skipped != 0) {
        std::printf("  %s\n", importing::closingMessage(outcome).toStdString().c_str());
        return false;
    }
    if (const std::string difference = firstDifference(dbf, rows); !difference.empty()) {
        std::printf("  the work area differs from the rows: %s\n", difference.c_str());
        return false;
    }
    return true;
}

// Nothing when the work area does not hold the rows it was given; the reason is printed.
std::optional<Measured> measure(const SourceFile& source, const std::vector<LogRow>& rows,
                                const std::filesystem::path& folder) {
    const std::vector<CursorRow> prepared = cursorRows(rows, source.timeWithSeconds);
    Measured measured;
    measured.peakReset = resetPeak();
    measured.residentBefore = statusMegabytes("VmRSS");

    const importing::ImportDefinition definition = definitionFor(source);
    importing::SourceTable table;
    measured.readSeconds = bench::medianSecondsAfter(
        [&] {
            table = {};
            tidyHeap();
        },
        [&] { table = importing::readDefinedTable(definition); }, rounds);
    if (table.rows.size() != rows.size()) {
        std::printf("  the table holds %zu rows, not %zu\n", table.rows.size(), rows.size());
        return std::nullopt;
    }

    WorkAreaSlot wizard(folder / "wizard");
    importing::ImportOutcome outcome;
    measured.storeSeconds = bench::medianSecondsAfter(
        [&] {
            wizard.empty();
            tidyHeap();
        },
        [&] {
            const importing::RowConverter converter(table.columns, definition.mapping,
                                                    tables::workAreaFields(), definition.formats,
                                                    codePage);
            outcome = importing::storeRows(table, converter, wizard.table());
        },
        rounds);
    measured.peak = statusMegabytes("VmHWM");
    table = {};
    if (!storedAsGiven(outcome, wizard.close(), prepared)) {
        return std::nullopt;
    }

    measured.streamedPeakReset = resetPeak();
    WorkAreaSlot streamed(folder / "streamed");
    measured.streamedSeconds = bench::medianSecondsAfter(
        [&] {
            streamed.empty();
            tidyHeap();
        },
        [&] {
            outcome = importing::importDefinedTable(
                definition, [&](const QStringList&) { return definition.mapping; },
                tables::workAreaFields(), codePage, streamed.table());
        },
        rounds);
    measured.streamedPeak = statusMegabytes("VmHWM");
    if (!storedAsGiven(outcome, streamed.close(), prepared)) {
        return std::nullopt;
    }

    resetPeak();
    const double appendStart = statusMegabytes("VmRSS");
    WorkAreaSlot raw(folder / "append");
    measured.appendSeconds = bench::medianSecondsAfter(
        [&] {
            raw.empty();
            tidyHeap();
        },
        [&] { appendRaw(prepared, raw.table()); }, rounds);
    raw.close();
    measured.appendAdds = statusMegabytes("VmHWM") - appendStart;
    return measured;
}

const char* peakNote(bool reset) {
    return reset ? "" : " (since start: the peak could not be reset)";
}

void report(const Measured& m, std::size_t rows) {
    const auto line = [rows](const char* what, double seconds) {
        std::printf("  %-36s %7.3f s %10.0f rows/s\n", what, seconds,
                    static_cast<double>(rows) / seconds);
    };
    const double total = m.readSeconds + m.storeSeconds;
    line("stored while read (importDefinedTable):", m.streamedSeconds);
    line("read whole (readDefinedTable):", m.readSeconds);
    line("then stored (storeRows):", m.storeSeconds);
    line("read, then stored:", total);
    line("raw append, same values:", m.appendSeconds);
    std::printf("  stored while read / raw append: %.2fx (goal <= 2x)\n",
                m.streamedSeconds / m.appendSeconds);
    std::printf("  read, then stored / raw append: %.2fx; stored alone / raw append: %.2fx\n",
                total / m.appendSeconds, m.storeSeconds / m.appendSeconds);
    std::printf(
        "  peak resident memory: %.0f MB stored while read%s, %.0f MB read then stored%s; %.0f MB "
        "resident before reading; the raw append alone adds %.0f MB\n",
        m.streamedPeak, peakNote(m.streamedPeakReset), m.peak, peakNote(m.peakReset),
        m.residentBefore, m.appendAdds);
}

// The processor's name as the kernel gives it.
std::string processorName() {
    std::ifstream cpu("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpu, line)) {
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown processor";
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::stoul(argv[1]) : 100000;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vexa-wizard-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    std::mt19937 random(20240601);
    std::vector<LogRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        rows.push_back(logRow(random));
    }
    std::printf("%zu rows of %zu columns; median of %d runs; %s, %u hardware threads\n", count,
                std::size(columnNames), rounds, processorName().c_str(),
                std::thread::hardware_concurrency());

    const SourceFile sources[] = {
        {"CSV (text, UTF-8)", importing::SourceKind::text, folder / "log.csv",
         writeCsv(folder / "log.csv", rows), false},
        {"Excel workbook (.xlsx)", importing::SourceKind::excel, folder / "log.xlsx",
         writeXlsx(folder / "log.xlsx", rows), true},
    };
    bool stored = true;
    for (const SourceFile& source : sources) {
        std::printf("%s: %.1f MB\n", source.label, static_cast<double>(source.bytes) / megabyte);
        const std::optional<Measured> measured = measure(source, rows, folder);
        if (measured) {
            report(*measured, rows.size());
        }
        stored = stored && measured.has_value();
    }
    std::filesystem::remove_all(folder);
    return stored ? 0 : 1;
}
