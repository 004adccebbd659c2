#include "platform/tables/dbf_values.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

std::string_view rawBytes(const FieldPlace& at, const std::uint8_t* record) {
    return {reinterpret_cast<const char*>(record) + 1 + at.field.offset, at.field.length};
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.remove_suffix(1);
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    return text;
}

[[noreturn]] void failAt(const FieldPlace& at, std::string_view problem) {
    fail(at.file, problem, at.record, at.field.name);
}

void requireWritable(const FieldPlace& at) {
    if (!isWritableType(at.field.type)) {
        failAt(at, std::string("fields of type ") + at.field.type + " cannot be written");
    }
}

bool isNumberText(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        ++i;
    }
    bool digits = false;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            digits = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

}  // namespace

bool isWritableType(char type) {
    return std::string_view("CDLNF").find(type) != std::string_view::npos;
}

bool fieldIsBlank(const FieldPlace& at, const std::uint8_t* record) {
    const std::string_view raw = rawBytes(at, record);
    if (at.field.type == 'L') {
        return raw[0] == ' ' || raw[0] == '?' || raw[0] == '\0';
    }
    return trimmed(raw).empty();
}

std::string fieldText(const FieldPlace& at, const std::uint8_t* record) {
    const std::string_view raw = rawBytes(at, record);
    switch (at.field.type) {
        case 'C': {
            std::string_view text = raw;
            while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
                text.remove_suffix(1);
            }
            return std::string(text);
        }
        case 'L':
            if (fieldIsBlank(at, record)) {
                return {};
            }
            return fieldBoolean(at, record) ? "True" : "False";
        case 'D': {
            const auto date = fieldDate(at, record);
            return date ? isoDateText(*date) : std::string();
        }
        default:
            return std::string(trimmed(raw));
    }
}

bool fieldBoolean(const FieldPlace& at, const std::uint8_t* record) {
    if (at.field.type != 'L') {
        failAt(at, "is not a boolean field");
    }
    const char c = rawBytes(at, record)[0];
    switch (c) {
        case 'T':
        case 't':
        case 'Y':
        case 'y':
            return true;
        case 'F':
        case 'f':
        case 'N':
        case 'n':
        case ' ':
        case '?':
        case '\0':
            return false;
        default:
            failAt(at, "holds an invalid boolean value");
    }
}

std::optional<CalendarDate> fieldDate(const FieldPlace& at, const std::uint8_t* record) {
    if (at.field.type != 'D') {
        failAt(at, "is not a date field");
    }
    if (fieldIsBlank(at, record)) {
        return std::nullopt;
    }
    const auto date = parseCompactDate(rawBytes(at, record));
    if (!date) {
        failAt(at, "holds an invalid date \"" + std::string(rawBytes(at, record)) + "\"");
    }
    return date;
}

void storeText(const FieldPlace& at, std::uint8_t* record, std::string_view value) {
    requireWritable(at);
    std::uint8_t* place = record + 1 + at.field.offset;
    const std::size_t width = at.field.length;
    switch (at.field.type) {
        case 'C': {
            const std::size_t n = std::min(width, value.size());
            std::memcpy(place, value.data(), n);
            std::memset(place + n, ' ', width - n);
            return;
        }
        case 'L': {
            const std::string_view v = trimmed(value);
            if (v.empty()) {
                storeBlank(at, record);
                return;
            }
            const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0])));
            if ((c == 'T' || c == 'Y') &&
                (v.size() == 1 || sameFieldName(v, "true") || sameFieldName(v, "yes"))) {
                storeBoolean(at, record, true);
            } else if ((c == 'F' || c == 'N') &&
                       (v.size() == 1 || sameFieldName(v, "false") || sameFieldName(v, "no"))) {
                storeBoolean(at, record, false);
            } else {
                failAt(at, "\"" + std::string(value) + "\" is not a boolean value");
            }
            return;
        }
        case 'D': {
            const std::string_view v = trimmed(value);
            if (v.empty()) {
                storeBlank(at, record);
                return;
            }
            const auto date = parseIsoDate(v);
            if (!date) {
                failAt(at, "\"" + std::string(value) + "\" is not a date (YYYY-MM-DD)");
            }
            storeDate(at, record, *date);
            return;
        }
        default: {
            const std::string_view v = trimmed(value);
            if (v.empty()) {
                storeBlank(at, record);
                return;
            }
            if (!isNumberText(v)) {
                failAt(at, "\"" + std::string(value) + "\" is not a number");
            }
            if (v.size() > width) {
                failAt(at, "the number \"" + std::string(v) + "\" is wider than the field");
            }
            std::memset(place, ' ', width - v.size());
            std::memcpy(place + width - v.size(), v.data(), v.size());
            return;
        }
    }
}

void storeBoolean(const FieldPlace& at, std::uint8_t* record, bool value) {
    if (at.field.type != 'L') {
        failAt(at, "is not a boolean field");
    }
    record[1 + at.field.offset] = value ? 'T' : 'F';
}

void storeDate(const FieldPlace& at, std::uint8_t* record, const CalendarDate& value) {
    if (at.field.type != 'D') {
        failAt(at, "is not a date field");
    }
    if (!isValidDate(value)) {
        failAt(at, "the date is outside the years 1 to 9999");
    }
    const std::string text = compactDateText(value);
    std::memcpy(record + 1 + at.field.offset, text.data(), 8);
}

void storeBlank(const FieldPlace& at, std::uint8_t* record) {
    requireWritable(at);
    std::memset(record + 1 + at.field.offset, ' ', at.field.length);
}

}  // namespace vexa::tables
