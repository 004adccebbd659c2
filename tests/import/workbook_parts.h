#pragma once

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vexa::test {

// A workbook written part by part, to show how small and damaged ones are met.
inline void writeZip(const std::filesystem::path& path,
                     const std::vector<std::pair<std::string, std::string>>& parts) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, text] : parts) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// The workbook's parts that lead to its one sheet, "Log".
inline const std::string rels =
    "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
    "</Relationships>";
inline const std::string workbook =
    "<workbook><workbookPr date1904=\"1\"/><sheets><sheet name=\"Log\" r:id=\"rId1\" "
    "xmlns:r=\"urn:r\"/></sheets></workbook>";

inline std::string sheetWith(const std::string& cells) {
    return "<worksheet><sheetData>" + cells + "</sheetData></worksheet>";
}

// A workbook whose sheet "Log" holds these rows.
inline void writeWorkbook(const std::filesystem::path& path, const std::string& rows) {
    writeZip(path, {{"xl/_rels/workbook.xml.rels", rels},
                    {"xl/workbook.xml", workbook},
                    {"xl/worksheets/sheet1.xml", sheetWith(rows)}});
}

}  // namespace vexa::test
