#include "convert/import/access_reader.h"

#include <mdbtools.h>

#include <cmath>
#include <memory>
#include <vector>

#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

// Bigger than any text field (255 characters) and enough for ordinary memo fields.
constexpr std::size_t bindSize = 65536;

struct DatabaseCloser {
    void operator()(MdbHandle* database) const { mdb_close(database); }
};
struct TableFree {
    void operator()(MdbTableDef* table) const { mdb_free_tabledef(table); }
};
using Database = std::unique_ptr<MdbHandle, DatabaseCloser>;

Database openDatabase(const QString& path) {
    Database database(mdb_open(path.toLocal8Bit().constData(), MDB_NOFLAGS));
    if (!database) {
        failAt({path}, QStringLiteral("is not an Access database"));
    }
    mdb_set_bind_size(database.get(), bindSize);
    // Yes/no fields as "1" and "0", whatever the library's default wording.
    mdb_set_boolean_fmt_numbers(database.get());
    return database;
}

// Copies, since reading a table reads the catalogue again and frees the entries.
QStringList userTables(MdbHandle* database, const QString& path) {
    if (mdb_read_catalog(database, MDB_TABLE) == nullptr) {
        failAt({path}, QStringLiteral("the list of tables cannot be read"));
    }
    QStringList names;
    for (guint i = 0; i < database->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(database->catalog, i));
        if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry)) {
            names.append(QString::fromUtf8(entry->object_name));
        }
    }
    return names;
}

// The stored value: whole days since 30 December 1899 (negative before it), the time of day as
// the fraction's size whatever the sign.
Cell accessDateCell(double stored) {
    if (!std::isfinite(stored) || std::fabs(stored) > 2958465.0) {
        return Cell::fromNumber(stored);
    }
    const double days = std::trunc(stored);
    auto milliseconds = std::llround(std::fabs(stored - days) * 86400000.0);
    milliseconds = (milliseconds + 500) / 1000 * 1000;
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    if (milliseconds >= 86400000) {
        milliseconds -= 86400000;
        date = date.addDays(1);
    }
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(milliseconds));
    return Cell::fromDateTime(date, time, true, milliseconds != 0);
}

struct BoundColumn {
    MdbColumn* column = nullptr;
    std::vector<char> buffer;
    int length = 0;
};

Cell columnCell(MdbHandle* database, const BoundColumn& bound) {
    const MdbColumn& column = *bound.column;
    if (column.col_type == MDB_BOOL) {
        return Cell::fromBoolean(QByteArray(bound.buffer.data()).trimmed() == "1");
    }
    if (bound.length == 0 || column.col_type == MDB_OLE || column.col_type == MDB_BINARY) {
        return Cell();
    }
    const QString text = QString::fromUtf8(bound.buffer.data());
    switch (column.col_type) {
        case MDB_DATETIME:
            return accessDateCell(mdb_get_double(database->pg_buf, column.cur_value_start));
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_MONEY:
        case MDB_FLOAT:
        case MDB_DOUBLE:
        case MDB_NUMERIC: {
            bool ok = false;
            const double value = text.toDouble(&ok);
            return ok ? Cell::fromNumber(value) : Cell::fromText(text);
        }
        default:
            return Cell::fromText(text);
    }
}

}  // namespace

QStringList accessTableNames(const QString& path) {
    const Database database = openDatabase(path);
    return userTables(database.get(), path);
}

SourceTable readAccessTable(const QString& path, const QString& tableName) {
    const Database database = openDatabase(path);
    if (!userTables(database.get(), path).contains(tableName)) {
        failAt({path}, QStringLiteral("there is no table \"%1\"").arg(tableName));
    }
    QByteArray name = tableName.toUtf8();
    const std::unique_ptr<MdbTableDef, TableFree> table(
        mdb_read_table_by_name(database.get(), name.data(), MDB_TABLE));
    if (!table || mdb_read_columns(table.get()) == nullptr) {
        failAt({path, tableName}, QStringLiteral("the table cannot be read"));
    }
    SourceTable result;
    std::vector<BoundColumn> bound(table->num_cols);
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        bound[i].column = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i));
        bound[i].buffer.assign(bindSize + 1, '\0');
        result.columns.append(QString::fromUtf8(bound[i].column->name));
        mdb_bind_column(table.get(), static_cast<int>(i) + 1, bound[i].buffer.data(),
                        &bound[i].length);
    }
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        Row row;
        for (BoundColumn& column : bound) {
            row.push_back(columnCell(database.get(), column));
            column.buffer[0] = '\0';
            column.length = 0;
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

}  // namespace vexa::importing
