#pragma once

#include <cstdint>
#include <span>

#include "platform/tables/table_file.h"

namespace vexa::tables {

// The bytes of an open file, read without a system call each: the file is mapped for reading, up
// to a fixed reach, so that it may grow (by our writes or another program's) without a new
// mapping. Another program may also shorten the file; reading what it no longer holds throws
// TableError naming the file instead of ending the process with SIGBUS, and so does every later
// read through this view. Where the file cannot be mapped, reads go through the file instead.
//
// A view of a file open for writing may also change bytes the file already holds, without a
// system call: they reach the file's cache, where every reader sees them and a process that
// ends at any later moment leaves them written, as a write through the file would.
class FileView {
public:
    FileView(const TableFile& file, std::uint64_t reach);
    FileView(TableFile& file, std::uint64_t reach);
    ~FileView();
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;

    // Copies exactly bytes.size() bytes from offset (beyond the reach, through the file).
    void readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const;
    // Changes bytes that lie within the file (a file that turns out shorter throws); only a view
    // of a file open for writing.
    void overwriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // The mapped bytes from offset on, to be read in place without a copy; nullptr where they lie
    // beyond the reach or the file is not mapped. The caller keeps to bytes the file held when it
    // was opened or has written since, and trusts what it read only once checkIntact() returns.
    const std::uint8_t* mapped(std::uint64_t offset, std::size_t size) const;
    // Throws TableError naming the file when a read through the mapping found the file shortened.
    void checkIntact() const;

private:
    FileView(const TableFile& file, TableFile* writableFile, std::uint64_t reach);

    const TableFile& file_;
    TableFile* writableFile_;
    std::uint64_t reach_;
    std::uint8_t* start_ = nullptr;
    int slot_ = -1;
};

}  // namespace vexa::tables
