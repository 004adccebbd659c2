#pragma once

#include <QString>
#include <QStringList>

#include "convert/import/data_formats.h"
#include "convert/import/import_mapping.h"
#include "convert/import/source.h"

namespace vexa::importing {

// Everything the user chose in the wizard, so that the same kind of file can be imported again
// with the same choices.
struct ImportDefinition {
    SourceKind kind = SourceKind::excel;
    QString sourceFile;
    QString tableName;  // table or sheet; empty for the first
    SourceOptions options;
    DataFormats formats;
    Mapping mapping;
};

// Where the wizard starts: an Excel spreadsheet, "SMImport.SMI" in the file name box, delimited
// text with CR LF line ends, the data-format presets, the XML element names "RECORDS", "RECORD"
// and "ROW", and the nineteen preset mapping rows without source columns.
ImportDefinition wizardPresets();

// The names used for source kinds in saved definitions and on the command line.
QString sourceKindName(SourceKind kind);
std::optional<SourceKind> sourceKindNamed(const QString& name);

// The saved definitions of one folder, one file each ("NAME.vxi", JSON). Names are the user's
// own and become file names, so they must stay file names: no path separators, no characters
// that Windows refuses in a file name, no control characters, and no leading dot.
class DefinitionFolder {
public:
    explicit DefinitionFolder(QString folder);

    static bool isValidName(const QString& name);

    QStringList names() const;
    // Throws ImportError naming the file when it cannot be read or holds no definition.
    ImportDefinition load(const QString& name) const;
    // Replaces a definition of the same name; the folder is made when missing.
    void save(const QString& name, const ImportDefinition& definition) const;
    void remove(const QString& name) const;

private:
    QString pathOf(const QString& name) const;

    QString folder_;
};

// Opens the definition's source and reads its table or sheet (the first when none is named).
// Throws ImportError naming the file and the table when there is no such table.
SourceTable readDefinedTable(const ImportDefinition& definition);

// The same rows handed to `out` while they are read (see Source::stream()).
void streamDefinedTable(const ImportDefinition& definition, TableRows& out);

// The folder of saved definitions in the program folder.
QString definitionFolderIn(const QString& programFolder);

}  // namespace vexa::importing
