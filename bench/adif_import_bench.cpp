// The ADIF import against a generated 200,000-record file: scan speed beside the npm package
// adif-parser-ts on the same file, processing into a work area with seven tags beside the table
// engine's own append of the same values, and the peak memory of load, scan and processing.
//
// usage: adif_import_bench [RECORDS]   (default 200000)
// adif-parser-ts: npm ci --prefix bench (package.json beside this file)

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bench/adif_file_generator.h"
#include "bench/median_time.h"
#include "convert/adif/adif_import.h"
#include "convert/adif/adif_scan.h"
#include "convert/adif/adif_text.h"
#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"

namespace {

using namespace vexa;
using Clock = std::chrono::steady_clock;

constexpr double megabyte = 1024.0 * 1024.0;

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The median seconds adif-parser-ts takes for the file, or a negative value when it cannot run.
double adifParserTsSeconds(const std::filesystem::path& file) {
    const std::string command = "node '" + std::string(VEXA_SOURCE_DIR) +
                                "/bench/adif_parser_ts.cjs' '" + file.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return -1;
    }
    double seconds = -1;
    long records = 0;
    const int got = std::fscanf(pipe, "%lf %ld", &seconds, &records);
    return ::pclose(pipe) == 0 && got == 2 ? seconds : -1;
}

struct Contact {
    std::string callsign, time, band, mode, rst, name;
    tables::DayNumber date;
};

std::vector<Contact> contactsOf(const std::filesystem::path& dbf) {
    tables::DbaseTable table(dbf, "", tables::Access::readOnly);
    std::vector<Contact> contacts;
    for (table.first(); !table.eof(); table.next()) {
        contacts.push_back({table.text("Callsign"), table.text("Time"), table.text("Band"),
                            table.text("Mode"), table.text("His_RST"), table.text("Name"),
                            table.date("Date")});
    }
    return contacts;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t records = argc > 1 ? std::stoul(argv[1]) : 200000;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vexa-adif-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "process");
    std::filesystem::create_directories(folder / "append");
    std::filesystem::copy_file(std::string(VEXA_SOURCE_DIR) + "/convert/MyFields.txt",
                               folder / "MyFields.txt");
    const std::filesystem::path file = folder / "generated.adi";
    const double fileMegabytes =
        static_cast<double>(bench::writeAdifFile(file, records)) / megabyte;
    std::printf("file: %zu records, %.1f MB\n", records, fileMegabytes);

    adif::AdifImport import;
    const auto loadStart = Clock::now();
    import.load(file, folder / "MyFields.txt");
    const double loadSeconds = std::chrono::duration<double>(Clock::now() - loadStart).count();
    const double scanSeconds =
        bench::medianSeconds([&] { adif::scanRecords(import.loadedText()); }, 3);
    const double scanRate = fileMegabytes / scanSeconds;
    std::printf("load (read, cut, scan): %.3f s, %zu records counted\n", loadSeconds,
                import.recordCount());
    std::printf("peak memory after load and scan: %.1f MB; goal file + 64 MB = %.1f MB\n",
                peakMegabytes(), fileMegabytes + 64);
    std::printf("scan: %.3f s, %.0f MB/s (goal >= 500)\n", scanSeconds, scanRate);

    const double parserSeconds = adifParserTsSeconds(file);
    if (parserSeconds > 0) {
        std::printf("adif-parser-ts: %.3f s, %.1f MB/s; scan is %.1fx faster (goal >= 10x)\n",
                    parserSeconds, fileMegabytes / parserSeconds, parserSeconds / scanSeconds);
    } else {
        std::printf("adif-parser-ts: not run (npm ci --prefix bench installs it)\n");
    }

    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"<CALL:", "Callsign"}, {"<QSO_DATE:", "Date"}, {"<TIME_ON:", "Time"},
        {"<BAND:", "Band"},     {"<MODE:", "Mode"},     {"<RST_SENT:", "HIS_RST"},
        {"<NAME:", "Name"}};
    for (const auto& [key, name] : pairs) {
        const auto& keys = import.fieldsFound();
        const auto& names = import.workAreaFields();
        import.drop(
            static_cast<std::size_t>(std::find(names.begin(), names.end(), name) - names.begin()),
            static_cast<std::size_t>(std::find(keys.begin(), keys.end(), key) - keys.begin()));
    }
    const std::filesystem::path processed = tables::createWorkArea(folder / "process");
    double processSeconds = 0;
    {
        tables::DbaseTable workArea(processed, "CALLSIGN", tables::Access::readWrite);
        const auto start = Clock::now();
        const adif::ProcessResult result = import.process(workArea);
        processSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("processing, seven tags: %zu records in %.3f s, %.0f records/s\n",
                    result.recordsWritten, processSeconds,
                    static_cast<double>(result.recordsWritten) / processSeconds);
    }
    const double peak = peakMegabytes();
    std::printf("peak memory after processing: %.1f MB; goal file + 64 MB = %.1f MB\n", peak,
                fileMegabytes + 64);

    const std::vector<Contact> contacts = contactsOf(processed);
    const std::filesystem::path appended = tables::createWorkArea(folder / "append");
    double appendSeconds = 0;
    {
        tables::DbaseTable workArea(appended, "CALLSIGN", tables::Access::readWrite);
        const auto start = Clock::now();
        for (const Contact& c : contacts) {
            workArea.append();
            workArea.setText("Callsign", c.callsign);
            workArea.setDate("Date", c.date);
            workArea.setText("Time", c.time);
            workArea.setText("Band", c.band);
            workArea.setText("Mode", c.mode);
            workArea.setText("His_RST", c.rst);
            workArea.setText("Name", c.name);
            workArea.post();
        }
        workArea.flush();
        appendSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    std::printf("raw append of the same values: %.3f s; processing takes %.2fx (goal <= 2x)\n",
                appendSeconds, processSeconds / appendSeconds);
    std::filesystem::remove_all(folder);
    return 0;
}
