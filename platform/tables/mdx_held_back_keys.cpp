#include "platform/tables/mdx_held_back_keys.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace vexa::tables {

void MdxHeldBackKeys::hold(std::size_t tag, std::span<const std::uint8_t> key,
                           std::uint32_t record) {
    if (tags_.size() <= tag) {
        tags_.resize(tag + 1);
    }
    TagKeys& held = tags_[tag];
    held.keyLength = key.size();
    held.keys.insert(held.keys.end(), key.begin(), key.end());
    held.records.push_back(record);
}

void MdxHeldBackKeys::placeInto(MdxFile& index) {
    const std::vector<TagKeys> batch = std::exchange(tags_, {});
    std::vector<std::uint32_t> order;
    for (std::size_t tag = 0; tag < batch.size(); ++tag) {
        const TagKeys& held = batch[tag];
        const auto keyOf = [&](std::uint32_t i) { return held.keys.data() + i * held.keyLength; };
        order.resize(held.records.size());
        std::iota(order.begin(), order.end(), 0U);
        // Held in record order, so a stable sort by key keeps equal keys in record order.
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return index.compare(tag, keyOf(a), 0, keyOf(b), 0) < 0;
        });
        for (const std::uint32_t i : order) {
            index.insert(tag, {keyOf(i), held.keyLength}, held.records[i], true);
        }
    }
}

}  // namespace vexa::tables
