// The writing half of ParadoxTable: records go to their place in key order; a full block splits
// as the engine splits it; the primary index follows every change.

#include <cstring>

#include "platform/tables/little_endian.h"
#include "platform/tables/paradox_table.h"
#include "platform/tables/paradox_values.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

const std::uint8_t* recordIn(const std::vector<std::uint8_t>& block, std::size_t slot,
                             std::size_t recordSize) {
    return block.data() + blockHeaderSize + slot * recordSize;
}

}  // namespace

void ParadoxTable::post() {
    if (state_ != State::editing && state_ != State::appending) {
        fail(db_.name(), "there is no record being edited to post", current_);
    }
    requireWritable();
    if (state_ == State::appending) {
        assignAutoIncrement();
    }
    checkRequiredFields();
    if (state_ == State::appending) {
        insertRecord();
    } else {
        rewriteRecord();
    }
    state_ = State::browsing;
}

void ParadoxTable::checkRequiredFields() const {
    if (!val_) {
        return;
    }
    for (const std::uint16_t number : val_->requiredFields) {
        const ParadoxField& f = header_.fields[number];
        if (paradoxIsBlank({db_.name(), recordInHand(), f}, buffer_.data())) {
            fail(db_.name(), "a value is required", recordInHand(), f.name);
        }
    }
}

void ParadoxTable::assignAutoIncrement() {
    for (const ParadoxField& f : header_.fields) {
        const ParadoxPlace at{db_.name(), recordInHand(), f};
        if (f.type == ParadoxType::autoIncrement && paradoxIsBlank(at, buffer_.data())) {
            ++header_.autoIncrement;
            paradoxStoreText(at, buffer_.data(), std::to_string(header_.autoIncrement));
        }
    }
}

std::vector<std::uint8_t> ParadoxTable::readBlock(std::uint16_t number) const {
    std::vector<std::uint8_t> bytes(header_.blockSize);
    db_.readAt(header_.blockOffset(number), bytes);
    return bytes;
}

void ParadoxTable::writeBlock(std::uint16_t number, const std::vector<std::uint8_t>& bytes) {
    const std::uint64_t end = header_.blockOffset(number) + header_.blockSize;
    if (db_.size() < end) {
        db_.truncate(end);
    }
    const std::size_t used =
        blockHeaderSize +
        blockLinks(db_.name(), header_, number, bytes).records * header_.recordSize;
    db_.writeAt(header_.blockOffset(number), {bytes.data(), used});
}

void ParadoxTable::writeLink(std::uint16_t number, std::size_t at, std::uint16_t value) {
    std::uint8_t bytes[2];
    writeU16(bytes, value);
    db_.writeAt(header_.blockOffset(number) + at, bytes);
}

void ParadoxTable::freeBlock(std::uint16_t number) {
    std::vector<std::uint8_t> bytes(blockHeaderSize);
    writeBlockLinks(header_, bytes, {header_.firstFreeBlock, 0, 0});
    db_.writeAt(header_.blockOffset(number), bytes);
    header_.firstFreeBlock = number;
    --header_.usedBlocks;
}

// The blocks first..last, written apart, take the place between previous and next: the link
// from previous is the one write that makes them part of the table.
void ParadoxTable::linkIn(std::uint16_t first, std::uint16_t last, std::uint16_t previous,
                          std::uint16_t next) {
    if (previous != 0) {
        writeLink(previous, 0, first);
    } else {
        header_.firstBlock = first;
        writeHeaderCounts();
    }
    if (next != 0) {
        writeLink(next, 2, last);
    } else {
        header_.lastBlock = last;
    }
}

// A free block when there is one (the engine's list from the header), else a new one at the end.
std::uint16_t ParadoxTable::allocateBlock() {
    if (header_.firstFreeBlock != 0) {
        const std::uint16_t number = header_.firstFreeBlock;
        if (number > header_.fileBlocks) {
            fail(db_.name(), "its free block list names block " + std::to_string(number) +
                                 ", which it does not have");
        }
        header_.firstFreeBlock = blockLinks(db_.name(), header_, number, readBlock(number)).next;
        ++header_.usedBlocks;
        return number;
    }
    if (header_.fileBlocks == 0xFFFF) {
        fail(db_.name(), "is full: it holds the most blocks a Paradox table can");
    }
    ++header_.fileBlocks;
    ++header_.usedBlocks;
    return header_.fileBlocks;
}

void ParadoxTable::writeHeaderCounts() {
    namespace at = paradox_offset;
    std::uint8_t fixed[0x58];
    db_.readAt(0, fixed);
    writeU32(&fixed[at::recordCount], header_.recordCount);
    writeU16(&fixed[at::usedBlocks], header_.usedBlocks);
    writeU16(&fixed[at::fileBlocks], header_.fileBlocks);
    writeU16(&fixed[at::firstBlock], header_.firstBlock);
    writeU16(&fixed[at::lastBlock], header_.lastBlock);
    writeU16(&fixed[at::maxBlocks], header_.fileBlocks);
    writeU32(&fixed[at::autoIncrement], header_.autoIncrement);
    writeU16(&fixed[at::firstFreeBlock], header_.firstFreeBlock);
    db_.writeAt(0, fixed);
}

// Block 1 stays the first block, as in every table the engine writes: when new contents took
// its place, they are copied back into it (no longer in the chain, so a torn write does no harm)
// and it is linked in again. Returns the block that holds the contents in the end; the other one
// is freed.
std::uint16_t ParadoxTable::keepFirstBlock(std::uint16_t replaced, std::uint16_t replacement) {
    std::vector<std::uint8_t> bytes = readBlock(replacement);
    const BlockLinks links = blockLinks(db_.name(), header_, replacement, bytes);
    if (replaced != 1 || links.previous != 0) {
        freeBlock(replaced);
        return replacement;
    }
    writeBlock(1, bytes);
    linkIn(1, 1, 0, links.next);
    freeBlock(replacement);
    return 1;
}

void ParadoxTable::rewriteRecord() {
    if (std::memcmp(buffer_.data(), record_.data(), keyWidth()) != 0) {
        fail(db_.name(), "a key field of a stored record is not changed by this program", current_);
    }
    std::vector<std::uint8_t> bytes = readBlock(block_);
    std::memcpy(bytes.data() + blockHeaderSize + slot_ * header_.recordSize, buffer_.data(),
                header_.recordSize);
    writeBlock(block_, bytes);
    record_ = buffer_;
}

void ParadoxTable::insertRecord() {
    const std::size_t recordSize = header_.recordSize;
    const std::size_t capacity = (header_.blockSize - blockHeaderSize) / recordSize;
    const std::span<const std::uint8_t> key(buffer_.data(), keyWidth());

    if (header_.recordCount == 0 && header_.firstBlock == 0) {
        const std::uint16_t number = allocateBlock();
        std::vector<std::uint8_t> bytes(header_.blockSize, 0);
        std::memcpy(bytes.data() + blockHeaderSize, buffer_.data(), recordSize);
        writeBlockLinks(header_, bytes, {0, 0, 1});
        writeBlock(number, bytes);
        header_.firstBlock = number;
        header_.lastBlock = number;
        header_.recordCount = 1;
        writeHeaderCounts();
        px_->startWith(key, number);
        px_->commit();
        loadBlock(number);
        slot_ = 0;
        current_ = 1;
        record_ = buffer_;
        return;
    }

    const ParadoxIndex::Path path = px_->pathFor(key);
    if (path.empty()) {
        fail(px_->name(), "is empty while the table holds records; rebuild the index");
    }
    const std::size_t leafLevel = path.size() - 1;
    const std::uint16_t number = px_->child(path.back());
    if (number == 0 || number > header_.fileBlocks) {
        fail(px_->name(), "points to block " + std::to_string(number) +
                              ", which the table does not have; rebuild the index");
    }
    std::vector<std::uint8_t> bytes = readBlock(number);
    BlockLinks links = blockLinks(db_.name(), header_, number, bytes);
    std::size_t low = 0;
    std::size_t high = links.records;
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        const int order = std::memcmp(recordIn(bytes, middle, recordSize), key.data(), key.size());
        if (order == 0) {
            fail(db_.name(), "a record with the same key is already in the table (key violation)",
                 recordInHand());
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    const std::size_t at = low;
    // The index must have led to the one block where the key belongs; an index that a stopped
    // writer left behind its table would misplace keys.
    bool misled = at == 0 && links.previous != 0;
    if (at == links.records && links.next != 0) {
        const std::vector<std::uint8_t> after = readBlock(links.next);
        misled = blockLinks(db_.name(), header_, links.next, after).records == 0 ||
                 std::memcmp(recordIn(after, 0, recordSize), key.data(), key.size()) <= 0;
    }
    if (misled) {
        fail(px_->name(), "is out of date with its table; rebuild the index");
    }
    // Records before the block, for the new record's place in the walk.
    std::uint32_t before = px_->recordsBefore(path);

    // The block's records with the new one in place.
    std::vector<std::uint8_t> all(static_cast<std::size_t>(links.records + 1) * recordSize);
    const std::uint8_t* first = recordIn(bytes, 0, recordSize);
    std::memcpy(all.data(), first, at * recordSize);
    std::memcpy(all.data() + at * recordSize, buffer_.data(), recordSize);
    std::memcpy(all.data() + (at + 1) * recordSize, first + at * recordSize,
                (links.records - at) * recordSize);
    const std::size_t held = links.records + 1;
    const auto blockOf = [&](std::size_t from, std::size_t count, BlockLinks l) {
        std::vector<std::uint8_t> block(header_.blockSize, 0);
        std::memcpy(block.data() + blockHeaderSize, all.data() + from * recordSize,
                    count * recordSize);
        l.records = static_cast<std::uint32_t>(count);
        writeBlockLinks(header_, block, l);
        return block;
    };

    // A block in the chain is never rewritten, since a writer stopped halfway through would
    // leave it torn: its new contents go to other blocks, written whole before one link puts
    // them in its place; then it is freed. The header counts the new blocks before they are
    // linked, so that a stop at any point leaves records whose post returned and a chain that
    // a rebuild makes whole.
    std::uint16_t landed = 0;
    std::size_t landedSlot = at;
    const bool appendsAtEnd = links.next == 0 && at == links.records;
    if (held > capacity && appendsAtEnd) {
        // A record after the last of a full last block starts a new block of its own.
        const std::uint16_t fresh = allocateBlock();
        writeBlock(fresh, blockOf(at, 1, {0, number, 0}));
        writeHeaderCounts();
        linkIn(fresh, fresh, number, 0);
        ++header_.recordCount;
        writeHeaderCounts();
        px_->insertAfter(path, leafLevel, key, fresh, 1);
        landed = fresh;
        landedSlot = 0;
        before += links.records;
    } else if (held <= capacity) {
        const std::uint16_t fresh = allocateBlock();
        writeBlock(fresh, blockOf(0, held, {links.next, links.previous, 0}));
        writeHeaderCounts();
        linkIn(fresh, fresh, links.previous, links.next);
        const std::uint16_t kept = keepFirstBlock(number, fresh);
        ++header_.recordCount;
        writeHeaderCounts();
        px_->setChild(path, leafLevel, kept);
        px_->addToCount(path, leafLevel, 1);
        if (at == 0) {
            px_->setFirstKey(path, leafLevel, key);
        }
        landed = kept;
    } else {
        // Any other insert into a full block splits it half and half.
        const std::size_t left = (held + 1) / 2;
        const std::uint16_t lower = allocateBlock();
        const std::uint16_t upper = allocateBlock();
        writeBlock(lower, blockOf(0, left, {upper, links.previous, 0}));
        writeBlock(upper, blockOf(left, held - left, {links.next, lower, 0}));
        writeHeaderCounts();
        linkIn(lower, upper, links.previous, links.next);
        const std::uint16_t kept = keepFirstBlock(number, lower);
        ++header_.recordCount;
        writeHeaderCounts();
        px_->setChild(path, leafLevel, kept);
        px_->addToCount(path, leafLevel, static_cast<int>(left) - static_cast<int>(held - 1));
        if (at == 0) {
            px_->setFirstKey(path, leafLevel, key);
        }
        px_->insertAfter(path, leafLevel, {all.data() + left * recordSize, key.size()}, upper,
                         static_cast<std::uint16_t>(held - left));
        landed = at < left ? kept : upper;
        if (at >= left) {
            landedSlot = at - left;
            before += static_cast<std::uint32_t>(left);
        }
    }
    px_->commit();
    loadBlock(landed);
    slot_ = static_cast<std::uint32_t>(landedSlot);
    current_ = before + static_cast<std::uint32_t>(landedSlot) + 1;
    record_ = buffer_;
}

}  // namespace vexa::tables
