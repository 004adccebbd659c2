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

// An empty work area, LogImp.DBF with its seven tags, in a temporary folder of its own, open for
// writing in call sign order as the conversion program opens it.
class WorkArea {
public:
    WorkArea() : path_(tables::createWorkArea(folder_.path())) { reopen(); }

    tables::DbaseTable& cursor() { return *table_; }
    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

    // Appends a record with a call sign and the duplicate mark.
    void add(const std::string& callsign, bool duplicate = false) {
        table_->append();
        table_->setText("Callsign", callsign);
        table_->setBoolean("DUPEENTRY", duplicate);
        table_->post();
    }

    // Closes the table, so that another process can open it or its files can be checked as
    // another program would find them.
    void close() { table_.reset(); }
    void reopen() {
        table_.reset();
        table_ = std::make_unique<tables::DbaseTable>(path_, "CALLSIGN", tables::Access::readWrite);
    }

    // Each record in file order, read by a cursor of its own: the named fields as text ("" for
    // blank), dates as YYYY-MM-DD.
    std::vector<std::map<std::string, std::string>> records(
        const std::vector<std::string>& fields) const {
        tables::DbaseTable reader(path_, "", tables::Access::readOnly);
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
        return tables::DbaseTable(path_, "", tables::Access::readOnly).recordCount();
    }

private:
    TempFolder folder_;
    std::filesystem::path path_;
    std::unique_ptr<tables::DbaseTable> table_;
};

}  // namespace vexa::test
