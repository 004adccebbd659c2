#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/table_files.h"
#include "tests/support/temp_folder.h"

namespace vexa::test {

// A logger's folder as the backup finds it: tables of every set in mixed-case names, extra
// files that begin with rb, the logger's other files, a subfolder with a table of its own, a
// folder named like a table, and a read-only table.
class LoggerFolder {
public:
    LoggerFolder() {
        std::filesystem::create_directories(folder_ / "sub");
        std::filesystem::create_directories(folder_ / "rbdir.d");
        std::uint32_t seed = 1;
        for (const char* name : tableNames()) {
            tables_[name] =
                tableLikeBytes(name == std::string("Contacts.DB") ? 900000 : 20000, seed++);
            writeBytes(path() / name, tables_[name]);
        }
        for (const char* name : {"Vexa.ini", "version.txt", "VexaBackup", "MyFields.txt",
                                 "ContactsOld.DB", "sub/Contacts.DB"}) {
            writeBytes(path() / name, std::string("not a table: ") + name);
        }
        writeBytes(path() / "version.txt", "5.00\r\n");
        std::filesystem::permissions(path() / "Option.DB", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::group_read);
    }

    // In the order a backup stores them: mask by mask, by name within a mask.
    static const std::vector<const char*>& tableNames() {
        static const std::vector<const char*> names = {
            "CONTACTS.PX",     "Contacts.DB", "contacts.MB", "Members.db", "CodeTable.DB",
            "County.DB",       "LOGIMP.MDX",  "LogImp.DBF",  "MyQTH.DB",   "NetSched.DB",
            "Option.DB",       "QSLMsg.DB",   "RBEXTRA.x",   "rbField.DB", "rbFolder.DB",
            "rbItem.DB",       "rbJoin.DB",   "rbTable.DB",  "rbnoext",    "States.DB",
            "StationConfig.DB"};
        return names;
    }

    const std::filesystem::path& path() const { return folder_.path(); }
    const std::map<std::string, std::string>& tables() const { return tables_; }

private:
    TempFolder folder_;
    std::map<std::string, std::string> tables_;
};

}  // namespace vexa::test
