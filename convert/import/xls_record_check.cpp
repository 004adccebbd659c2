#include "convert/import/xls_record_check.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

constexpr std::uint32_t endOfChain = 0xFFFFFFFE;
constexpr std::uint32_t freeSector = 0xFFFFFFFF;

class Bytes {
public:
    explicit Bytes(const QByteArray& bytes) : bytes_(bytes) {}
    bool has(std::uint64_t offset, std::uint64_t length) const {
        return offset + length <= static_cast<std::uint64_t>(bytes_.size());
    }
    std::uint32_t u8(std::uint64_t offset) const {
        return static_cast<std::uint8_t>(bytes_[static_cast<qsizetype>(offset)]);
    }
    std::uint32_t u16(std::uint64_t offset) const { return u8(offset) | u8(offset + 1) << 8; }
    std::uint32_t u32(std::uint64_t offset) const { return u16(offset) | u16(offset + 2) << 16; }
    QByteArray mid(std::uint64_t offset, std::uint64_t length) const {
        return bytes_.mid(static_cast<qsizetype>(offset), static_cast<qsizetype>(length));
    }

private:
    const QByteArray& bytes_;
};

// The streams of a compound file, as far as is needed to find the workbook stream.
class CompoundFile {
public:
    CompoundFile(const QByteArray& bytes, const QString& file) : bytes_(bytes), file_(file) {}

    std::optional<QByteArray> workbookStream() {
        const Bytes b(bytes_);
        if (!b.has(0, 512) || bytes_.left(8) != QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
            return std::nullopt;
        }
        const std::uint32_t sectorShift = b.u16(0x1E);
        const std::uint32_t miniShift = b.u16(0x20);
        if (sectorShift < 7 || sectorShift > 16 || miniShift > sectorShift) {
            damaged();
        }
        sectorSize_ = 1u << sectorShift;
        miniSize_ = 1u << miniShift;
        sectorCount_ = static_cast<std::uint32_t>(
            (static_cast<std::uint64_t>(bytes_.size()) + sectorSize_ - 1) / sectorSize_);
        readFat(b);
        const QByteArray directory = chain(b.u32(0x30), fat_, sectorSize_, nullptr, UINT64_MAX);
        const QByteArray miniFatBytes = chain(b.u32(0x3C), fat_, sectorSize_, nullptr, UINT64_MAX);
        for (qsizetype at = 0; at + 4 <= miniFatBytes.size(); at += 4) {
            miniFat_.push_back(Bytes(miniFatBytes).u32(static_cast<std::uint64_t>(at)));
        }
        const Bytes entries(directory);
        const std::uint32_t cutoff = b.u32(0x38);
        QByteArray miniStream;
        for (std::uint64_t at = 0; entries.has(at, 128); at += 128) {
            const std::uint32_t type = entries.u8(at + 66);
            if (type != 0 && entries.u16(at + 64) > 64) {
                damaged();
            }
            const std::uint32_t start = entries.u32(at + 116);
            const std::uint32_t size = entries.u32(at + 120);
            if (type == 5) {
                miniStream = chain(start, fat_, sectorSize_, nullptr, size);
                continue;
            }
            QString name =
                QString::fromUtf16(reinterpret_cast<const char16_t*>(directory.constData() + at),
                                   std::min<qsizetype>(entries.u16(at + 64) / 2, 32));
            while (name.endsWith(QChar(0))) {
                name.chop(1);
            }
            if (type != 2 || (name != QLatin1String("Workbook") && name != QLatin1String("Book"))) {
                continue;
            }
            if (size < cutoff) {
                return chain(start, miniFat_, miniSize_, &miniStream, size);
            }
            return chain(start, fat_, sectorSize_, nullptr, size);
        }
        return std::nullopt;
    }

private:
    [[noreturn]] void damaged() const {
        failAt({file_}, QStringLiteral("the workbook is damaged (its compound file structure)"));
    }

    void readFat(const Bytes& b) {
        std::vector<std::uint32_t> fatSectors;
        for (std::uint32_t i = 0; i < 109; ++i) {
            fatSectors.push_back(b.u32(0x4C + 4 * i));
        }
        std::uint32_t next = b.u32(0x44);
        for (std::uint32_t steps = 0; next < endOfChain - 3; ++steps) {
            const std::uint64_t offset = (static_cast<std::uint64_t>(next) + 1) * sectorSize_;
            if (steps > sectorCount_ || !b.has(offset, sectorSize_)) {
                damaged();
            }
            for (std::uint32_t i = 0; i + 1 < sectorSize_ / 4; ++i) {
                fatSectors.push_back(b.u32(offset + 4 * i));
            }
            next = b.u32(offset + sectorSize_ - 4);
        }
        for (const std::uint32_t sector : fatSectors) {
            if (sector == freeSector || sector == endOfChain) {
                continue;
            }
            const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
            if (!b.has(offset, sectorSize_)) {
                damaged();
            }
            for (std::uint32_t i = 0; i < sectorSize_ / 4; ++i) {
                fat_.push_back(b.u32(offset + 4 * i));
            }
        }
    }

    // The bytes of a chain of sectors, from the file itself or (with `container`) from the mini
    // stream; at most `size` bytes.
    QByteArray chain(std::uint32_t start, const std::vector<std::uint32_t>& table,
                     std::uint32_t unit, const QByteArray* container, std::uint64_t size) const {
        QByteArray out;
        const bool mini = container != nullptr;
        const Bytes source(mini ? *container : bytes_);
        std::uint32_t sector = start;
        for (std::size_t steps = 0;
             sector != endOfChain && static_cast<std::uint64_t>(out.size()) < size; ++steps) {
            const std::uint64_t offset = mini ? static_cast<std::uint64_t>(sector) * unit
                                              : (static_cast<std::uint64_t>(sector) + 1) * unit;
            if (steps > table.size() || sector >= table.size() || !source.has(offset, unit)) {
                damaged();
            }
            out += source.mid(offset, unit);
            sector = table[sector];
        }
        if (size != UINT64_MAX) {
            if (static_cast<std::uint64_t>(out.size()) < size) {
                damaged();
            }
            out.truncate(static_cast<qsizetype>(size));
        }
        return out;
    }

    const QByteArray& bytes_;
    const QString& file_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t miniSize_ = 64;
    std::uint32_t sectorCount_ = 0;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
};

// Where the text of a record starts and how many bytes it needs; nothing for other records.
std::optional<std::uint64_t> textEnd(const Bytes& record, std::uint32_t type, std::uint32_t length,
                                     bool biff8) {
    auto needs = [&](std::uint64_t header, std::uint64_t countAt, bool wideCount,
                     std::optional<std::uint64_t> flagsAt) -> std::optional<std::uint64_t> {
        if (length < header) {
            return header;
        }
        const std::uint64_t count = wideCount ? record.u16(countAt) : record.u8(countAt);
        const bool wide = flagsAt && (record.u8(*flagsAt) & 1) != 0;
        return header + count * (wide ? 2 : 1);
    };
    switch (type) {
        case 0x0204:  // LABEL
            return biff8 ? needs(9, 6, true, 8) : needs(8, 6, true, std::nullopt);
        case 0x0085:  // BOUNDSHEET
            return biff8 ? needs(8, 6, false, 7) : needs(7, 6, false, std::nullopt);
        case 0x041E:  // FORMAT
            return biff8 ? needs(5, 2, true, 4) : needs(3, 2, false, std::nullopt);
        default:
            return std::nullopt;
    }
}

}  // namespace

void checkXlsRecords(const QByteArray& bytes, const QString& file) {
    const std::optional<QByteArray> stream = CompoundFile(bytes, file).workbookStream();
    if (!stream) {
        return;
    }
    const Bytes s(*stream);
    bool biff8 = false;
    for (std::uint64_t at = 0; s.has(at, 4);) {
        const std::uint32_t type = s.u16(at);
        const std::uint32_t length = s.u16(at + 2);
        if (!s.has(at + 4, length)) {
            failAt({file}, QStringLiteral("the workbook is damaged (a record runs past its end)"));
        }
        const QByteArray body = s.mid(at + 4, length);
        const Bytes record(body);
        if (type == 0x0809 && length >= 2) {
            biff8 = record.u16(0) == 0x0600;
        }
        const std::optional<std::uint64_t> end = textEnd(record, type, length, biff8);
        if (end && *end > length) {
            failAt({file}, QStringLiteral("the workbook is damaged (a text runs past its record)"));
        }
        at += 4 + length;
    }
}

}  // namespace vexa::importing
