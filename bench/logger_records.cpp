#include "bench/logger_records.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "platform/tables/paradox_table.h"

namespace vexa::bench {
namespace {

char letter(std::mt19937& random) {
    return static_cast<char>('A' + random() % 26);
}

}  // namespace

std::string callSign(std::mt19937& random) {
    static const char* const prefixes[] = {"W", "K", "N", "AA", "KB", "WA", "VE", "DL", "G", "JA"};
    std::string call = prefixes[random() % 10];
    call += static_cast<char>('0' + random() % 10);
    for (std::uint32_t i = 0, n = 2 + random() % 2; i < n; ++i) {
        call += letter(random);
    }
    return call;
}

std::string usCallSign(std::mt19937& random) {
    static const char firsts[] = {'K', 'N', 'W', 'A'};
    std::string call(1, firsts[random() % 4]);
    // A alone is no US prefix; it is followed by A to L.
    if (call[0] == 'A') {
        call += static_cast<char>('A' + random() % 12);
    } else if (random() % 2 == 0) {
        call += letter(random);
    }
    call += static_cast<char>('0' + random() % 10);
    for (std::uint32_t i = 0, n = 1 + random() % 3; i < n; ++i) {
        call += letter(random);
    }
    return call;
}

Contact contact(std::mt19937& random) {
    static const char* const bands[] = {"160M", "80M", "40M", "20M", "15M", "10M", "2M"};
    static const char* const frequencies[] = {"1.840",  "3.573",  "7.074",  "14.074",
                                              "21.074", "28.074", "144.174"};
    const std::uint32_t band = random() % 7;
    char time[5];
    std::snprintf(time, sizeof time, "%02u%02u", static_cast<unsigned>(random() % 24),
                  static_cast<unsigned>(random() % 60));
    return {callSign(random),
            random() % 10 == 0 ? "/M" : "",
            random() % 3 == 0 ? "CT" : "",
            time,
            frequencies[band],
            bands[band],
            static_cast<int>(36000 + random() % 10000)};
}

std::vector<std::string> fillLicenceHolders(const std::filesystem::path& table, std::size_t rows,
                                            std::mt19937& random) {
    static const char* const states[] = {"CT", "NY", "CA", "TX", "FL", "OH", "WA", "MA",
                                         "PA", "IL", "MI", "GA", "AZ", "CO", "VA", ""};
    static const char* const names[] = {"JOHN SMITH",  "MARY JONES",   "ROBERT BROWN",
                                        "LINDA DAVIS", "JAMES MILLER", "PATRICIA WILSON",
                                        "DAVID MOORE", "SUSAN TAYLOR"};
    std::unordered_set<std::string> distinct;
    distinct.reserve(rows);
    while (distinct.size() < rows) {
        distinct.insert(usCallSign(random));
    }
    std::vector<std::string> calls(distinct.begin(), distinct.end());
    std::sort(calls.begin(), calls.end());
    tables::ParadoxTable holders(table, tables::Access::readWrite);
    for (const std::string& call : calls) {
        holders.append();
        holders.setText("Call", call);
        holders.setText("FullName", names[random() % 8]);
        holders.setText("Address", std::to_string(1 + random() % 9999) + " MAIN ST");
        holders.setText("City", "SPRINGFIELD");
        holders.setText("State", states[random() % 16]);
        holders.setText("Zip", std::to_string(10000 + random() % 89999));
        holders.post();
    }
    return calls;
}

}  // namespace vexa::bench
