#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexa::bench {

// A workbook of one sheet, laid out as Excel saves one: text in the shared string table, numbers
// and serial date-times as values, dates and times shown through number formats of their own in
// styles.xml. Rows are written one after the other, cells from column A on.
class XlsxFileWriter {
public:
    explicit XlsxFileWriter(std::string sheetName);

    void beginRow();
    void text(std::string_view utf8);
    void number(double value);
    // A whole day, days since 30 December 1899, shown as "m/d/yyyy".
    void date(int serialDay);
    // A time of day as a fraction of a day, shown as "hh:mm".
    void time(double dayFraction);

    // Writes the workbook, compressed as Excel does, and returns its size in bytes.
    std::uintmax_t save(const std::filesystem::path& file) const;

private:
    enum class Style { general, date, time };
    void cell(std::string_view type, Style style, std::string_view value);

    std::string sheetName_;
    std::string sheetData_;
    std::unordered_map<std::string, std::size_t> sharedIndex_;
    std::vector<std::string> shared_;
    std::size_t textCells_ = 0;
    long long row_ = 0;
    int column_ = 0;
};

}  // namespace vexa::bench
