#pragma once

#include <array>
#include <string_view>

namespace vexa::backup {

// The masks of the logger's tables that a backup stores, one add per mask, in this order.
inline constexpr std::array<std::string_view, 12> backupMasks = {
    "contacts.*", "members.*", "codetable.*", "county.*", "logimp.*", "myqth.*",
    "netsched.*", "option.*",  "qslmsg.*",    "rb*.*",    "states.*", "StationConfig.*"};

// A table the restore offers: its check box, where the box stands, and the files it restores.
struct RestoreTable {
    std::string_view checkBox;
    std::string_view caption;
    std::string_view mask;
    int column;  // 1 is the left column
    int row;     // 1 is the top row
};

// In the order the restore takes them. The report tables that a backup stores through "rb*.*"
// come back one by one, so other files beginning with rb are stored but never restored.
inline constexpr std::array<RestoreTable, 16> restoreTables = {{
    {"cbContacts", "Contacts", "contacts.*", 1, 1},
    {"cbMembers", "Members", "members.*", 1, 2},
    {"cbCodeTable", "CodeTable", "codetable.*", 1, 3},
    {"cbCounty", "County", "county.*", 1, 4},
    {"cbLogImp", "LogImp", "logimp.*", 1, 5},
    {"cbMyQTH", "MyQTH", "myqth.*", 1, 6},
    {"cbNetSched", "NetSched", "netsched.*", 2, 1},
    {"cbOption", "Option", "option.*", 2, 2},
    {"cbQSLMsg", "QSLMsg", "qslmsg.*", 2, 4},
    {"cbrbField", "rbField", "rbfield.*", 3, 1},
    {"cbrbFolder", "rbFolder", "rbfolder.*", 3, 2},
    {"cbrbItem", "rbItem", "rbitem.*", 3, 3},
    {"cbrbJoin", "rbJoin", "rbjoin.*", 3, 4},
    {"cbrbTable", "rbTable", "rbtable.*", 3, 5},
    {"cbStates", "States", "states.*", 2, 5},
    {"cbStationConfig", "Station Config", "StationConfig.*", 2, 3},
}};

}  // namespace vexa::backup
