#include "convert/import/html_reader.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <QFile>
#include <map>
#include <memory>
#include <vector>

#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

struct DocumentFree {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

// A span larger than this is taken as damage and counted as 1, as browsers do.
constexpr long maximumSpan = 1000;

bool named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

QString attribute(const xmlNode* node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        return {};
    }
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

long span(const xmlNode* cell, const char* name) {
    bool ok = false;
    const long value = attribute(cell, name).trimmed().toLong(&ok);
    return ok && value > 1 && value <= maximumSpan ? value : 1;
}

Document parse(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failAt({path}, QStringLiteral("cannot be opened: ") + file.errorString());
    }
    const QByteArray bytes = file.readAll();
    Document document(htmlReadMemory(
        bytes.constData(), static_cast<int>(bytes.size()), nullptr, nullptr,
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!document) {
        failAt({path}, QStringLiteral("cannot be read as HTML"));
    }
    return document;
}

void collectTables(xmlNode* node, std::vector<xmlNode*>& tables) {
    for (xmlNode* child = node; child != nullptr; child = child->next) {
        if (named(child, "table")) {
            tables.push_back(child);
        }
        collectTables(child->children, tables);
    }
}

std::vector<xmlNode*> tablesOf(const Document& document) {
    std::vector<xmlNode*> tables;
    collectTables(xmlDocGetRootElement(document.get()), tables);
    return tables;
}

QString tableName(xmlNode* table, std::size_t index) {
    QString name = QStringLiteral("Table %1").arg(index + 1);
    const QString id = attribute(table, "id").trimmed();
    if (!id.isEmpty()) {
        name += QStringLiteral(" (%1)").arg(id);
    }
    return name;
}

// The rows of this table, not descending into tables inside it.
void collectRows(xmlNode* node, std::vector<xmlNode*>& rows) {
    for (xmlNode* child = node; child != nullptr; child = child->next) {
        if (named(child, "table")) {
            continue;
        }
        if (named(child, "tr")) {
            rows.push_back(child);
            continue;
        }
        collectRows(child->children, rows);
    }
}

// Elements that start a new line in a browser; their text is kept apart from what surrounds it.
bool breaksText(const xmlNode* node) {
    static const char* const names[] = {"br", "p", "div", "table", "tr", "td", "th", "li"};
    for (const char* name : names) {
        if (named(node, name)) {
            return true;
        }
    }
    return false;
}

void appendText(const xmlNode* node, QString& text) {
    for (const xmlNode* child = node; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            text += QString::fromUtf8(reinterpret_cast<const char*>(child->content));
        } else if (child->type == XML_ELEMENT_NODE) {
            const bool apart = breaksText(child);
            if (apart) {
                text += QLatin1Char(' ');
            }
            appendText(child->children, text);
            if (apart) {
                text += QLatin1Char(' ');
            }
        }
    }
}

QString cellText(const xmlNode* cell) {
    QString text;
    appendText(cell->children, text);
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text.simplified();
}

CellGrid readRows(xmlNode* table) {
    std::vector<xmlNode*> rows;
    collectRows(table->children, rows);
    CellGrid grid;
    // Columns still covered by a cell of an earlier row, with the rows they stay covered.
    std::map<std::size_t, long> covered;
    for (xmlNode* tr : rows) {
        Row row;
        auto skipCovered = [&] {
            for (auto place = covered.find(row.size()); place != covered.end();
                 place = covered.find(row.size())) {
                row.push_back(Cell());
                if (--place->second == 0) {
                    covered.erase(place);
                }
            }
        };
        for (xmlNode* cell = tr->children; cell != nullptr; cell = cell->next) {
            if (!named(cell, "td") && !named(cell, "th")) {
                continue;
            }
            skipCovered();
            const long columns = span(cell, "colspan");
            const long rowsDown = span(cell, "rowspan");
            for (long i = 0; i < columns; ++i) {
                if (rowsDown > 1) {
                    covered[row.size()] = rowsDown - 1;
                }
                row.push_back(i == 0 ? Cell::fromText(cellText(cell)) : Cell());
            }
        }
        // Columns still covered past this row's last cell are its places too.
        while (!covered.empty() && covered.rbegin()->first >= row.size()) {
            const auto place = covered.find(row.size());
            row.push_back(Cell());
            if (place != covered.end() && --place->second == 0) {
                covered.erase(place);
            }
        }
        grid.push_back(std::move(row));
    }
    return grid;
}

}  // namespace

QStringList htmlTableNames(const QString& path) {
    const Document document = parse(path);
    const std::vector<xmlNode*> tables = tablesOf(document);
    QStringList names;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        names.append(tableName(tables[i], i));
    }
    return names;
}

CellGrid readHtmlTable(const QString& path, const QString& name) {
    const Document document = parse(path);
    const std::vector<xmlNode*> tables = tablesOf(document);
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tableName(tables[i], i) == name) {
            return readRows(tables[i]);
        }
    }
    failAt({path}, QStringLiteral("there is no table \"%1\"").arg(name));
}

}  // namespace vexa::importing
