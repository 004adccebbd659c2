#include "platform/tables/mdx_key.h"

#include <cmath>
#include <cstring>
#include <string>

#include "platform/tables/dbf_values.h"
#include "platform/tables/little_endian.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

constexpr std::uint8_t exponentBias = 0x34;
constexpr std::uint8_t negativeSign = 0x80;
constexpr std::size_t maxNumericDigits = 20;

// The decimal digits of a number text without leading and trailing zeros, and the position of
// its decimal point relative to the first of them.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal decimalOf(std::string_view text) {
    Decimal d;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        d.negative = text[i] == '-';
        ++i;
    }
    std::string all;
    int integerDigits = -1;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            all += text[i];
        } else if (text[i] == '.' && integerDigits < 0) {
            integerDigits = static_cast<int>(all.size());
        }
    }
    if (integerDigits < 0) {
        integerDigits = static_cast<int>(all.size());
    }
    std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        return Decimal{};
    }
    std::size_t last = all.find_last_not_of('0');
    d.digits = all.substr(first, last - first + 1).substr(0, maxNumericDigits);
    d.exponent = integerDigits - static_cast<int>(first);
    return d;
}

void numericKey(std::uint8_t* key, std::string_view text) {
    const Decimal d = decimalOf(text);
    key[0] = static_cast<std::uint8_t>(exponentBias + d.exponent);
    // The engine counts the stored digits in whole bytes of two.
    const std::size_t bytes = (d.digits.size() + 1) / 2;
    if (d.negative && !d.digits.empty()) {
        key[1] = static_cast<std::uint8_t>(negativeSign | (((32 - bytes) & 0x1F) << 2) | 1);
    } else {
        key[1] = static_cast<std::uint8_t>(((2 * bytes) << 2) | 1);
    }
    for (std::size_t i = 0; i < d.digits.size(); ++i) {
        const std::uint8_t digit = static_cast<std::uint8_t>(d.digits[i] - '0');
        key[2 + i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? digit << 4 : digit);
    }
}

}  // namespace

void writeKey(std::uint8_t* key, KeyType type, std::size_t keyLength, std::string_view file,
              std::uint32_t record, const DbfField& field, const std::uint8_t* recordBytes) {
    std::memset(key, 0, keyLength);
    const FieldPlace at{file, record, field};
    switch (type) {
        case KeyType::character: {
            const std::uint8_t* raw = recordBytes + 1 + field.offset;
            const std::size_t n = std::min<std::size_t>(keyLength, field.length);
            std::memcpy(key, raw, n);
            std::memset(key + n, ' ', keyLength - n);
            break;
        }
        case KeyType::date: {
            const auto date = fieldDate(at, recordBytes);
            // A blank date takes the lowest key, so blank dates come first.
            writeF64(key, date ? static_cast<double>(julianDayOf(dayNumberOf(*date))) : 0.0);
            break;
        }
        case KeyType::numeric:
            numericKey(key, fieldText(at, recordBytes));
            break;
    }
}

std::vector<std::uint8_t> makeKey(KeyType type, std::size_t keyLength, std::string_view file,
                                  std::uint32_t record, const DbfField& field,
                                  const std::uint8_t* recordBytes) {
    std::vector<std::uint8_t> key(keyLength);
    writeKey(key.data(), type, keyLength, file, record, field, recordBytes);
    return key;
}

long double numericKeyValue(const std::uint8_t* key) {
    long double value = 0;
    int digitsSeen = 0;
    for (std::size_t i = 0; i < maxNumericDigits; ++i) {
        const int digit = i % 2 == 0 ? key[2 + i / 2] >> 4 : key[2 + i / 2] & 0x0F;
        value = value * 10 + digit;
        ++digitsSeen;
    }
    const int exponent = static_cast<int>(key[0]) - exponentBias;
    value *= std::pow(10.0L, exponent - digitsSeen);
    return (key[1] & negativeSign) ? -value : value;
}

int compareValueKeys(KeyType type, const std::uint8_t* a, const std::uint8_t* b) {
    if (type == KeyType::date) {
        const double x = readF64(a);
        const double y = readF64(b);
        return (x > y) - (x < y);
    }
    const long double x = numericKeyValue(a);
    const long double y = numericKeyValue(b);
    return (x > y) - (x < y);
}

}  // namespace vexa::tables
