#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/tables/dbase_create.h"
#include "platform/tables/dbase_table.h"
#include "tests/support/temp_folder.h"

namespace vexa::test {

// An empty work area, LogImp.DBF with its seven tags, in a temporary folder of its own, open in
// call sign order as the conversion program opens it.
class WorkArea {
public:
    WorkArea()
        : path_(tables::createWorkArea(folder_.path())),
          table_(
              std::make_unique<tables::DbaseTable>(path_, "CALLSIGN", tables::Access::readWrite)) {}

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

    // Closes the table, so that its files can be checked as another program would find them.
    void close() { table_.reset(); }

private:
    TempFolder folder_;
    std::filesystem::path path_;
    std::unique_ptr<tables::DbaseTable> table_;
};

}  // namespace vexa::test
