#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::tables {

// One .PX block laid out for the key search, which runs for every lookup: the entries' keys side
// by side, so that the search touches few cache lines, their children, and the running sums of
// their counts, so that the records before an entry take no adding up.
class ParadoxSearchBlock {
public:
    // Takes `count` entries as the block holds them, every entrySize bytes.
    void fill(const std::uint8_t* entries, std::size_t count, std::size_t keyWidth,
              std::size_t entrySize);

    std::size_t size() const { return children_.size(); }
    // The last entry whose key is not above `key` (the first when all are); size() must not be 0.
    std::size_t find(const std::uint8_t* key) const;
    std::uint16_t child(std::size_t entry) const { return children_[entry]; }
    // The records (or, above level 1, the entries' counts) below `entry`.
    std::uint16_t count(std::size_t entry) const {
        return static_cast<std::uint16_t>(sums_[entry + 1] - sums_[entry]);
    }
    // The sum of the counts of the entries before `entry`.
    std::uint32_t countBefore(std::size_t entry) const { return sums_[entry]; }

private:
    std::size_t keyWidth_ = 0;
    std::vector<std::uint8_t> keys_;
    std::vector<std::uint16_t> children_;
    std::vector<std::uint32_t> sums_;  // one more than there are entries
};

}  // namespace vexa::tables
