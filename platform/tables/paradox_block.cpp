#include "platform/tables/paradox_block.h"

#include "platform/tables/little_endian.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {

BlockLinks blockLinks(std::string_view file, const ParadoxHeader& header, std::uint32_t number,
                      std::span<const std::uint8_t> block) {
    BlockLinks links;
    links.next = readU16(&block[0]);
    links.previous = readU16(&block[2]);
    // The offset is a word: a block without records holds minus the record size in it, which a
    // block of up to 32 KiB never reaches as an offset.
    const std::uint16_t raw = readU16(&block[4]);
    const std::uint32_t capacity = (header.blockSize - blockHeaderSize) / header.recordSize;
    if (raw == static_cast<std::uint16_t>(0x10000 - header.recordSize)) {
        links.records = 0;
    } else if (raw % header.recordSize != 0 || raw / header.recordSize + 1U > capacity) {
        fail(file, "block " + std::to_string(number) + " claims a last record at offset " +
                       std::to_string(raw) + ", which its records cannot fill");
    } else {
        links.records = raw / header.recordSize + 1U;
    }
    if (links.next > header.fileBlocks || links.previous > header.fileBlocks) {
        fail(file, "block " + std::to_string(number) + " links to a block beyond the file's " +
                       std::to_string(header.fileBlocks));
    }
    return links;
}

void writeBlockLinks(const ParadoxHeader& header, std::span<std::uint8_t> block,
                     const BlockLinks& links) {
    writeU16(&block[0], links.next);
    writeU16(&block[2], links.previous);
    const std::uint32_t lastOffset =
        links.records == 0 ? 0x10000 - header.recordSize : (links.records - 1) * header.recordSize;
    writeU16(&block[4], static_cast<std::uint16_t>(lastOffset));
}

}  // namespace vexa::tables
