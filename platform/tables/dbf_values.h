#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/tables/calendar_date.h"
#include "platform/tables/dbf_structure.h"

namespace vexa::tables {

// How one field of a dBASE record reads and writes. `record` points at the record's deletion
// byte; errors name the file, record and field.
struct FieldPlace {
    std::string_view file;
    std::uint32_t record;
    const DbfField& field;
};

bool fieldIsBlank(const FieldPlace& at, const std::uint8_t* record);
std::string fieldText(const FieldPlace& at, const std::uint8_t* record);
bool fieldBoolean(const FieldPlace& at, const std::uint8_t* record);
// Nothing when the field is blank.
std::optional<CalendarDate> fieldDate(const FieldPlace& at, const std::uint8_t* record);

void storeText(const FieldPlace& at, std::uint8_t* record, std::string_view value);
void storeBoolean(const FieldPlace& at, std::uint8_t* record, bool value);
void storeDate(const FieldPlace& at, std::uint8_t* record, const CalendarDate& value);
void storeBlank(const FieldPlace& at, std::uint8_t* record);

// Field types this engine writes; the others are only read.
bool isWritableType(char type);

}  // namespace vexa::tables
