#include "bench/adif_file_generator.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

namespace vexa::bench {
namespace {

void field(std::string& out, const char* name, const std::string& value) {
    out += '<';
    out += name;
    out += ':';
    out += std::to_string(value.size());
    out += '>';
    out += value;
}

std::string twoDigits(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02u", value % 100);
    return text;
}

}  // namespace

std::size_t writeAdifFile(const std::filesystem::path& path, std::size_t records) {
    static const char* const prefixes[] = {"W", "K", "N", "AA", "KB", "VE", "DL", "G", "JA", "EA"};
    static const char* const bands[] = {"160m", "80m", "40m", "20m", "15m", "10m", "6m", "2m"};
    static const char* const freqs[] = {"1.840",  "3.573",  "7.074",  "14.074",
                                        "21.074", "28.074", "50.313", "144.174"};
    static const char* const modes[] = {"SSB", "CW", "FT8", "RTTY", "FM"};
    static const char* const names[] = {"John", "Maria", "Joerg", "Akira", "Pierre", "Susan"};
    static const char* const cities[] = {"Hartford", "Boston", "Austin", "Munich", "Osaka"};
    static const char* const states[] = {"CT", "MA", "TX", "CA", "OH", "ME", "FL", "WA"};
    static const char* const counties[] = {"Hartford", "Suffolk", "Travis", "Cuyahoga", "York"};
    static const char* const countries[] = {"United States", "Canada", "Germany", "Japan",
                                            "France"};
    const auto pick = [](std::mt19937& random, const auto& values) {
        return std::string(values[random() % std::size(values)]);
    };
    std::mt19937 random(20240501);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string out =
        "Generated log for the import benchmark\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:10>VexaBench "
        "<PROGRAMVERSION:3>1.0 <CREATED_TIMESTAMP:15>20240501 120000 <EOH>\r\n";
    std::size_t size = 0;
    for (std::size_t i = 0; i < records; ++i) {
        const char letters[] = {static_cast<char>('A' + random() % 26),
                                static_cast<char>('A' + random() % 26),
                                static_cast<char>('A' + random() % 26), '\0'};
        const std::string date = "20" + twoDigits(10 + random() % 14) +
                                 twoDigits(1 + random() % 12) + twoDigits(1 + random() % 28);
        const std::string time =
            twoDigits(random() % 24) + twoDigits(random() % 60) + twoDigits(random() % 60);
        const unsigned band = random() % std::size(bands);
        field(out, "CALL", pick(random, prefixes) + std::to_string(random() % 10) + letters);
        field(out, "QSO_DATE", date);
        field(out, "TIME_ON", time);
        field(out, "TIME_OFF", time);
        field(out, "BAND", bands[band]);
        field(out, "FREQ", freqs[band]);
        field(out, "MODE", pick(random, modes));
        field(out, "RST_SENT", std::to_string(50 + random() % 10));
        field(out, "RST_RCVD", std::to_string(50 + random() % 10));
        field(out, "NAME", pick(random, names));
        field(out, "QTH", pick(random, cities));
        field(out, "STATE", pick(random, states));
        field(out, "CNTY", pick(random, counties));
        field(out, "COUNTRY", pick(random, countries));
        field(out, "GRIDSQUARE", std::string("FN") + std::to_string(10 + random() % 90));
        field(out, "DXCC", std::to_string(1 + random() % 400));
        field(out, "QSL_SENT", random() % 2 == 0 ? "Y" : "N");
        field(out, "QSL_RCVD", random() % 3 == 0 ? "Y" : "N");
        field(out, "QSLRDATE", date);
        field(out, "COMMENT", "Thanks #" + std::to_string(i));
        out += "<EOR>\r\n";
        if (out.size() > (1 << 20)) {
            file.write(out.data(), static_cast<std::streamsize>(out.size()));
            size += out.size();
            out.clear();
        }
    }
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    size += out.size();
    return size;
}

}  // namespace vexa::bench
