#include "convert/import/import_definition.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <array>
#include <utility>

#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

const QString extension = QStringLiteral(".vxi");

constexpr std::array<std::pair<SourceKind, const char*>, 9> kindNames{{
    {SourceKind::paradox, "paradox"},
    {SourceKind::dbase, "dbase"},
    {SourceKind::text, "text"},
    {SourceKind::html, "html"},
    {SourceKind::excel, "excel"},
    {SourceKind::lotus, "lotus"},
    {SourceKind::quattro, "quattro"},
    {SourceKind::xml, "xml"},
    {SourceKind::access, "access"},
}};

constexpr std::array<std::pair<LineEnd, const char*>, 3> lineEndNames{{
    {LineEnd::crLf, "crlf"},
    {LineEnd::lf, "lf"},
    {LineEnd::cr, "cr"},
}};

constexpr std::array<std::pair<DateOrder, const char*>, 3> dateOrderNames{{
    {DateOrder::monthDayYear, "mdy"},
    {DateOrder::dayMonthYear, "dmy"},
    {DateOrder::yearMonthDay, "ymd"},
}};

template <typename Value, std::size_t Count>
QString nameOf(const std::array<std::pair<Value, const char*>, Count>& names, Value value) {
    for (const auto& [candidate, name] : names) {
        if (candidate == value) {
            return QString::fromLatin1(name);
        }
    }
    return {};
}

template <typename Value, std::size_t Count>
std::optional<Value> valueNamed(const std::array<std::pair<Value, const char*>, Count>& names,
                                const QString& name) {
    for (const auto& [value, candidate] : names) {
        if (name.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return std::nullopt;
}

QString charText(QChar character) {
    return character.isNull() ? QString() : QString(character);
}

// A stored one-character setting; an empty text stands for none.
QChar charFrom(const QJsonValue& value, QChar fallback) {
    if (!value.isString()) {
        return fallback;
    }
    const QString text = value.toString();
    return text.isEmpty() ? QChar() : text[0];
}

QJsonObject textObject(const TextFormat& text) {
    QJsonArray breaks;
    for (const int position : text.fieldBreaks) {
        breaks.append(position);
    }
    return {{QStringLiteral("fixed"), text.fixed},
            {QStringLiteral("delimiter"), charText(text.delimiter)},
            {QStringLiteral("qualifier"), charText(text.qualifier)},
            {QStringLiteral("lineEnd"), nameOf(lineEndNames, text.lineEnd)},
            {QStringLiteral("fieldBreaks"), breaks},
            {QStringLiteral("characterSet"), text.characterSet}};
}

TextFormat textFrom(const QJsonObject& object) {
    TextFormat text;
    text.fixed = object.value(QStringLiteral("fixed")).toBool(text.fixed);
    text.delimiter = charFrom(object.value(QStringLiteral("delimiter")), text.delimiter);
    text.qualifier = charFrom(object.value(QStringLiteral("qualifier")), text.qualifier);
    text.lineEnd = valueNamed(lineEndNames, object.value(QStringLiteral("lineEnd")).toString())
                       .value_or(text.lineEnd);
    for (const QJsonValue position : object.value(QStringLiteral("fieldBreaks")).toArray()) {
        if (position.isDouble() && position.toInt(-1) > 0) {
            text.fieldBreaks.push_back(position.toInt());
        }
    }
    text.characterSet = object.value(QStringLiteral("characterSet")).toString(text.characterSet);
    return text;
}

QJsonObject formatsObject(const DataFormats& formats) {
    return {{QStringLiteral("dateOrder"), nameOf(dateOrderNames, formats.dateOrder)},
            {QStringLiteral("dateSeparator"), charText(formats.dateSeparator)},
            {QStringLiteral("timeSeparator"), charText(formats.timeSeparator)},
            {QStringLiteral("fourDigitYear"), formats.fourDigitYear},
            {QStringLiteral("leadingZerosInDate"), formats.leadingZerosInDate},
            {QStringLiteral("decimalSeparator"), charText(formats.decimalSeparator)},
            {QStringLiteral("thousandSeparator"), charText(formats.thousandSeparator)},
            {QStringLiteral("currencyString"), formats.currencyString},
            {QStringLiteral("booleanTrue"), formats.booleanTrue},
            {QStringLiteral("booleanFalse"), formats.booleanFalse}};
}

DataFormats formatsFrom(const QJsonObject& object) {
    DataFormats formats;
    formats.dateOrder =
        valueNamed(dateOrderNames, object.value(QStringLiteral("dateOrder")).toString())
            .value_or(formats.dateOrder);
    formats.dateSeparator =
        charFrom(object.value(QStringLiteral("dateSeparator")), formats.dateSeparator);
    formats.timeSeparator =
        charFrom(object.value(QStringLiteral("timeSeparator")), formats.timeSeparator);
    formats.fourDigitYear =
        object.value(QStringLiteral("fourDigitYear")).toBool(formats.fourDigitYear);
    formats.leadingZerosInDate =
        object.value(QStringLiteral("leadingZerosInDate")).toBool(formats.leadingZerosInDate);
    formats.decimalSeparator =
        charFrom(object.value(QStringLiteral("decimalSeparator")), formats.decimalSeparator);
    formats.thousandSeparator =
        charFrom(object.value(QStringLiteral("thousandSeparator")), formats.thousandSeparator);
    formats.currencyString =
        object.value(QStringLiteral("currencyString")).toString(formats.currencyString);
    formats.booleanTrue = object.value(QStringLiteral("booleanTrue")).toString(formats.booleanTrue);
    formats.booleanFalse =
        object.value(QStringLiteral("booleanFalse")).toString(formats.booleanFalse);
    return formats;
}

QJsonObject definitionObject(const ImportDefinition& definition) {
    const SourceOptions& options = definition.options;
    QJsonArray mapping;
    for (const FieldMapping& row : definition.mapping) {
        mapping.append(QJsonObject{{QStringLiteral("field"), row.field},
                                   {QStringLiteral("column"), row.column}});
    }
    return {
        {QStringLiteral("kind"), sourceKindName(definition.kind)},
        {QStringLiteral("sourceFile"), definition.sourceFile},
        {QStringLiteral("table"), definition.tableName},
        {QStringLiteral("text"), textObject(options.text)},
        {QStringLiteral("xml"), QJsonObject{{QStringLiteral("records"), options.xml.records},
                                            {QStringLiteral("record"), options.xml.record},
                                            {QStringLiteral("row"), options.xml.row}}},
        {QStringLiteral("rows"), QJsonObject{{QStringLiteral("header"), options.rows.headerRow},
                                             {QStringLiteral("first"), options.rows.firstRow},
                                             {QStringLiteral("last"), options.rows.lastRow}}},
        {QStringLiteral("spreadsheetCodePage"), options.spreadsheetCodePage},
        {QStringLiteral("tableCharacterSet"), options.tableCharacterSet},
        {QStringLiteral("formats"), formatsObject(definition.formats)},
        {QStringLiteral("mapping"), mapping},
    };
}

int rowNumberFrom(const QJsonObject& object, const QString& key, int fallback) {
    return std::max(object.value(key).toInt(fallback), 0);
}

ImportDefinition definitionFrom(const QJsonObject& object, const QString& path) {
    ImportDefinition definition;
    const QString kind = object.value(QStringLiteral("kind")).toString();
    const std::optional<SourceKind> known = sourceKindNamed(kind);
    if (!known) {
        failAt({path}, QStringLiteral("unknown source kind \"%1\"").arg(kind));
    }
    definition.kind = *known;
    definition.sourceFile = object.value(QStringLiteral("sourceFile")).toString();
    definition.tableName = object.value(QStringLiteral("table")).toString();
    SourceOptions& options = definition.options;
    options.text = textFrom(object.value(QStringLiteral("text")).toObject());
    const QJsonObject xml = object.value(QStringLiteral("xml")).toObject();
    options.xml.records = xml.value(QStringLiteral("records")).toString(options.xml.records);
    options.xml.record = xml.value(QStringLiteral("record")).toString(options.xml.record);
    options.xml.row = xml.value(QStringLiteral("row")).toString(options.xml.row);
    const QJsonObject rows = object.value(QStringLiteral("rows")).toObject();
    options.rows.headerRow = rowNumberFrom(rows, QStringLiteral("header"), options.rows.headerRow);
    options.rows.firstRow = rowNumberFrom(rows, QStringLiteral("first"), options.rows.firstRow);
    options.rows.lastRow = rowNumberFrom(rows, QStringLiteral("last"), options.rows.lastRow);
    options.spreadsheetCodePage =
        object.value(QStringLiteral("spreadsheetCodePage")).toString(options.spreadsheetCodePage);
    options.tableCharacterSet = object.value(QStringLiteral("tableCharacterSet")).toString();
    definition.formats = formatsFrom(object.value(QStringLiteral("formats")).toObject());
    for (const QJsonValue row : object.value(QStringLiteral("mapping")).toArray()) {
        const QJsonObject entry = row.toObject();
        const QString field = entry.value(QStringLiteral("field")).toString();
        if (!field.isEmpty()) {
            definition.mapping.push_back({field, entry.value(QStringLiteral("column")).toString()});
        }
    }
    return definition;
}

}  // namespace

ImportDefinition wizardPresets() {
    ImportDefinition presets;
    presets.kind = SourceKind::excel;
    presets.sourceFile = QStringLiteral("SMImport.SMI");
    for (const QString& field : presetMappingFields()) {
        presets.mapping.push_back({field, {}});
    }
    return presets;
}

QString sourceKindName(SourceKind kind) {
    return nameOf(kindNames, kind);
}

std::optional<SourceKind> sourceKindNamed(const QString& name) {
    return valueNamed(kindNames, name);
}

DefinitionFolder::DefinitionFolder(QString folder) : folder_(std::move(folder)) {}

bool DefinitionFolder::isValidName(const QString& name) {
    if (name.trimmed().isEmpty() || name != name.trimmed() || name.size() > 64 ||
        name.startsWith(QLatin1Char('.'))) {
        return false;
    }
    for (const QChar character : name) {
        if (character.unicode() < 0x20 || character.unicode() == 0x7F ||
            QStringLiteral("/\\:*?\"<>|").contains(character)) {
            return false;
        }
    }
    return true;
}

QString DefinitionFolder::pathOf(const QString& name) const {
    if (!isValidName(name)) {
        throw ImportError(QStringLiteral("\"%1\" cannot be the name of an import definition")
                              .arg(name)
                              .toStdString());
    }
    return QDir(folder_).filePath(name + extension);
}

QStringList DefinitionFolder::names() const {
    QStringList names;
    const QFileInfoList files =
        QDir(folder_).entryInfoList({QLatin1Char('*') + extension}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        if (isValidName(file.completeBaseName())) {
            names.append(file.completeBaseName());
        }
    }
    return names;
}

ImportDefinition DefinitionFolder::load(const QString& name) const {
    const QString path = pathOf(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failAt({path}, file.errorString());
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        failAt({path}, QStringLiteral("not an import definition (%1)").arg(error.errorString()));
    }
    return definitionFrom(document.object(), path);
}

void DefinitionFolder::save(const QString& name, const ImportDefinition& definition) const {
    const QString path = pathOf(name);
    if (!QDir().mkpath(folder_)) {
        failAt({folder_}, QStringLiteral("the folder cannot be made"));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        failAt({path}, file.errorString());
    }
    file.write(QJsonDocument(definitionObject(definition)).toJson());
    if (!file.commit()) {
        failAt({path}, file.errorString());
    }
}

void DefinitionFolder::remove(const QString& name) const {
    const QString path = pathOf(name);
    QFile file(path);
    if (file.exists() && !file.remove()) {
        failAt({path}, file.errorString());
    }
}

namespace {

// The table or sheet the definition names, or the first when it names none.
QString definedTableName(const ImportDefinition& definition, const Source& source) {
    const QStringList tables = source.tableNames();
    if (tables.isEmpty()) {
        failAt({definition.sourceFile}, QStringLiteral("there is no table to import"));
    }
    if (definition.tableName.isEmpty()) {
        return tables.first();
    }
    if (!tables.contains(definition.tableName)) {
        failAt({definition.sourceFile},
               QStringLiteral("there is no table or sheet \"%1\" (there are: %2)")
                   .arg(definition.tableName, tables.join(QStringLiteral(", "))));
    }
    return definition.tableName;
}

}  // namespace

SourceTable readDefinedTable(const ImportDefinition& definition) {
    const std::unique_ptr<Source> source =
        openSource(definition.kind, definition.sourceFile, definition.options);
    return source->read(definedTableName(definition, *source));
}

void streamDefinedTable(const ImportDefinition& definition, TableRows& out) {
    const std::unique_ptr<Source> source =
        openSource(definition.kind, definition.sourceFile, definition.options);
    source->stream(definedTableName(definition, *source), out);
}

QString definitionFolderIn(const QString& programFolder) {
    return QDir(programFolder).filePath(QStringLiteral("ImportDefinitions"));
}

}  // namespace vexa::importing
