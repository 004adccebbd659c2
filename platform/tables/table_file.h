#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace vexa::tables {

// One open table file: positioned reads and writes that either complete or throw TableError
// naming the file, and the lock that keeps two writers apart.
class TableFile {
public:
    enum class Mode { read, readWrite, createNew };

    TableFile(std::filesystem::path path, Mode mode);
    ~TableFile();
    TableFile(const TableFile&) = delete;
    TableFile& operator=(const TableFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    const std::string& name() const { return name_; }
    bool writable() const { return mode_ != Mode::read; }
    // For mapping the file (FileView).
    int descriptor() const { return fd_; }

    std::uint64_t size() const;
    // Reads exactly bytes.size() bytes; a file that ends earlier is an error.
    void readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
    void writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void truncate(std::uint64_t size);
    void flush();

    // Holds the table for writing: another program holding it gets an error naming the file.
    // Lock records belong to the open file, so a second cursor in the same process conflicts too.
    void lockForWriting();

private:
    std::filesystem::path path_;
    std::string name_;
    Mode mode_;
    int fd_ = -1;
};

}  // namespace vexa::tables
