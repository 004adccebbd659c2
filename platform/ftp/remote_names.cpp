#include "platform/ftp/remote_names.h"

namespace vexa::ftp {

bool holdsControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && !holdsControlCharacter(name) &&
           name.find_first_of("/\\:") == std::string_view::npos;
}

}  // namespace vexa::ftp
