#include "bench/table_set.h"

#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vexa::bench {
namespace {

const char* const firstNames[] = {"JOHN", "MARY",  "PETER", "ANNA", "CARLOS", "YUKI",  "HANS",
                                  "OLGA", "AHMED", "LINDA", "RAJ",  "SVEN",   "MARIA", "TOM"};
const char* const modes[] = {"SSB", "CW", "FT8", "FT4", "RTTY", "AM", "FM", "PSK31"};
const char* const bands[] = {"160M", "80M", "40M", "30M", "20M", "17M", "15M", "12M", "10M"};
const char* const comments[] = {"TNX FER QSO", "NICE SIGS", "QSL VIA BUREAU", "LOTW OK",
                                "POTA K-1234", "CONTEST",   "NET CHECK-IN",   ""};

std::string field(std::string text, std::size_t width) {
    text.resize(width, '\0');
    return text;
}

std::string record(std::mt19937& random, std::size_t width) {
    std::string call =
        std::string(1, "KWNA"[random() % 4]) + static_cast<char>('A' + random() % 26) +
        std::to_string(random() % 10) + static_cast<char>('A' + random() % 26) +
        static_cast<char>('A' + random() % 26) + static_cast<char>('A' + random() % 26);
    std::string row = field(call, 12);
    row += field(firstNames[random() % 14], 16);
    row += field(std::to_string(2000 + random() % 25) + "-" + std::to_string(1 + random() % 12) +
                     "-" + std::to_string(1 + random() % 28),
                 12);
    row +=
        field(std::to_string(1800 + random() % 28000) + "." + std::to_string(random() % 1000), 12);
    row += field(bands[random() % 9], 6);
    row += field(modes[random() % 8], 6);
    row += field(std::to_string(59 - random() % 5), 4);
    row += field(comments[random() % 8], 32);
    return field(row, width);
}

void writeTable(const std::filesystem::path& path, std::uint64_t bytes, std::uint32_t seed,
                std::size_t recordWidth) {
    std::mt19937 random(seed);
    std::ofstream out(path, std::ios::binary);
    std::string block;
    for (std::uint64_t written = 0; written < bytes;) {
        block.clear();
        while (block.size() < 1 << 20) {
            block += record(random, recordWidth);
        }
        const auto size =
            static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), bytes - written));
        out.write(block.data(), size);
        written += static_cast<std::uint64_t>(size);
    }
}

}  // namespace

void writeTableSet(const std::filesystem::path& folder, std::uint64_t megabytes) {
    struct Table {
        const char* name;
        double share;
        std::size_t recordWidth;
    };
    static const std::vector<Table> tables = {
        {"Contacts.DB", 0.42, 256},     {"Contacts.PX", 0.04, 64},  {"Contacts.MB", 0.08, 512},
        {"LogImp.DBF", 0.12, 256},      {"LogImp.MDX", 0.02, 64},   {"County.DB", 0.06, 128},
        {"Members.DB", 0.05, 192},      {"CodeTable.DB", 0.01, 64}, {"MyQTH.DB", 0.005, 128},
        {"NetSched.DB", 0.01, 128},     {"Option.DB", 0.005, 64},   {"QSLMsg.DB", 0.02, 256},
        {"rbField.DB", 0.01, 128},      {"rbFolder.DB", 0.005, 64}, {"rbItem.DB", 0.04, 512},
        {"rbJoin.DB", 0.005, 64},       {"rbTable.DB", 0.01, 128},  {"States.DB", 0.07, 128},
        {"StationConfig.DB", 0.03, 256}};
    std::uint32_t seed = 1;
    for (const Table& table : tables) {
        writeTable(folder / table.name,
                   static_cast<std::uint64_t>(table.share * static_cast<double>(megabytes << 20)),
                   seed++, table.recordWidth);
    }
}

}  // namespace vexa::bench
