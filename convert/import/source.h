#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "convert/import/source_table.h"
#include "convert/import/table_rows.h"
#include "convert/import/text_reader.h"
#include "convert/import/xml_reader.h"

namespace vexa::importing {

// The source kinds the wizard offers, in the order it offers them.
enum class SourceKind { paradox, dbase, text, html, excel, lotus, quattro, xml, access };

// The kind a file's extension suggests (without regard to case); none for an unknown extension.
std::optional<SourceKind> kindFromExtension(const QString& path);

struct SourceOptions {
    TextFormat text;
    XmlTags xml;
    RowChoice rows;
    // Lotus and Quattro files do not say which code page their text is in; DOS-era files are
    // mostly "CP437", Windows-era ones "CP1252".
    QString spreadsheetCodePage = QStringLiteral("CP437");
    // The character set of a dBASE table's text; empty for the code page the table names.
    QString tableCharacterSet;
};

// One source file opened for reading. Sources that hold several tables (workbooks, HTML files,
// Access databases) list them; the others list one name, the file's base name.
class Source {
public:
    virtual ~Source() = default;
    virtual QStringList tableNames() const = 0;
    // Spreadsheets, HTML and text take their column names from the chosen header row; database
    // tables and XML name their own columns, and the header row is not used.
    virtual SourceTable read(const QString& tableName) const = 0;
    // The same rows handed to `out` while the file is read, where the reader can do so; the
    // others read the table whole first. The column names are those of the header row (see
    // GridRowChooser).
    virtual void stream(const QString& tableName, TableRows& out) const;
};

std::unique_ptr<Source> openSource(SourceKind kind, const QString& path,
                                   const SourceOptions& options);

}  // namespace vexa::importing
