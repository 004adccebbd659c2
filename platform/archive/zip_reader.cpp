#include "platform/archive/zip_reader.h"

#include <zip.h>

#include <cerrno>
#include <chrono>
#include <memory>

#include "platform/archive/archive_error.h"
#include "platform/archive/temporary_file.h"

namespace vexa::archive {
namespace {

std::string errorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

zip_flags_t nameEncoding(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_DOS) {
        return ZIP_FL_ENC_STRICT;
    }
    // Other makers (Info-ZIP on Unix, Python) store the local, nowadays UTF-8, names unflagged.
    return ZIP_FL_ENC_GUESS;
}

}  // namespace

ZipReader::ZipReader(std::filesystem::path archivePath) : path_(std::move(archivePath)) {
    int code = 0;
    archive_ = zip_open(path_.c_str(), ZIP_RDONLY, &code);
    if (archive_ == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = errorText(&error);
        zip_error_fini(&error);
        throw ArchiveError("Cannot open the archive " + path_.string() + ": " + reason);
    }
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        const char* name = zip_get_name(archive_, index, nameEncoding(archive_, index));
        if (name == nullptr || zip_stat_index(archive_, index, 0, &stat) != 0) {
            const std::string reason = errorText(zip_get_error(archive_));
            zip_discard(archive_);
            throw ArchiveError("Cannot read entry " + std::to_string(i + 1) + " of the archive " +
                               path_.string() + ": " + reason);
        }
        entries_.push_back(ZipEntry{index, name, stat.size});
    }
}

ZipReader::~ZipReader() {
    zip_discard(archive_);
}

bool ZipReader::extract(const ZipEntry& entry, const std::filesystem::path& target,
                        const ByteProgress& progress) {
    const auto fail = [&](const std::string& reason) -> ArchiveError {
        return ArchiveError("Cannot extract " + entry.name + " from the archive " + path_.string() +
                            ": " + reason);
    };
    zip_stat_t stat;
    if (zip_stat_index(archive_, entry.index, 0, &stat) != 0) {
        throw fail(errorText(zip_get_error(archive_)));
    }
    std::unique_ptr<zip_file_t, EntryCloser> input(zip_fopen_index(archive_, entry.index, 0));
    if (!input) {
        throw fail(errorText(zip_get_error(archive_)));
    }
    TemporaryFile output(target);
    std::vector<char> buffer(256 * 1024);
    std::uint64_t done = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(input.get(), buffer.data(), buffer.size());
        if (got < 0) {
            throw fail(errorText(zip_file_get_error(input.get())));
        }
        if (got == 0) {
            break;
        }
        if (std::fwrite(buffer.data(), 1, static_cast<std::size_t>(got), output.stream()) !=
            static_cast<std::size_t>(got)) {
            throwSystemError("Cannot write", target, errno);
        }
        done += static_cast<std::uint64_t>(got);
        if (!progress(done)) {
            return false;
        }
    }
    if (done != entry.size) {
        throw fail("the entry holds " + std::to_string(done) + " bytes instead of " +
                   std::to_string(entry.size));
    }
    if ((stat.valid & ZIP_STAT_MTIME) != 0) {
        const auto modified =
            std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(stat.mtime));
        const auto modifiedAt =
            std::chrono::time_point_cast<std::filesystem::file_time_type::duration>(modified);
        output.commit(&modifiedAt);
    } else {
        output.commit();
    }
    return true;
}

}  // namespace vexa::archive
