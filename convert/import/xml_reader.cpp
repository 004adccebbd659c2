#include "convert/import/xml_reader.h"

#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <utility>
#include <vector>

#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

constexpr int maximumRowNesting = 64;

class XmlRows {
public:
    XmlRows(QXmlStreamReader& reader, const XmlTags& tags, QString file)
        : reader_(reader), tags_(tags), file_(std::move(file)) {}

    SourceTable read() {
        while (!reader_.atEnd()) {
            reader_.readNext();
            if (reader_.isStartElement() && isRowElement(reader_.name())) {
                readRow(1);
            }
        }
        checkError();
        if (table_.rows.empty() && table_.columns.isEmpty() && !sawRowElement_) {
            failAt({file_}, QStringLiteral("there is no element named \"%1\" or \"%2\"")
                                .arg(tags_.record, tags_.row));
        }
        for (Row& row : table_.rows) {
            row.resize(static_cast<std::size_t>(table_.columns.size()));
        }
        return std::move(table_);
    }

private:
    bool isRowElement(QStringView name) const {
        return name.compare(tags_.record, Qt::CaseInsensitive) == 0 ||
               name.compare(tags_.row, Qt::CaseInsensitive) == 0;
    }

    void checkError() const {
        if (reader_.hasError()) {
            failAt({file_, {}, 0}, QStringLiteral("line %1, column %2: %3")
                                       .arg(reader_.lineNumber())
                                       .arg(reader_.columnNumber())
                                       .arg(reader_.errorString()));
        }
    }

    // Reads the row element the reader stands on. A row element inside it takes over: the
    // outer one only groups rows.
    void readRow(int depth) {
        if (depth > maximumRowNesting) {
            failAt({file_}, QStringLiteral("line %1: row elements are nested too deeply")
                                .arg(reader_.lineNumber()));
        }
        sawRowElement_ = true;
        Fields fields;
        for (const QXmlStreamAttribute& attribute : reader_.attributes()) {
            fields.emplace_back(attribute.name().toString(), attribute.value().toString());
        }
        bool holdsRows = false;
        while (!reader_.atEnd()) {
            reader_.readNext();
            if (reader_.isEndElement()) {
                break;
            }
            if (!reader_.isStartElement()) {
                continue;
            }
            if (isRowElement(reader_.name())) {
                holdsRows = true;
                readRow(depth + 1);
                continue;
            }
            const QString name = reader_.name().toString();
            const QString value =
                reader_.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            fields.emplace_back(name, value);
        }
        checkError();
        if (!holdsRows) {
            addRow(fields);
        }
    }

    void addRow(const Fields& fields) {
        Row row(static_cast<std::size_t>(table_.columns.size()));
        for (const auto& [name, value] : fields) {
            auto column = columnIndex_.find(name.toLower());
            if (column == columnIndex_.end()) {
                column = columnIndex_.insert(name.toLower(), table_.columns.size());
                table_.columns.append(name);
                row.resize(static_cast<std::size_t>(table_.columns.size()));
            }
            row[static_cast<std::size_t>(*column)] = Cell::fromText(value);
        }
        table_.rows.push_back(std::move(row));
    }

    QXmlStreamReader& reader_;
    const XmlTags& tags_;
    QString file_;
    SourceTable table_;
    QHash<QString, qsizetype> columnIndex_;
    bool sawRowElement_ = false;
};

}  // namespace

SourceTable readXmlFile(const QString& path, const XmlTags& tags) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failAt({path}, QStringLiteral("cannot be opened: ") + file.errorString());
    }
    QXmlStreamReader reader(&file);
    return XmlRows(reader, tags, path).read();
}

}  // namespace vexa::importing
