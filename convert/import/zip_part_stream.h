#pragma once

#include <zip.h>

#include <QString>
#include <cstddef>
#include <exception>
#include <memory>
#include <span>
#include <thread>

#include "convert/import/handoff.h"

namespace vexa::importing {

// One part of a ZIP archive, inflated on a thread of its own a few pieces ahead of the reader, so
// that inflating and whatever reads the part share the work, and the part is never held whole.
// The archive must not be used otherwise until the stream is gone.
class ZipPartStream {
public:
    // Starts on the part `partName` of the archive, which the caller has checked exists and
    // inflates to `size` bytes. Throws ImportError naming the file and the part when it cannot
    // be opened.
    ZipPartStream(zip_t* archive, const QString& path, const QString& partName, zip_uint64_t size);
    ZipPartStream(const ZipPartStream&) = delete;
    ZipPartStream& operator=(const ZipPartStream&) = delete;
    ~ZipPartStream();

    // Fills the start of `buffer` with the next bytes of the part and returns how many, 0 at its
    // end. Throws ImportError naming the file and the part when the part is damaged: when it
    // cannot be inflated, fails its checksum, or is longer or shorter than the archive says.
    std::size_t read(std::span<char> buffer);

private:
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    struct FileClose {
        void operator()(zip_file_t* file) const { zip_fclose(file); }
    };

    void inflate();
    [[noreturn]] void failDamaged(const QString& reason) const;

    QString path_;
    QString partName_;
    zip_uint64_t size_;
    std::unique_ptr<zip_file_t, FileClose> file_;
    Handoff<Piece> filled_;
    Handoff<Piece> spare_;
    std::exception_ptr failure_;  // set by the inflating thread before it closes `filled_`
    Piece current_;
    std::size_t offset_ = 0;  // in `current_`
    std::thread inflating_;
};

}  // namespace vexa::importing
