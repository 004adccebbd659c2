#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "tests/support/temp_folder.h"

namespace vexa::test {

// An empty work area in a temporary folder, open for writing in call sign order as the main
// window opens it, and read back in record order.
class ImportWorkArea {
public:
    ImportWorkArea() : dbf_(tables::createWorkArea(folder_.path())) { reopen(); }

    tables::TableCursor& cursor() { return *table_; }
    const std::filesystem::path& folder() const { return folder_.path(); }
    const std::filesystem::path& dbf() const { return dbf_; }

    // Lets another process open the table for writing.
    void close() { table_.reset(); }

    void reopen() {
        table_.reset();
        table_ = std::make_unique<tables::DbaseTable>(dbf_, "CALLSIGN", tables::Access::readWrite);
    }

    // Each record in file order: the named fields as text ("" for blank), dates as YYYY-MM-DD.
    std::vector<std::map<std::string, std::string>> records(
        const std::vector<std::string>& fields) const {
        tables::DbaseTable reader(dbf_, "", tables::Access::readOnly);
        std::vector<std::map<std::string, std::string>> rows;
        for (reader.first(); !reader.eof(); reader.next()) {
            std::map<std::string, std::string> row;
            for (const std::string& field : fields) {
                if (field == "Date") {
                    row[field] =
                        reader.isBlank(field)
                            ? ""
                            : tables::isoDateText(tables::calendarDateOf(reader.date(field)));
                } else {
                    row[field] = reader.text(field);
                }
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    std::size_t recordCount() const {
        return tables::DbaseTable(dbf_, "", tables::Access::readOnly).recordCount();
    }

private:
    TempFolder folder_;
    std::filesystem::path dbf_;
    std::unique_ptr<tables::DbaseTable> table_;
};

}  // namespace vexa::test
