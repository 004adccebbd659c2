#include "viewer/viewer_settings.h"

#include "common/password_decoding.h"

namespace vexa::viewer {

ViewerSettings readViewerSettings(const IniFile& settings) {
    ViewerSettings read;
    read.url = settings.readString("Online", "HomeURL", "");
    read.id = settings.readString("Online", "HomeID", "");
    read.password = settings.readString("Online", "HomePassword", "");
    read.folder = settings.readString("Online", "HomeFolder", "");
    read.port = settings.readString("Online", "HomePort", "");
    read.pasv = settings.readString("Online", "HomePasv", "");
    const PasswordScheme scheme = readPasswordScheme(settings);
    read.id = Decrypt(read.id, scheme);
    read.password = Decrypt(read.password, scheme);
    return read;
}

ftp::ServerSettings serverSettingsOf(const ViewerSettings& settings,
                                     const std::string& settingsPath) {
    const std::optional<int> port = parseIniInteger(settings.port);
    if (!port) {
        throw std::runtime_error("The FTP port \"" + settings.port +
                                 "\" (key HomePort of section " + "[Online] in " + settingsPath +
                                 ") is not a whole number");
    }
    return {settings.url, *port, settings.id, settings.password, settings.pasv == "TRUE"};
}

}  // namespace vexa::viewer
