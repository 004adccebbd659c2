#pragma once

#include <string>

#include "common/ini_file.h"

namespace vexa::live {

// The agent's settings as its holders keep them: text, converted where they are used, with the
// user name and password already decoded.
struct AgentSettings {
    std::string monitorRefSeconds;  // lvMonitorRefSeconds
    std::string loggingSeconds;     // lvLoggingSeconds
    std::string homeURL;            // lvHomeURL
    std::string homePort;           // lvHomePort
    std::string homePasv;           // lvHomePasv
    std::string homeFolder;         // lvHomeFolder
    std::string homeActiveNets;     // lvHomeActiveNets
    std::string homeID;             // lvHomeID
    std::string homePassword;       // lvHomePassword
    int top = 0;
    int left = 0;
    std::string trace;  // lvTrace
};

// Reads and decodes the settings in the logger's order. An agent that was never configured
// sends its login to no one but this machine.
AgentSettings readAgentSettings(const IniFile& settings);

// Saves the window position, "Top" before "Left".
void writeWindowPosition(IniFile& settings, int top, int left);

}  // namespace vexa::live
