#include "bench/xlsx_file_writer.h"

#include <zip.h>

#include <charconv>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vexa::bench {

namespace {

// Custom number formats start at 164; the ones below are built in.
const char* const stylesXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="m/d/yyyy"/><numFmt numFmtId="165" formatCode="hh:mm"/></numFmts>
<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>
<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>
<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>
<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>
<cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs>
<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>
</styleSheet>
)";

const char* const contentTypesXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>
<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>
<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>
<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>
</Types>
)";

const char* const packageRelsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>
)";

const char* const workbookRelsXml =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>
<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>
)";

void appendEscaped(std::string& xml, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '&':
                xml += "&amp;";
                break;
            case '<':
                xml += "&lt;";
                break;
            case '>':
                xml += "&gt;";
                break;
            case '"':
                xml += "&quot;";
                break;
            default:
                xml += c;
        }
    }
}

std::string shortest(double value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string columnLetters(int column) {
    std::string letters;
    for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    }
    return letters;
}

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

XlsxFileWriter::XlsxFileWriter(std::string sheetName) : sheetName_(std::move(sheetName)) {}

void XlsxFileWriter::beginRow() {
    if (row_ > 0) {
        sheetData_ += "</row>";
    }
    ++row_;
    column_ = 0;
    sheetData_ += "<row r=\"" + std::to_string(row_) + "\">";
}

void XlsxFileWriter::cell(std::string_view type, Style style, std::string_view value) {
    sheetData_ += "<c r=\"" + columnLetters(column_++) + std::to_string(row_) + '"';
    if (style != Style::general) {
        sheetData_ += style == Style::date ? " s=\"1\"" : " s=\"2\"";
    }
    if (!type.empty()) {
        sheetData_ += " t=\"";
        sheetData_ += type;
        sheetData_ += '"';
    }
    sheetData_ += "><v>";
    sheetData_ += value;
    sheetData_ += "</v></c>";
}

void XlsxFileWriter::text(std::string_view utf8) {
    if (utf8.empty()) {
        ++column_;
        return;
    }
    const auto [entry, added] = sharedIndex_.try_emplace(std::string(utf8), shared_.size());
    if (added) {
        shared_.emplace_back(utf8);
    }
    ++textCells_;
    cell("s", Style::general, std::to_string(entry->second));
}

void XlsxFileWriter::number(double value) {
    cell({}, Style::general, shortest(value));
}

void XlsxFileWriter::date(int serialDay) {
    cell({}, Style::date, std::to_string(serialDay));
}

void XlsxFileWriter::time(double dayFraction) {
    cell({}, Style::time, shortest(dayFraction));
}

std::uintmax_t XlsxFileWriter::save(const std::filesystem::path& file) const {
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheetData>";
    sheet += sheetData_;
    sheet += row_ > 0 ? "</row></sheetData></worksheet>" : "</sheetData></worksheet>";

    std::string strings =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
        std::to_string(textCells_) + "\" uniqueCount=\"" + std::to_string(shared_.size()) + "\">";
    for (const std::string& text : shared_) {
        strings += "<si><t>";
        appendEscaped(strings, text);
        strings += "</t></si>";
    }
    strings += "</sst>";

    std::string workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<workbookPr/><sheets><sheet name=\"";
    appendEscaped(workbook, sheetName_);
    workbook += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

    const std::pair<const char*, std::string_view> parts[] = {
        {"[Content_Types].xml", contentTypesXml},
        {"_rels/.rels", packageRelsXml},
        {"xl/workbook.xml", workbook},
        {"xl/_rels/workbook.xml.rels", workbookRelsXml},
        {"xl/styles.xml", stylesXml},
        {"xl/sharedStrings.xml", strings},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    int error = 0;
    std::unique_ptr<zip_t, ZipDiscard> archive(
        zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!archive) {
        throw std::runtime_error(file.string() + ": cannot be created");
    }
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        const zip_int64_t index =
            source == nullptr ? -1 : zip_file_add(archive.get(), name, source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throw std::runtime_error(file.string() + ": " + zip_strerror(archive.get()));
        }
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                 6);
    }
    if (zip_close(archive.get()) != 0) {
        throw std::runtime_error(file.string() + ": " + zip_strerror(archive.get()));
    }
    archive.release();
    return std::filesystem::file_size(file);
}

}  // namespace vexa::bench
