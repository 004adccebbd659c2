#include "convert/import/import_mapping.h"

#include <algorithm>

namespace vexa::importing {

const QStringList& presetMappingFields() {
    static const QStringList fields{
        QStringLiteral("callsign"),   QStringLiteral("mobile"),  QStringLiteral("state"),
        QStringLiteral("date"),       QStringLiteral("time"),    QStringLiteral("netname"),
        QStringLiteral("mode"),       QStringLiteral("band"),    QStringLiteral("frequency"),
        QStringLiteral("His_RST"),    QStringLiteral("My_RST"),  QStringLiteral("name"),
        QStringLiteral("city"),       QStringLiteral("remarks"), QStringLiteral("DXCC"),
        QStringLiteral("QSL_Sent"),   QStringLiteral("QSL_Rec"), QStringLiteral("DateQSLRec"),
        QStringLiteral("DateQSLSen"),
    };
    return fields;
}

Mapping destinationRows(const std::vector<std::string>& destinationFields) {
    QStringList fields;
    for (const std::string& field : destinationFields) {
        fields.append(QString::fromStdString(field));
    }
    Mapping rows;
    for (const QString& preset : presetMappingFields()) {
        if (fields.contains(preset, Qt::CaseInsensitive)) {
            rows.push_back({preset, {}});
        }
    }
    for (const QString& field : fields) {
        if (!presetMappingFields().contains(field, Qt::CaseInsensitive)) {
            rows.push_back({field, {}});
        }
    }
    return rows;
}

Mapping mapColumnsByName(Mapping rows, const QStringList& columns) {
    for (FieldMapping& row : rows) {
        const auto column = std::find_if(columns.begin(), columns.end(), [&](const QString& name) {
            return name.compare(row.field, Qt::CaseInsensitive) == 0;
        });
        if (column != columns.end()) {
            row.column = *column;
        }
    }
    return rows;
}

Mapping assignedRows(const Mapping& rows) {
    Mapping assigned;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(assigned),
                 [](const FieldMapping& row) { return !row.column.isEmpty(); });
    return assigned;
}

}  // namespace vexa::importing
