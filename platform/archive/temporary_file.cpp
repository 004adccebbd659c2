#include "platform/archive/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include "platform/archive/archive_error.h"

namespace vexa::archive {

TemporaryFile::TemporaryFile(std::filesystem::path target) : target_(std::move(target)) {
    std::random_device random;
    int descriptor = -1;
    for (int attempt = 0; descriptor < 0; ++attempt) {
        std::string name = ".";
        name += target_.filename().string();
        name += ".tmp";
        name += std::to_string(random() % 1000000);
        path_ = target_;
        path_.replace_filename(name);
        descriptor = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && (errno != EEXIST || attempt == 100)) {
            throwSystemError("Cannot create", target_, errno);
        }
    }
    stream_ = ::fdopen(descriptor, "wb+");
    if (stream_ == nullptr) {
        const int error = errno;
        ::close(descriptor);
        ::unlink(path_.c_str());
        throwSystemError("Cannot create", target_, error);
    }
}

TemporaryFile::~TemporaryFile() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        ::unlink(path_.c_str());
    }
}

void TemporaryFile::commit(const std::filesystem::file_time_type* modificationTime) {
    if (std::fflush(stream_) != 0 || ::fsync(::fileno(stream_)) != 0) {
        throwSystemError("Cannot write", target_, errno);
    }
    const int closed = std::fclose(stream_);
    stream_ = nullptr;
    const int closeError = errno;
    std::error_code error;
    if (closed != 0) {
        error = std::error_code(closeError, std::generic_category());
    } else if (modificationTime != nullptr) {
        std::filesystem::last_write_time(path_, *modificationTime, error);
    }
    if (!error) {
        std::filesystem::rename(path_, target_, error);
    }
    if (error) {
        ::unlink(path_.c_str());
        throwSystemError("Cannot write", target_, error.value());
    }
}

}  // namespace vexa::archive
