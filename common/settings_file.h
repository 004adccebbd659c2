#pragma once

#include "common/ini_file.h"

namespace vexa {

// The logger's settings file "Vexa.ini" in the program folder (which ends with a delimiter). The
// object is meant to be dropped after a few reads or writes.
IniFile openSettingsFile(const std::string& programFolder);

}  // namespace vexa
