#include "convert/import/xlsx_reader.h"

#include <zip.h>

#include <QHash>
#include <QXmlStreamReader>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "convert/import/import_error.h"
#include "convert/import/spreadsheet_dates.h"
#include "convert/import/xlsx_cells.h"
#include "convert/import/zip_part_stream.h"

namespace vexa::importing {

namespace {

// A bound that keeps a damaged or hostile workbook from exhausting memory.
constexpr zip_uint64_t maximumPartSize = 512ull * 1024 * 1024;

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
        const SheetEntry& sheet = prepareSheet(name);
        ZipPartStream stream = cellStream(sheet);
        return readSheetCells([&](std::span<char> buffer) { return stream.read(buffer); },
                              {sharedStrings_, styleDates_, date1904_},
                              {path_, sheet.name, sheet.part});
    }

    void streamSheet(const QString& name, const GridRowReceiver& receiver) {
        const SheetEntry& sheet = prepareSheet(name);
        ZipPartStream stream = cellStream(sheet);
        streamSheetCells([&](std::span<char> buffer) { return stream.read(buffer); },
                         {sharedStrings_, styleDates_, date1904_}, {path_, sheet.name, sheet.part},
                         receiver);
    }

private:
    // The inflated size of a part, or nothing when the archive has no such part.
    std::optional<zip_uint64_t> partSize(const QString& name) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(archive_.get(), name.toUtf8().constData(), 0, &stat) != 0) {
            return std::nullopt;
        }
        if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > maximumPartSize) {
            failAt({path_}, QStringLiteral("the part \"%1\" is too large").arg(name));
        }
        return stat.size;
    }

    // A small part, whole.
    std::optional<QByteArray> part(const QString& name) const {
        const std::optional<zip_uint64_t> size = partSize(name);
        if (!size) {
            return std::nullopt;
        }
        const std::unique_ptr<zip_file_t, ZipFileCloser> file(
            zip_fopen(archive_.get(), name.toUtf8().constData(), 0));
        if (!file) {
            failAt({path_}, QStringLiteral("the part \"%1\" cannot be read: %2")
                                .arg(name, QString::fromUtf8(zip_strerror(archive_.get()))));
        }
        QByteArray bytes(static_cast<qsizetype>(*size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file.get(), bytes.data(), *size);
        if (read < 0 || static_cast<zip_uint64_t>(read) != *size) {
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
        if (const std::optional<zip_uint64_t> size = partSize(name)) {
            ZipPartStream stream(archive_.get(), path_, name, *size);
            sharedStrings_ = importing::readSharedStrings(
                [&](std::span<char> buffer) { return stream.read(buffer); }, {path_, {}, name});
        }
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

    // The sheet of that name, with what its cells refer to read.
    const SheetEntry& prepareSheet(const QString& name) {
        for (const SheetEntry& sheet : sheets_) {
            if (sheet.name == name) {
                readSharedStrings();
                readStyles();
                return sheet;
            }
        }
        failAt({path_}, QStringLiteral("there is no sheet \"%1\"").arg(name));
    }

    ZipPartStream cellStream(const SheetEntry& sheet) const {
        const std::optional<zip_uint64_t> size = partSize(sheet.part);
        if (!size) {
            failAt({path_},
                   QStringLiteral("is not an Excel workbook (no part \"%1\")").arg(sheet.part));
        }
        return ZipPartStream(archive_.get(), path_, sheet.part, *size);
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

void streamXlsxSheet(const QString& path, const QString& sheet, const GridRowReceiver& receiver) {
    Workbook workbook(path);
    workbook.streamSheet(sheet, receiver);
}

}  // namespace vexa::importing
