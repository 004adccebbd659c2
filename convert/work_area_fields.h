#pragma once

#include <vector>

#include "platform/tables/dbase_table.h"

namespace vexa::convert {

// The work area's 36 fields in table order, as the program declares them, after checking that
// the open table holds each one with its type (character fields at least as wide, since text is
// cut to the field). A missing or different field is an error naming the file and the field.
std::vector<tables::DbfField> declaredWorkAreaFields(const tables::DbaseTable& workArea);

}  // namespace vexa::convert
