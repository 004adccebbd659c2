#include "platform/host/program_folder.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vexa::host {

std::string programFolder() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        throw std::runtime_error("Cannot find the program's own file through /proc/self/exe: " +
                                 error.message());
    }
    std::string folder = executable.parent_path().string();
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

}  // namespace vexa::host
