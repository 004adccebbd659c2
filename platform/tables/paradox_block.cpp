#include "platform/tables/paradox_block.h"

#include "platform/tables/little_endian.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {

BlockLinks blockLinks(std::string_view file, const ParadoxHeader& header, std::uint32_t number,
                      std::span<const std::uint8_t> block) {
    BlockLinks links;
    links.next = readU16(&block[0]);
    links.previous = readU16(&block[2]);
    const auto lastOffset = static_cast<std::int16_t>(readU16(&block[4]));
    const int recordSize = header.recordSize;
    const int capacity = static_cast<int>((header.blockSize - blockHeaderSize) / header.recordSize);
    if (lastOffset < -recordSize || lastOffset % recordSize != 0 ||
        lastOffset / recordSize + 1 > capacity) {
        fail(file, "block " + std::to_string(number) + " claims a last record at offset " +
                       std::to_string(lastOffset) + ", which its records cannot fill");
    }
    links.records = static_cast<std::uint32_t>(lastOffset / recordSize + 1);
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
    const int lastOffset = (static_cast<int>(links.records) - 1) * header.recordSize;
    writeU16(&block[4], static_cast<std::uint16_t>(static_cast<std::int16_t>(lastOffset)));
}

}  // namespace vexa::tables
