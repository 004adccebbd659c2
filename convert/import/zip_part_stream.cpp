#include "convert/import/zip_part_stream.h"

#include <algorithm>
#include <optional>

#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

// A quarter of a megabyte a piece, four going round: enough that neither thread waits on the
// other for long, little enough that the part is never held.
constexpr std::size_t pieceSize = 256 * 1024;
constexpr int piecesInFlight = 4;

}  // namespace

ZipPartStream::ZipPartStream(zip_t* archive, const QString& path, const QString& partName,
                             zip_uint64_t size)
    : path_(path), partName_(partName), size_(size) {
    file_.reset(zip_fopen(archive, partName.toUtf8().constData(), 0));
    if (!file_) {
        failAt({path_}, QStringLiteral("the part \"%1\" cannot be read: %2")
                            .arg(partName_, QString::fromUtf8(zip_strerror(archive))));
    }
    for (int i = 0; i < piecesInFlight; ++i) {
        spare_.give(Piece{std::make_unique<char[]>(pieceSize), 0});
    }
    inflating_ = std::thread([this] { inflate(); });
}

ZipPartStream::~ZipPartStream() {
    filled_.abandon();
    spare_.abandon();
    inflating_.join();
}

void ZipPartStream::failDamaged(const QString& reason) const {
    failAt({path_}, QStringLiteral("the part \"%1\" is damaged (%2)").arg(partName_, reason));
}

void ZipPartStream::inflate() {
    try {
        zip_uint64_t total = 0;
        while (std::optional<Piece> piece = spare_.take()) {
            const zip_int64_t read = zip_fread(file_.get(), piece->bytes.get(), pieceSize);
            if (read < 0) {
                failDamaged(QString::fromUtf8(zip_file_strerror(file_.get())));
            }
            total += static_cast<zip_uint64_t>(read);
            // A part that inflates to more than the archive says could otherwise go on without
            // end.
            if (total > size_) {
                failDamaged(QStringLiteral("it is longer than the archive says"));
            }
            if (read == 0) {
                if (total != size_) {
                    failDamaged(QStringLiteral("it is shorter than the archive says"));
                }
                break;
            }
            piece->size = static_cast<std::size_t>(read);
            if (!filled_.give(std::move(*piece))) {
                break;
            }
        }
    } catch (...) {
        failure_ = std::current_exception();
    }
    filled_.close();
}

std::size_t ZipPartStream::read(std::span<char> buffer) {
    while (offset_ == current_.size) {
        if (current_.bytes) {
            current_.size = 0;
            spare_.give(std::move(current_));
            current_ = {};
            offset_ = 0;
        }
        std::optional<Piece> next = filled_.take();
        if (!next) {
            if (failure_) {
                std::rethrow_exception(failure_);
            }
            return 0;
        }
        current_ = std::move(*next);
        offset_ = 0;
    }
    const std::size_t size = std::min(buffer.size(), current_.size - offset_);
    std::copy_n(current_.bytes.get() + offset_, size, buffer.data());
    offset_ += size;
    return size;
}

}  // namespace vexa::importing
