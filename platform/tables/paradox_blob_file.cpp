#include "platform/tables/paradox_blob_file.h"

#include <vector>

#include "platform/tables/little_endian.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

constexpr std::uint32_t mbBlockSize = 4096;
constexpr std::uint8_t singleBlobBlock = 2;
constexpr std::uint8_t sharedBlobBlock = 3;
constexpr std::uint8_t ownBlockSlot = 0xFF;
constexpr std::uint32_t singleBlobHeader = 9;
constexpr std::uint32_t slotTable = 12;
constexpr std::uint32_t slotSize = 5;
constexpr std::uint32_t slotsPerBlock = 64;

struct BlobPointer {
    std::uint32_t offset;
    std::uint32_t length;
};

BlobPointer pointerOf(const std::uint8_t* value, const ParadoxField& field) {
    const std::uint8_t* tail = value + field.width - 10;
    return {readU32(tail), readU32(tail + 4)};
}

}  // namespace

std::uint32_t blobOffset(const std::uint8_t* value, const ParadoxField& field) {
    return pointerOf(value, field).offset;
}

bool blobInLeader(const std::uint8_t* value, const ParadoxField& field, std::string& content) {
    const BlobPointer p = pointerOf(value, field);
    if (p.offset != 0) {
        return false;
    }
    const std::uint32_t leader = field.width - 10U;
    content.assign(reinterpret_cast<const char*>(value), std::min(p.length, leader));
    return p.length <= leader;
}

ParadoxBlobFile::ParadoxBlobFile(const std::filesystem::path& path)
    : file_(path, TableFile::Mode::read), size_(file_.size()) {
    if (size_ < mbBlockSize) {
        fail(file_.name(), "is too short to be a Paradox BLOB file");
    }
}

std::string ParadoxBlobFile::read(const std::uint8_t* value, const ParadoxField& field,
                                  std::uint32_t record) const {
    std::string content;
    if (blobInLeader(value, field, content)) {
        return content;
    }
    const BlobPointer p = pointerOf(value, field);
    const auto refuse = [&](const std::string& problem) {
        fail(file_.name(), problem, record, field.name);
    };
    if (p.offset == 0) {
        refuse("the value is longer than its leader but has no place in the BLOB file");
    }
    const std::uint32_t block = p.offset & ~0xFFU;
    const std::uint8_t slot = static_cast<std::uint8_t>(p.offset & 0xFF);
    if (block % mbBlockSize != 0 || block == 0 ||
        block + static_cast<std::uint64_t>(mbBlockSize) > size_) {
        refuse("the value points to offset " + std::to_string(block) +
               ", which is not a block of the BLOB file");
    }
    std::uint8_t head[slotTable + slotSize * slotsPerBlock];
    file_.readAt(block, head);
    const std::uint64_t blockBytes = static_cast<std::uint64_t>(readU16(&head[1])) * mbBlockSize;
    if (blockBytes == 0 || block + blockBytes > size_) {
        refuse("the BLOB block at " + std::to_string(block) + " runs past the end of the file");
    }
    std::uint64_t start = 0;
    if (slot == ownBlockSlot) {
        if (head[0] != singleBlobBlock) {
            refuse("the BLOB block at " + std::to_string(block) + " is not a single-value block");
        }
        if (readU32(&head[3]) != p.length) {
            refuse("the value's length differs from its BLOB block's");
        }
        start = singleBlobHeader;
    } else {
        if (head[0] != sharedBlobBlock || slot >= slotsPerBlock) {
            refuse("the value points to slot " + std::to_string(slot) + " of the block at " +
                   std::to_string(block) + ", which is not a shared BLOB block");
        }
        const std::uint8_t* entry = &head[slotTable + slotSize * slot];
        const std::uint32_t chunks = entry[1];
        const std::uint32_t rest = entry[4];
        const std::uint64_t slotLength = rest == 0 ? chunks * 16ULL : (chunks - 1ULL) * 16 + rest;
        if (entry[0] == 0 || chunks == 0 || slotLength != p.length) {
            refuse("the value's length differs from its BLOB slot's");
        }
        start = entry[0] * 16ULL;
    }
    if (start + p.length > blockBytes) {
        refuse("the value runs past the end of its BLOB block");
    }
    std::vector<std::uint8_t> bytes(p.length);
    file_.readAt(block + start, bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace vexa::tables
