#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/tables/mdx_file.h"

namespace vexa::tables {

// Keys of appended records not yet placed in the trees of the index. Placed a batch at a time,
// each tag's keys in the tag's own order, one insert finds in cache the nodes the insert before
// it used, where keys placed as they come reach a different leaf each time; so an append costs
// about as much in a large table as in a small one. Every key held belongs to a record newer than
// any the index holds, so among equal keys it goes last.
class MdxHeldBackKeys {
public:
    void hold(std::size_t tag, std::span<const std::uint8_t> key, std::uint32_t record);
    // The records whose keys are held (each has one in every tag).
    std::size_t records() const { return tags_.empty() ? 0 : tags_.front().records.size(); }
    bool empty() const { return records() == 0; }
    // Inserts every held key into `index` and forgets them, also when an insert fails (the
    // index is damaged then, and must not be written).
    void placeInto(MdxFile& index);

private:
    struct TagKeys {
        std::size_t keyLength = 0;
        std::vector<std::uint8_t> keys;  // keyLength bytes each
        std::vector<std::uint32_t> records;
    };
    std::vector<TagKeys> tags_;
};

}  // namespace vexa::tables
