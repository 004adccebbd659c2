#include "platform/tables/paradox_index.h"

#include <cstring>

#include "platform/tables/paradox_block.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

// Index entries end with three shorts in the sort-preserving form (top bit flipped).
std::uint16_t entryShort(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(((p[0] ^ 0x80) << 8) | p[1]);
}

constexpr int deepestIndex = 16;

}  // namespace

std::filesystem::path companionPath(const std::filesystem::path& table, std::string_view upper,
                                    std::string_view lower) {
    const bool lowerCase = table.extension() == ".db";
    std::filesystem::path path = table;
    path.replace_extension(lowerCase ? lower : upper);
    if (!std::filesystem::exists(path)) {
        std::filesystem::path other = table;
        other.replace_extension(lowerCase ? upper : lower);
        if (std::filesystem::exists(other)) {
            return other;
        }
    }
    return path;
}

ParadoxIndex::ParadoxIndex(const std::filesystem::path& path, const ParadoxHeader& table,
                           bool forWriting)
    : file_(path, forWriting ? TableFile::Mode::readWrite : TableFile::Mode::read) {
    const std::uint64_t size = file_.size();
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(size, paradoxHeaderReadLimit));
    file_.readAt(0, head);
    header_ = parseParadoxHeader(file_.name(), head, size);
    if (header_.fileType != primaryIndexFile) {
        fail(file_.name(), "is not a primary index");
    }
    if (header_.fields.size() != table.keyFieldCount) {
        fail(file_.name(), "its key has " + std::to_string(header_.fields.size()) +
                               " fields; the table's has " + std::to_string(table.keyFieldCount));
    }
    for (std::size_t i = 0; i < header_.fields.size(); ++i) {
        const ParadoxField& mine = header_.fields[i];
        const ParadoxField& theirs = table.fields[i];
        if (mine.type != theirs.type || mine.width != theirs.width) {
            fail(file_.name(), "key field " + std::to_string(i + 1) +
                                   " differs from the table's field " + theirs.name);
        }
        header_.fields[i].name = theirs.name;
        keyWidth_ += mine.width;
    }
    if (header_.indexLevels > deepestIndex) {
        fail(file_.name(), "claims " + std::to_string(header_.indexLevels) + " index levels");
    }
    if (header_.fileBlocks != 0 &&
        (header_.indexRoot == 0 || header_.indexRoot > header_.fileBlocks ||
         header_.indexLevels == 0)) {
        fail(file_.name(),
             "its root block " + std::to_string(header_.indexRoot) + " is not one of its blocks");
    }
    blocks_.resize(static_cast<std::size_t>(header_.fileBlocks) * header_.blockSize);
    file_.readAt(header_.headerSize, blocks_);
}

std::span<const std::uint8_t> ParadoxIndex::block(std::uint16_t number) const {
    if (number == 0 || number > header_.fileBlocks) {
        fail(file_.name(), "block " + std::to_string(number) + " is not one of its " +
                               std::to_string(header_.fileBlocks) + " blocks");
    }
    return {blocks_.data() + static_cast<std::size_t>(number - 1) * header_.blockSize,
            header_.blockSize};
}

std::vector<ParadoxIndexEntry> ParadoxIndex::entries(std::uint16_t number) const {
    const std::span<const std::uint8_t> bytes = block(number);
    const BlockLinks links = blockLinks(file_.name(), header_, number, bytes);
    std::vector<ParadoxIndexEntry> result;
    result.reserve(links.records);
    for (std::uint32_t i = 0; i < links.records; ++i) {
        const std::uint8_t* entry = bytes.data() + blockHeaderSize + i * header_.recordSize;
        result.push_back(
            {{entry, keyWidth_}, entryShort(entry + keyWidth_), entryShort(entry + keyWidth_ + 2)});
    }
    return result;
}

ParadoxIndex::Place ParadoxIndex::dataBlockFor(std::span<const std::uint8_t> key) const {
    Place place;
    if (header_.fileBlocks == 0) {
        return place;
    }
    std::uint16_t number = header_.indexRoot;
    for (int level = header_.indexLevels; level >= 1; --level) {
        const std::vector<ParadoxIndexEntry> list = entries(number);
        if (list.empty()) {
            return {};
        }
        std::size_t low = 0;
        std::size_t high = list.size();  // the answer lies in [low, high)
        while (high - low > 1) {
            const std::size_t middle = (low + high) / 2;
            if (std::memcmp(list[middle].key.data(), key.data(), keyWidth_) <= 0) {
                low = middle;
            } else {
                high = middle;
            }
        }
        for (std::size_t i = 0; i < low; ++i) {
            place.recordsBefore += list[i].count;
        }
        number = list[low].child;
    }
    place.block = number;
    return place;
}

}  // namespace vexa::tables
