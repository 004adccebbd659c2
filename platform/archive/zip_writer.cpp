#include "platform/archive/zip_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/archive/archive_error.h"
#include "platform/archive/dos_time.h"
#include "platform/archive/oem_name.h"
#include "platform/archive/parallel_deflate.h"

namespace vexa::archive {
namespace {

constexpr std::uint32_t localHeaderSignature = 0x04034b50;
constexpr std::uint32_t centralHeaderSignature = 0x02014b50;
constexpr std::uint32_t endRecordSignature = 0x06054b50;
constexpr std::uint16_t versionDeflate = 20;  // 2.0
// The maker system in the upper byte tells readers how to take unflagged names: MS-DOS names
// are OEM. Info-ZIP's unzip converts the names of MS-DOS entries from OEM even when they carry
// the UTF-8 flag, so UTF-8 names are marked as made on Windows NTFS instead.
constexpr std::uint16_t madeOnMsDos = 0 << 8;
constexpr std::uint16_t madeOnNtfs = 11 << 8;
constexpr std::uint16_t flagMaximumCompression = 2;  // deflate option bits 1-2: "maximum"
constexpr std::uint16_t flagUtf8Name = 1 << 11;
constexpr std::uint16_t methodDeflate = 8;
constexpr std::uint32_t dosReadOnly = 0x01;
constexpr std::uint32_t dosArchive = 0x20;
constexpr std::uint64_t zipFieldLimit = 0xFFFFFFFF;
constexpr std::size_t zipEntryLimit = 0xFFFF;

void put16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

unsigned defaultCompressionWorkers() {
    return std::max(1u, std::thread::hardware_concurrency());
}

ZipWriter::ZipWriter(std::filesystem::path archivePath, unsigned workers)
    : file_(std::move(archivePath)), workers_(workers) {}

bool ZipWriter::add(const std::filesystem::path& source, std::string_view entryName,
                    const ByteProgress& progress) {
    const std::filesystem::path& archive = file_.target();
    if (abandoned_) {
        throw ArchiveError("Cannot add " + source.string() + " to " + archive.string() +
                           ": the archive was abandoned");
    }
    std::unique_ptr<std::FILE, FileCloser> input(std::fopen(source.c_str(), "rb"));
    struct stat status {};
    if (!input || ::fstat(::fileno(input.get()), &status) != 0) {
        throwUnreadable(source, errno);
    }
    const Mark before = mark();
    const std::uint64_t offset = before.offset;
    if (records_.size() >= zipEntryLimit ||
        static_cast<std::uint64_t>(status.st_size) >= zipFieldLimit || offset >= zipFieldLimit) {
        throw ArchiveError("Cannot add " + source.string() + " to " + archive.string() +
                           ": a ZIP archive without ZIP64 extensions cannot hold more than 4 GiB "
                           "or 65535 entries");
    }

    const EntryName name = toEntryName(entryName);
    const DosDateTime stamp = toDosDateTime(status.st_mtime);
    const std::uint16_t flags = flagMaximumCompression | (name.utf8 ? flagUtf8Name : 0);
    std::string local;
    put32(local, localHeaderSignature);
    put16(local, versionDeflate);
    put16(local, flags);
    put16(local, methodDeflate);
    put16(local, stamp.time);
    put16(local, stamp.date);
    const std::size_t sizesAt = local.size();
    local.append(12, '\0');  // CRC and sizes, filled in once the data is written
    put16(local, static_cast<std::uint16_t>(name.bytes.size()));
    put16(local, 0);
    local += name.bytes;
    if (std::fwrite(local.data(), 1, local.size(), file_.stream()) != local.size()) {
        throwSystemError("Cannot write", archive, errno);
    }

    std::optional<DeflatedFile> data;
    try {
        data = deflateFile(input.get(), source, file_.stream(), archive, workers_, progress);
    } catch (const SourceUnreadable&) {
        rollback(before);
        throw;
    }
    if (!data) {
        abandoned_ = true;
        return false;
    }
    const std::uint64_t end = offset + local.size() + data->compressedSize;
    if (data->size >= zipFieldLimit || end >= zipFieldLimit) {
        throw ArchiveError("Cannot add " + source.string() + " to " + archive.string() +
                           ": a ZIP archive without ZIP64 extensions cannot hold more than 4 GiB");
    }
    std::string sizes;
    put32(sizes, data->crc);
    put32(sizes, static_cast<std::uint32_t>(data->compressedSize));
    put32(sizes, static_cast<std::uint32_t>(data->size));
    if (std::fseek(file_.stream(), static_cast<long>(offset + sizesAt), SEEK_SET) != 0 ||
        std::fwrite(sizes.data(), 1, sizes.size(), file_.stream()) != sizes.size() ||
        std::fseek(file_.stream(), static_cast<long>(end), SEEK_SET) != 0) {
        throwSystemError("Cannot write", archive, errno);
    }

    CentralRecord record;
    put32(record.header, centralHeaderSignature);
    put16(record.header, versionDeflate | (name.utf8 ? madeOnNtfs : madeOnMsDos));
    put16(record.header, versionDeflate);
    put16(record.header, flags);
    put16(record.header, methodDeflate);
    put16(record.header, stamp.time);
    put16(record.header, stamp.date);
    record.header += sizes;
    put16(record.header, static_cast<std::uint16_t>(name.bytes.size()));
    put16(record.header, 0);  // extra field
    put16(record.header, 0);  // comment
    put16(record.header, 0);  // disk
    put16(record.header, 0);  // internal attributes
    put32(record.header, dosArchive | ((status.st_mode & S_IWUSR) ? 0 : dosReadOnly));
    put32(record.header, static_cast<std::uint32_t>(offset));
    record.name = name.bytes;
    records_.push_back(std::move(record));
    return true;
}

std::uint64_t ZipWriter::position() const {
    const long position = std::ftell(file_.stream());
    if (position < 0) {
        throwSystemError("Cannot write", file_.target(), errno);
    }
    return static_cast<std::uint64_t>(position);
}

ZipWriter::Mark ZipWriter::mark() const {
    return Mark{position(), records_.size()};
}

void ZipWriter::rollback(const Mark& mark) {
    if (std::fflush(file_.stream()) != 0 ||
        ::ftruncate(::fileno(file_.stream()), static_cast<off_t>(mark.offset)) != 0 ||
        std::fseek(file_.stream(), static_cast<long>(mark.offset), SEEK_SET) != 0) {
        throwSystemError("Cannot write", file_.target(), errno);
    }
    records_.resize(mark.entries);
}

void ZipWriter::commit() {
    const std::filesystem::path& archive = file_.target();
    if (abandoned_) {
        throw ArchiveError("Cannot complete " + archive.string() + ": the archive was abandoned");
    }
    const std::uint64_t directoryStart = position();
    std::string directory;
    for (const CentralRecord& record : records_) {
        directory += record.header;
        directory += record.name;
    }
    if (directoryStart + directory.size() >= zipFieldLimit) {
        throw ArchiveError("Cannot complete " + archive.string() +
                           ": a ZIP archive without ZIP64 extensions cannot hold more than 4 GiB");
    }
    const auto count = static_cast<std::uint16_t>(records_.size());
    std::string end;
    put32(end, endRecordSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, count);
    put16(end, count);
    put32(end, static_cast<std::uint32_t>(directory.size()));
    put32(end, static_cast<std::uint32_t>(directoryStart));
    put16(end, 0);
    directory += end;
    if (std::fwrite(directory.data(), 1, directory.size(), file_.stream()) != directory.size()) {
        throwSystemError("Cannot write", archive, errno);
    }
    file_.commit();
}

}  // namespace vexa::archive
