#include "platform/tables/paradox_search_block.h"

#include <cstring>

#include "platform/tables/paradox_index_entry.h"

namespace vexa::tables {

void ParadoxSearchBlock::fill(const std::uint8_t* entries, std::size_t count, std::size_t keyWidth,
                              std::size_t entrySize) {
    keyWidth_ = keyWidth;
    keys_.resize(count * keyWidth);
    children_.resize(count);
    sums_.resize(count + 1);
    sums_[0] = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = entries + i * entrySize;
        std::memcpy(keys_.data() + i * keyWidth, entry, keyWidth);
        children_[i] = readEntryShort(entry + keyWidth + entryChildAt);
        sums_[i + 1] = sums_[i] + readEntryShort(entry + keyWidth + entryCountAt);
    }
}

std::size_t ParadoxSearchBlock::find(const std::uint8_t* key) const {
    std::size_t low = 0;
    std::size_t high = size();  // the answer lies in [low, high)
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (std::memcmp(keys_.data() + middle * keyWidth_, key, keyWidth_) <= 0) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace vexa::tables
