// Exact-match lookups and inserts in the logger's Paradox tables:
// - a contact log of N contacts (realistic call signs, dates, bands): 100,000 lookups through the
//   duplicate key, then inserts of new contacts; the same at 2N, and the ratio of the insert times
//   (the cost of an insert must not grow with the table);
// - 100,000 lookups by Call in licence-holder tables of 10,000 and of M rows, and the ratio of
//   their rates.
//
// usage: paradox_keyed_bench [N [M]]   (defaults 100000 and 1000000)

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/logger_records.h"
#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/table_error.h"

namespace {

using namespace vexa::tables;
using vexa::bench::Contact;
using vexa::bench::contact;
using vexa::bench::fillLicenceHolders;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void setKey(ParadoxTable& table, const Contact& c) {
    table.setText("Callsign", c.call);
    table.setText("Mobile", c.mobile);
    table.setText("State", c.state);
    table.setDate("Date", c.date);
    table.setText("Time", c.time);
    table.setText("Frequency", c.frequency);
    table.setText("Band", c.band);
}

bool post(ParadoxTable& table, const Contact& c) {
    table.append();
    setKey(table, c);
    table.setText("Mode", "FT8");
    table.setText("Name", "Operator");
    try {
        table.post();
        return true;
    } catch (const TableError&) {
        table.cancel();  // the same contact twice
        return false;
    }
}

struct ContactRun {
    double lookupsPerSecond;
    double insertSeconds;
    std::size_t inserts;
};

ContactRun contactLog(const std::filesystem::path& folder, std::size_t size) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = createContactLog(folder);
    std::mt19937 random(static_cast<unsigned>(size));
    std::vector<Contact> stored;
    {
        ParadoxTable table(path, Access::readWrite);
        const auto start = Clock::now();
        while (stored.size() < size) {
            const Contact c = contact(random);
            if (post(table, c)) {
                stored.push_back(c);
            }
        }
        std::printf("  filled %zu contacts in %.1f s\n", size, secondsSince(start));
    }
    ParadoxTable table(path, Access::readWrite);
    const std::size_t lookups = 100000;
    std::size_t found = 0;
    auto start = Clock::now();
    for (std::size_t i = 0; i < lookups; ++i) {
        const Contact c = i % 2 == 0 ? stored[random() % stored.size()] : contact(random);
        table.startKey();
        setKey(table, c);
        found += table.gotoKey() ? 1 : 0;
    }
    const double lookupSeconds = secondsSince(start);
    const std::size_t inserts = 20000;
    std::size_t added = 0;
    start = Clock::now();
    while (added < inserts) {
        added += post(table, contact(random)) ? 1 : 0;
    }
    const ContactRun run{lookups / lookupSeconds, secondsSince(start), inserts};
    std::printf("  %zu lookups (%zu found): %.0f/s; %zu inserts: %.0f/s\n", lookups, found,
                run.lookupsPerSecond, inserts, inserts / run.insertSeconds);
    return run;
}

struct LicenceRun {
    double lookupsPerSecond;
    std::filesystem::path table;
};

LicenceRun licenceLookups(const std::filesystem::path& folder, std::size_t rows) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = createLicenceHolderTable(folder);
    std::mt19937 random(static_cast<unsigned>(rows));
    const auto fillStart = Clock::now();
    const std::vector<std::string> calls = fillLicenceHolders(path, rows, random);
    std::printf("  filled %zu licence holders in %.1f s\n", rows, secondsSince(fillStart));
    // Drawn beforehand: picking from a million calls is itself a trip to memory, which the
    // table's figure must not include.
    std::vector<std::string> sought;
    for (std::size_t i = 0; i < 100000; ++i) {
        sought.push_back(calls[random() % calls.size()]);
    }
    ParadoxTable table(path, Access::readOnly);
    std::size_t found = 0;
    std::size_t withState = 0;
    const auto start = Clock::now();
    for (const std::string& call : sought) {
        table.startKey();
        table.setText("Call", call);
        if (table.gotoKey()) {
            ++found;
            withState += table.text("State").empty() ? 0 : 1;
        }
    }
    const double rate = static_cast<double>(sought.size()) / secondsSince(start);
    std::printf("  %zu lookups by Call in %zu rows (%zu found, %zu with a state): %.0f/s\n",
                sought.size(), rows, found, withState, rate);
    return {rate, path};
}

// What one read of a byte at a random place in the file costs once the file is in memory: each
// read's place depends on the byte before, as a lookup's record depends on its index search. A
// lookup in a table far larger than the processor's caches makes at least one such read.
double randomReadNanoseconds(const std::filesystem::path& path) {
    const int descriptor = open(path.c_str(), O_RDONLY);
    if (descriptor < 0) {
        throw std::runtime_error("cannot open " + path.string());
    }
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
    void* mapping = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, descriptor, 0);
    close(descriptor);
    if (mapping == MAP_FAILED) {
        throw std::runtime_error("cannot map " + path.string());
    }
    const auto* bytes = static_cast<const std::uint8_t*>(mapping);
    std::mt19937_64 random(1);
    const std::size_t reads = 1000000;
    std::size_t place = 0;
    std::uint64_t sum = 0;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < reads; ++i) {
        place = (random() + bytes[place]) % size;
        sum += bytes[place];
    }
    const double nanoseconds = secondsSince(start) / reads * 1e9;
    munmap(mapping, size);
    const volatile std::uint64_t keep = sum;  // so that the reads are made at all
    static_cast<void>(keep);
    return nanoseconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t contacts = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::size_t licences = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "vexa-paradox-bench";
    std::filesystem::remove_all(folder);
    try {
        std::printf("contact log of %zu:\n", contacts);
        const ContactRun small = contactLog(folder / "small", contacts);
        std::printf("contact log of %zu:\n", 2 * contacts);
        const ContactRun large = contactLog(folder / "large", 2 * contacts);
        std::printf("insert time %zu/%zu contacts: %.2f (must be at most 2.3)\n", 2 * contacts,
                    contacts, large.insertSeconds / small.insertSeconds);
        std::printf("licence holders:\n");
        const LicenceRun few = licenceLookups(folder / "few", 10000);
        const LicenceRun many = licenceLookups(folder / "many", licences);
        std::printf("lookup rate %zu/10000 rows: %.2f (must be at least 0.5)\n", licences,
                    many.lookupsPerSecond / few.lookupsPerSecond);
        // What the machine's memory adds to a lookup among the many rows, at the least.
        const double read = randomReadNanoseconds(many.table);
        std::printf(
            "one random read in the %zu-row table's file: %.0f ns; a whole lookup in "
            "10000 rows: %.0f ns\n",
            licences, read, 1e9 / few.lookupsPerSecond);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "paradox_keyed_bench: %s\n", error.what());
        std::filesystem::remove_all(folder);
        return 1;
    }
    std::filesystem::remove_all(folder);
    return 0;
}
