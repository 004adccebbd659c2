#include "platform/tables/language_driver.h"

namespace vexa::tables {
namespace {

struct Driver {
    std::uint8_t id;
    std::string_view name;
    int codePage;
};

constexpr Driver drivers[] = {
    {0x01, "DB437US0", 437},  {0x02, "DB850US0", 850},  {0x03, "DBWINUS0", 1252},
    {0x1B, "DB437US0", 437},  {0x37, "DB850US0", 850},  {0x57, "DBWINUS0", 1252},
    {0x58, "DBWINWE0", 1252}, {0x59, "DBWINES0", 1252}, {0x64, "DB852CZ0", 852},
    {0x65, "DB866RU0", 866},  {0xC8, "DBWINEE0", 1250}, {0xC9, "DBWINRU0", 1251},
};

}  // namespace

int codePageOfDriver(std::uint8_t driverId) {
    for (const Driver& d : drivers) {
        if (d.id == driverId) {
            return d.codePage;
        }
    }
    return 0;
}

std::string_view driverName(std::uint8_t driverId) {
    for (const Driver& d : drivers) {
        if (d.id == driverId) {
            return d.name;
        }
    }
    return {};
}

bool sortsByBytes(std::uint8_t driverId) {
    return driverId == dbWinUs0;
}

}  // namespace vexa::tables
