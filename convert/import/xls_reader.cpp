#include "convert/import/xls_reader.h"

#include <freexl.h>

#include <QDateTime>
#include <QFile>

#include "convert/import/import_error.h"
#include "convert/import/xls_record_check.h"

namespace vexa::importing {

namespace {

constexpr long long maximumCells = 50'000'000;

class XlsWorkbook {
public:
    explicit XlsWorkbook(const QString& path) : path_(path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            failAt({path}, QStringLiteral("cannot be opened: ") + file.errorString());
        }
        checkXlsRecords(file.readAll(), path);
        const int result = freexl_open(path.toLocal8Bit().constData(), &handle_);
        if (result != FREEXL_OK) {
            handle_ = nullptr;
            failAt({path},
                   QStringLiteral("is not an Excel 5-2003 workbook (FreeXL error %1)").arg(result));
        }
        unsigned int password = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED) {
            failAt({path}, QStringLiteral("the workbook is protected by a password"));
        }
    }
    ~XlsWorkbook() {
        if (handle_ != nullptr) {
            freexl_close(handle_);
        }
    }
    XlsWorkbook(const XlsWorkbook&) = delete;
    XlsWorkbook& operator=(const XlsWorkbook&) = delete;

    QStringList sheetNames() const {
        unsigned int count = 0;
        if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            failAt({path_}, QStringLiteral("the list of sheets cannot be read"));
        }
        QStringList names;
        for (unsigned int i = 0; i < count; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) !=
                    FREEXL_OK ||
                name == nullptr) {
                failAt({path_}, QStringLiteral("the name of sheet %1 cannot be read").arg(i + 1));
            }
            names.append(QString::fromUtf8(name));
        }
        return names;
    }

    CellGrid readSheet(const QString& sheet) const {
        const qsizetype index = sheetNames().indexOf(sheet);
        if (index < 0) {
            failAt({path_}, QStringLiteral("there is no sheet \"%1\"").arg(sheet));
        }
        const Place place{path_, sheet, 0};
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) !=
                FREEXL_OK ||
            freexl_worksheet_dimensions(handle_, &rows, &columns) != FREEXL_OK) {
            failAt(place, QStringLiteral("the sheet cannot be read"));
        }
        if (static_cast<long long>(rows) * columns > maximumCells) {
            failAt(place, QStringLiteral("the sheet is too large to import"));
        }
        CellGrid grid(rows);
        for (unsigned int row = 0; row < rows; ++row) {
            grid[row].resize(columns);
            for (unsigned short column = 0; column < columns; ++column) {
                FreeXL_CellValue value;
                if (freexl_get_cell_value(handle_, row, column, &value) != FREEXL_OK) {
                    failAt({path_, sheet, row + 1},
                           QStringLiteral("column %1 cannot be read").arg(column + 1));
                }
                grid[row][column] = cellOf(value);
            }
        }
        return grid;
    }

private:
    static Cell cellOf(const FreeXL_CellValue& value) {
        switch (value.type) {
            case FREEXL_CELL_INT:
                return Cell::fromNumber(value.value.int_value);
            case FREEXL_CELL_DOUBLE:
                return Cell::fromNumber(value.value.double_value);
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                return Cell::fromText(QString::fromUtf8(value.value.text_value));
            case FREEXL_CELL_DATE:
                return dateCell(value.value.text_value, QStringLiteral("yyyy-MM-dd"), true, false);
            case FREEXL_CELL_DATETIME:
                return dateCell(value.value.text_value, QStringLiteral("yyyy-MM-dd HH:mm:ss"), true,
                                true);
            case FREEXL_CELL_TIME:
                return dateCell(value.value.text_value, QStringLiteral("HH:mm:ss"), false, true);
            default:
                return Cell();
        }
    }

    static Cell dateCell(const char* text, const QString& format, bool hasDate, bool hasTime) {
        const QString shown = QString::fromUtf8(text);
        QDateTime moment = QDateTime::fromString(shown, format);
        if (!hasDate) {
            moment = QDateTime(QDate(1899, 12, 30), QTime::fromString(shown, format));
        }
        if (!moment.isValid()) {
            return Cell::fromText(shown);
        }
        return Cell::fromDateTime(moment.date(), moment.time(), hasDate, hasTime);
    }

    QString path_;
    const void* handle_ = nullptr;
};

}  // namespace

QStringList xlsSheetNames(const QString& path) {
    return XlsWorkbook(path).sheetNames();
}

CellGrid readXlsSheet(const QString& path, const QString& sheet) {
    return XlsWorkbook(path).readSheet(sheet);
}

}  // namespace vexa::importing
