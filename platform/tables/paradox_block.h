#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/tables/paradox_header.h"

namespace vexa::tables {

// A data block of a .DB or .PX: next and previous block numbers, the offset of its last record
// (minus the record size when it holds none), then the records from byte 6 without gaps.
inline constexpr std::size_t blockHeaderSize = 6;

struct BlockLinks {
    std::uint16_t next = 0;
    std::uint16_t previous = 0;
    std::uint32_t records = 0;
};

// The links and record count of block `number` of `file`, checked against the header so that
// the records read from it stay inside the block.
BlockLinks blockLinks(std::string_view file, const ParadoxHeader& header, std::uint32_t number,
                      std::span<const std::uint8_t> block);
void writeBlockLinks(const ParadoxHeader& header, std::span<std::uint8_t> block,
                     const BlockLinks& links);

}  // namespace vexa::tables
