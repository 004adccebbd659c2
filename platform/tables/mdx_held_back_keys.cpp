#include "platform/tables/mdx_held_back_keys.h"

#include <algorithm>
#include <utility>

namespace vexa::tables {
namespace {

// The first eight bytes of a character key as one number in the tag's order, so that most
// comparisons of a sort take one instruction; keys that share them are compared whole. Other keys
// order by value and are always compared whole.
std::uint64_t orderPrefix(const MdxTag& tag, const std::uint8_t* key) {
    if (tag.keyType != KeyType::character) {
        return 0;
    }
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        prefix = (prefix << 8) | (i < tag.keyLength ? key[i] : 0U);
    }
    return tag.descending ? ~prefix : prefix;
}

}  // namespace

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
    struct Place {
        std::uint64_t prefix;
        std::uint32_t held;  // in record order
    };
    std::vector<Place> order;
    for (std::size_t tag = 0; tag < batch.size(); ++tag) {
        const TagKeys& held = batch[tag];
        const auto keyOf = [&](std::uint32_t i) { return held.keys.data() + i * held.keyLength; };
        order.clear();
        for (std::uint32_t i = 0; i < held.records.size(); ++i) {
            order.push_back({orderPrefix(index.tags()[tag], keyOf(i)), i});
        }
        // Equal keys stay in record order.
        std::sort(order.begin(), order.end(), [&](const Place& a, const Place& b) {
            if (a.prefix != b.prefix) {
                return a.prefix < b.prefix;
            }
            const int c = index.compare(tag, keyOf(a.held), 0, keyOf(b.held), 0);
            return c != 0 ? c < 0 : a.held < b.held;
        });
        for (const Place& p : order) {
            index.insert(tag, {keyOf(p.held), held.keyLength}, held.records[p.held], true);
        }
    }
}

}  // namespace vexa::tables
