#include "platform/archive/dos_time.h"

namespace vexa::archive {

DosDateTime toDosDateTime(std::time_t time) {
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr || local.tm_year < 80) {
        return DosDateTime{0, static_cast<std::uint16_t>((1 << 5) | 1)};
    }
    if (local.tm_year > 207) {
        return DosDateTime{static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29),
                           static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31)};
    }
    DosDateTime result;
    result.time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                             (local.tm_sec / 2));
    result.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) |
                                             ((local.tm_mon + 1) << 5) | local.tm_mday);
    return result;
}

}  // namespace vexa::archive
