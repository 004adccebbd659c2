#pragma once

#include "common/ini_file.h"

namespace vexa {

// The logger's settings file "Vexa.ini" in the program folder. The path is built anew at every
// call, and the object is meant to be dropped after a few reads or writes.
IniFile openSettingsFile();

}  // namespace vexa
