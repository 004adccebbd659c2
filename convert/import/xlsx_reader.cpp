#include "convert/import/xlsx_reader.h"

#include <zip.h>

#include <QHash>
#include <QXmlStreamReader>
#include <memory>
#include <optional>
#include <vector>

#include "convert/import/import_error.h"
#include "convert/import/spreadsheet_dates.h"

namespace vexa::importing {

namespace {

// Bounds that keep a damaged or hostile workbook from exhausting memory.
constexpr zip_uint64_t maximumPartSize = 512ull * 1024 * 1024;
constexpr long long maximumCells = 50'000'000;
constexpr int maximumColumns = 16384;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

struct SheetEntry {
    QString name;
    QString part;
};

class Workbook {
public:
    explicit Workbook(const QString& path) : path_(path) {
        int error = 0;
        archive_.reset(zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error));
        if (!archive_) {
            zip_error_t zipError;
            zip_error_init_with_code(&zipError, error);
            const QString reason = QString::fromUtf8(zip_error_strerror(&zipError));
            zip_error_fini(&zipError);
            failAt({path}, QStringLiteral("is not an Excel workbook (%1)").arg(reason));
        }
        readSheetList();
    }

    const std::vector<SheetEntry>& sheets() const { return sheets_; }

    CellGrid readSheet(const QString& name) {
        for (const SheetEntry& sheet : sheets_) {
            if (sheet.name == name) {
                readSharedStrings();
                readStyles();
                return readCells(sheet);
            }
        }
        failAt({path_}, QStringLiteral("there is no sheet \"%1\"").arg(name));
    }

private:
    std::optional<QByteArray> part(const QString& name) const {
        const QByteArray entry = name.toUtf8();
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(archive_.get(), entry.constData(), 0, &stat) != 0) {
            return std::nullopt;
        }
        if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > maximumPartSize) {
            failAt({path_}, QStringLiteral("the part \"%1\" is too large").arg(name));
        }
        const std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen(archive_.get(), entry.constData(), 0));
        if (!file) {
            failAt({path_}, QStringLiteral("the part \"%1\" cannot be read: %2")
                                .arg(name, QString::fromUtf8(zip_strerror(archive_.get()))));
        }
        QByteArray bytes(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file.get(), bytes.data(), stat.size);
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) {
            failAt({path_}, QStringLiteral("the part \"%1\" is damaged").arg(name));
        }
        return bytes;
    }

    QByteArray requiredPart(const QString& name) const {
        std::optional<QByteArray> bytes = part(name);
        if (!bytes) {
            failAt({path_}, QStringLiteral("is not an Excel workbook (no part \"%1\")").arg(name));
        }
        return *bytes;
    }

    void checkXml(const QXmlStreamReader& reader, const QString& partName) const {
        if (reader.hasError()) {
            failAt({path_}, QStringLiteral("the part \"%1\" is damaged (line %2: %3)")
                                .arg(partName)
                                .arg(reader.lineNumber())
                                .arg(reader.errorString()));
        }
    }

    // A relationship target is relative to the xl folder unless it starts with "/"; it only
    // ever names a part inside this archive.
    static QString partPath(const QString& target) {
        if (target.startsWith(QLatin1Char('/'))) {
            return target.mid(1);
        }
        return QStringLiteral("xl/") + target;
    }

    void readSheetList() {
        QHash<QString, QString> targets;
        {
            const QString name = QStringLiteral("xl/_rels/workbook.xml.rels");
            QXmlStreamReader reader(requiredPart(name));
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
                    const auto attributes = reader.attributes();
                    targets.insert(attributes.value(QLatin1String("Id")).toString(),
                                   partPath(attributes.value(QLatin1String("Target")).toString()));
                }
            }
            checkXml(reader, name);
        }
        const QString name = QStringLiteral("xl/workbook.xml");
        QXmlStreamReader reader(requiredPart(name));
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement()) {
                continue;
            }
            const auto attributes = reader.attributes();
            if (reader.name() == QLatin1String("workbookPr")) {
                const auto flag = attributes.value(QLatin1String("date1904"));
                date1904_ = flag == QLatin1String("1") || flag == QLatin1String("true");
            } else if (reader.name() == QLatin1String("sheet")) {
                QString id;
                for (const QXmlStreamAttribute& attribute : attributes) {
                    if (attribute.name() == QLatin1String("id")) {
                        id = attribute.value().toString();
                    }
                }
                sheets_.push_back(
                    {attributes.value(QLatin1String("name")).toString(), targets.value(id)});
            }
        }
        checkXml(reader, name);
    }

    void readSharedStrings() {
        const QString name = QStringLiteral("xl/sharedStrings.xml");
        const std::optional<QByteArray> bytes = part(name);
        if (!bytes) {
            return;
        }
        QXmlStreamReader reader(*bytes);
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
                sharedStrings_.append(readRichText(reader));
            }
        }
        checkXml(reader, name);
    }

    // The text of an <si> or <is> element: its <t> elements, phonetic runs (<rPh>) left out.
    static QString readRichText(QXmlStreamReader& reader) {
        QString text;
        int depth = 1;
        bool phonetic = false;
        while (depth > 0 && !reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                ++depth;
                if (reader.name() == QLatin1String("rPh")) {
                    phonetic = true;
                } else if (reader.name() == QLatin1String("t") && !phonetic) {
                    text += reader.readElementText();
                    --depth;
                }
            } else if (reader.isEndElement()) {
                --depth;
                if (reader.name() == QLatin1String("rPh")) {
                    phonetic = false;
                }
            }
        }
        return text;
    }

    void readStyles() {
        const QString name = QStringLiteral("xl/styles.xml");
        const std::optional<QByteArray> bytes = part(name);
        if (!bytes) {
            return;
        }
        QHash<int, QString> codes;
        QXmlStreamReader reader(*bytes);
        bool inCellFormats = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isEndElement() && reader.name() == QLatin1String("cellXfs")) {
                inCellFormats = false;
            }
            if (!reader.isStartElement()) {
                continue;
            }
            const auto attributes = reader.attributes();
            if (reader.name() == QLatin1String("numFmt")) {
                codes.insert(attributes.value(QLatin1String("numFmtId")).toInt(),
                             attributes.value(QLatin1String("formatCode")).toString());
            } else if (reader.name() == QLatin1String("cellXfs")) {
                inCellFormats = true;
            } else if (inCellFormats && reader.name() == QLatin1String("xf")) {
                const int id = attributes.value(QLatin1String("numFmtId")).toInt();
                styleDates_.push_back(codes.contains(id) ? dateFormatOf(codes.value(id))
                                                         : builtInDateFormat(id));
            }
        }
        checkXml(reader, name);
    }

    DateShown styleDate(int style) const {
        return style >= 0 && static_cast<std::size_t>(style) < styleDates_.size()
                   ? styleDates_[static_cast<std::size_t>(style)]
                   : DateShown::none;
    }

    // "BC12" as column 54 (from 0) and row 11 (from 0); false when it is no cell reference.
    static bool parseReference(QStringView reference, int& column, long long& row) {
        column = 0;
        qsizetype i = 0;
        while (i < reference.size() && reference[i].isLetter()) {
            column = column * 26 + (reference[i].toUpper().unicode() - 'A' + 1);
            if (column > maximumColumns) {
                return false;
            }
            ++i;
        }
        bool ok = false;
        row = reference.mid(i).toLongLong(&ok);
        if (i == 0 || !ok || row < 1) {
            return false;
        }
        --column;
        --row;
        return true;
    }

    Cell cellValue(const QString& type, const QString& value, const QString& inlineText, int style,
                   const Place& place) const {
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = value.toInt(&ok);
            if (!ok || index < 0 || index >= sharedStrings_.size()) {
                failAt(
                    place,
                    QStringLiteral("a cell names shared string %1, which is missing").arg(value));
            }
            return Cell::fromText(sharedStrings_[index]);
        }
        if (type == QLatin1String("inlineStr")) {
            return Cell::fromText(inlineText);
        }
        if (type == QLatin1String("str") || type == QLatin1String("e")) {
            return Cell::fromText(value);
        }
        if (type == QLatin1String("b")) {
            return Cell::fromBoolean(value.trimmed() == QLatin1String("1"));
        }
        if (value.isEmpty()) {
            return Cell();
        }
        if (type == QLatin1String("d")) {
            const QDateTime moment = QDateTime::fromString(value, Qt::ISODate);
            if (!moment.isValid()) {
                return Cell::fromText(value);
            }
            return Cell::fromDateTime(moment, true, value.contains(QLatin1Char('T')));
        }
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok) {
            failAt(place, QStringLiteral("a cell holds \"%1\", which is no number").arg(value));
        }
        const DateShown shown = styleDate(style);
        return shown == DateShown::none ? Cell::fromNumber(number)
                                        : serialDateCell(number, shown, date1904_);
    }

    CellGrid readCells(const SheetEntry& sheet) {
        const QByteArray bytes = requiredPart(sheet.part);
        QXmlStreamReader reader(bytes);
        CellGrid grid;
        long long cells = 0;
        long long rowNumber = 0;  // from 1, the row being read
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement()) {
                continue;
            }
            if (reader.name() == QLatin1String("row")) {
                bool ok = false;
                const long long number =
                    reader.attributes().value(QLatin1String("r")).toLongLong(&ok);
                rowNumber = ok && number > rowNumber ? number : rowNumber + 1;
                continue;
            }
            if (reader.name() != QLatin1String("c")) {
                continue;
            }
            const Place place{path_, sheet.name, rowNumber};
            const auto attributes = reader.attributes();
            const QString type = attributes.value(QLatin1String("t")).toString();
            const int style = attributes.value(QLatin1String("s")).toInt();
            int column = 0;
            long long row = rowNumber - 1;
            const QStringView reference = attributes.value(QLatin1String("r"));
            if (!reference.isEmpty() && !parseReference(reference, column, row)) {
                failAt(place, QStringLiteral("bad cell reference \"%1\"").arg(reference));
            }
            if (reference.isEmpty() && static_cast<std::size_t>(row) < grid.size()) {
                column = static_cast<int>(grid[static_cast<std::size_t>(row)].size());
            }
            QString value;
            QString inlineText;
            while (!reader.atEnd()) {
                reader.readNext();
                if (reader.isEndElement() && reader.name() == QLatin1String("c")) {
                    break;
                }
                if (reader.isStartElement() && reader.name() == QLatin1String("v")) {
                    value = reader.readElementText();
                } else if (reader.isStartElement() && reader.name() == QLatin1String("is")) {
                    inlineText = readRichText(reader);
                }
            }
            checkXml(reader, sheet.part);
            const Cell cell =
                cellValue(type, value, inlineText, style, {path_, sheet.name, row + 1});
            if (cell.kind == CellKind::empty) {
                continue;
            }
            const auto rowIndex = static_cast<std::size_t>(row);
            if (rowIndex >= grid.size()) {
                cells += static_cast<long long>(rowIndex + 1 - grid.size());
                grid.resize(rowIndex + 1);
            }
            Row& cellsOfRow = grid[rowIndex];
            if (static_cast<std::size_t>(column) >= cellsOfRow.size()) {
                cells += column + 1 - static_cast<long long>(cellsOfRow.size());
                cellsOfRow.resize(static_cast<std::size_t>(column) + 1);
            }
            if (cells > maximumCells) {
                failAt(place, QStringLiteral("the sheet is too large to import"));
            }
            cellsOfRow[static_cast<std::size_t>(column)] = cell;
        }
        checkXml(reader, sheet.part);
        return grid;
    }

    QString path_;
    std::unique_ptr<zip_t, ZipCloser> archive_;
    std::vector<SheetEntry> sheets_;
    bool date1904_ = false;
    QStringList sharedStrings_;
    std::vector<DateShown> styleDates_;
};

}  // namespace

QStringList xlsxSheetNames(const QString& path) {
    Workbook workbook(path);
    QStringList names;
    for (const SheetEntry& sheet : workbook.sheets()) {
        names.append(sheet.name);
    }
    return names;
}

CellGrid readXlsxSheet(const QString& path, const QString& sheet) {
    Workbook workbook(path);
    return workbook.readSheet(sheet);
}

}  // namespace vexa::importing
