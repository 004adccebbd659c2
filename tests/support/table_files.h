#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace vexa::test {

// Bytes shaped like a table file: fixed-width records of call signs, dates, bands and modes with
// padding, so that deflate has the kind of work it meets in the logger's folder.
inline std::string tableLikeBytes(std::size_t size, std::uint32_t seed) {
    static const char* const modes[] = {"SSB ", "CW  ", "FT8 ", "RTTY", "AM  ", "FM  "};
    static const char* const bands[] = {"160M", "80M ", "40M ", "20M ", "15M ", "10M ", "2M  "};
    std::mt19937 random(seed);
    std::string bytes;
    bytes.reserve(size + 64);
    while (bytes.size() < size) {
        std::string record = "K";
        record += static_cast<char>('A' + random() % 26);
        record += std::to_string(random() % 10);
        record += static_cast<char>('A' + random() % 26);
        record += static_cast<char>('A' + random() % 26);
        record.resize(12, ' ');
        record += "20" + std::to_string(10 + random() % 15) + "0" +
                  std::to_string(1 + random() % 9) + std::to_string(10 + random() % 18);
        record += bands[random() % 7];
        record += modes[random() % 6];
        record += std::to_string(59 - random() % 3);
        record.resize(48, '\0');
        bytes += record;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace vexa::test
