#include "live/agent_settings.h"

#include "common/password_decoding.h"

namespace vexa::live {

AgentSettings readAgentSettings(const IniFile& settings) {
    AgentSettings read;
    read.monitorRefSeconds = settings.readString("Online", "MonitorRefSeconds", "10");
    read.loggingSeconds = settings.readString("Online", "LoggingSeconds", "10");
    read.homeURL = settings.readString("Online", "HomeURL", "localhost");
    read.homePort = settings.readString("Online", "HomePort", "21");
    read.homePasv = settings.readString("Online", "HomePasv", "false");
    read.homeFolder = settings.readString("Online", "HomeFolder", "VexaNets/");
    read.homeActiveNets = settings.readString("Online", "HomeActiveNets", "VexaNets/");
    read.homeID = settings.readString("Online", "HomeID", "none");
    read.homePassword = settings.readString("Online", "HomePassword", "none");
    const PasswordScheme scheme = readPasswordScheme(settings);
    read.homePassword = Decrypt(read.homePassword, scheme);
    read.homeID = Decrypt(read.homeID, scheme);
    read.top = settings.readInteger("ccL Position", "Top", 0);
    read.left = settings.readInteger("ccL Position", "Left", 0);
    read.trace = settings.readString("ProgramSettings", "Trace", "NO");
    return read;
}

void writeWindowPosition(IniFile& settings, int top, int left) {
    settings.writeInteger("ccL Position", "Top", top);
    settings.writeInteger("ccL Position", "Left", left);
}

}  // namespace vexa::live
