#pragma once

#include <cstddef>
#include <cstdint>

// Byte places of the dBASE IV production index, as the engine writes them.
namespace vexa::tables::mdx {

inline constexpr std::size_t pageSize = 512;
inline constexpr std::size_t nodeSize = 1024;
inline constexpr std::uint32_t pagesPerNode = 2;
inline constexpr std::uint32_t headerPages = 4;
inline constexpr std::size_t nodeHeaderSize = 8;
inline constexpr std::size_t maxKeyLength = 100;
inline constexpr std::size_t maxTags = 47;
inline constexpr std::uint8_t dBase4Version = 2;

// File header.
inline constexpr std::size_t version = 0x00;
inline constexpr std::size_t createdDate = 0x01;
inline constexpr std::size_t tableName = 0x04;
inline constexpr std::size_t tableNameLength = 16;
inline constexpr std::size_t pagesPerBlock = 0x14;
inline constexpr std::size_t blockSize = 0x16;
inline constexpr std::size_t productionFlag = 0x18;
inline constexpr std::size_t tagSlots = 0x19;
inline constexpr std::size_t tagSlotSize = 0x1A;
inline constexpr std::size_t tagCount = 0x1C;
inline constexpr std::size_t nextTagNumber = 0x1E;
inline constexpr std::size_t languageDriver = 0x1F;
inline constexpr std::size_t pageCount = 0x20;
inline constexpr std::size_t firstFreePage = 0x24;
inline constexpr std::size_t updatedDate = 0x2C;
inline constexpr std::size_t tagTableMark = 0x211;
inline constexpr std::size_t tagTable = 0x220;
inline constexpr std::size_t tagEntrySize = 32;

// Tag table entry.
inline constexpr std::size_t entryHeaderPage = 0x00;
inline constexpr std::size_t entryName = 0x04;
inline constexpr std::size_t entryNameLength = 11;
inline constexpr std::size_t entryKeyFormat = 0x0F;
inline constexpr std::size_t entryLeft = 0x10;
inline constexpr std::size_t entryRight = 0x11;
inline constexpr std::size_t entryParent = 0x12;
inline constexpr std::size_t entryMark = 0x13;
inline constexpr std::size_t entryKeyType = 0x14;

// Tag header.
inline constexpr std::size_t tagRoot = 0x00;
inline constexpr std::size_t tagPages = 0x04;
inline constexpr std::size_t tagKeyFormat = 0x08;
inline constexpr std::size_t tagKeyType = 0x09;
inline constexpr std::size_t tagDriver = 0x0B;
inline constexpr std::size_t tagKeyLength = 0x0C;
inline constexpr std::size_t tagMaxKeys = 0x0E;
inline constexpr std::size_t tagItemLength = 0x12;
inline constexpr std::size_t tagChangeCounter = 0x14;
inline constexpr std::size_t tagUnique = 0x17;
inline constexpr std::size_t tagExpression = 0x18;
inline constexpr std::size_t tagExpressionLength = 220;
inline constexpr std::size_t tagKeyExists = 0xF6;
inline constexpr std::size_t tagFirstNode = 0xF8;
inline constexpr std::size_t tagLastNode = 0xFC;
inline constexpr std::size_t tagUpdatedDate = 0x101;
inline constexpr std::size_t tagTrailerMark = 0x1E0;

inline constexpr std::uint8_t formatBase = 0x10;
inline constexpr std::uint8_t formatDescending = 0x08;
inline constexpr std::uint8_t formatUnique = 0x40;

inline std::uint16_t itemLengthFor(std::size_t keyLength) {
    return static_cast<std::uint16_t>((keyLength + 4 + 3) / 4 * 4);
}
inline std::uint16_t maxKeysFor(std::size_t itemLength) {
    return static_cast<std::uint16_t>((nodeSize - 12) / itemLength);
}

}  // namespace vexa::tables::mdx
