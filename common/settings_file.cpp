#include "common/settings_file.h"

namespace vexa {

IniFile openSettingsFile(const std::string& programFolder) {
    return IniFile(programFolder + "Vexa.ini");
}

}  // namespace vexa
