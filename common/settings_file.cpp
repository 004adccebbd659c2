#include "common/settings_file.h"

#include "platform/host/program_folder.h"

namespace vexa {

IniFile openSettingsFile() {
    return IniFile(host::programFolder() + "Vexa.ini");
}

}  // namespace vexa
