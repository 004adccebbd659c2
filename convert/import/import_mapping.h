#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace vexa::importing {

// One destination row of the mapping step: a field of the destination table and the source
// column it receives (empty for none).
struct FieldMapping {
    QString field;
    QString column;
    bool operator==(const FieldMapping&) const = default;
};
using Mapping = std::vector<FieldMapping>;

// The program's preset rows, in its order, without source columns.
const QStringList& presetMappingFields();

// The preset rows, then every other field of the destination in table order, so that each field
// can receive a column. Names match without regard to case; a preset that the destination lacks
// is left out.
Mapping destinationRows(const std::vector<std::string>& destinationFields);

// Assigns each column to the field of the same name (without regard to case), for sources whose
// columns are already named after the work area's fields.
Mapping mapColumnsByName(Mapping rows, const QStringList& columns);

// The rows that receive a column.
Mapping assignedRows(const Mapping& rows);

}  // namespace vexa::importing
