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
    db_.writeAt(header_.blockOffset(number), bytes);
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

void ParadoxTable::rewriteRecord() {
    if (std::memcmp(buffer_.data(), record_.data(), keyWidth()) != 0) {
        fail(db_.name(), "a key field of a stored record is not changed by this program", current_);
    }
    std::vector<std::uint8_t> bytes = readBlock(block_);
    std::memcpy(bytes.data() + blockHeaderSize + slot_ * header_.recordSize, buffer_.data(),
                header_.recordSize);
    writeBlock(block_, bytes);
    record_ = buffer_;
    blockBytes_ = std::move(bytes);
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
    std::uint16_t number = 0;
    {
        const std::vector<ParadoxIndexEntry> leaf = px_->entries(path.back().block);
        number = leaf[path.back().entry].child;
    }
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
    // Records before the block, for the new record's place in the walk.
    std::uint32_t before = px_->dataBlockFor(key).recordsBefore;

    // The block's records with the new one in place.
    std::vector<std::uint8_t> all(static_cast<std::size_t>(links.records + 1) * recordSize);
    const std::uint8_t* first = recordIn(bytes, 0, recordSize);
    std::memcpy(all.data(), first, at * recordSize);
    std::memcpy(all.data() + at * recordSize, buffer_.data(), recordSize);
    std::memcpy(all.data() + (at + 1) * recordSize, first + at * recordSize,
                (links.records - at) * recordSize);
    const std::size_t held = links.records + 1;

    std::uint16_t landed = number;
    std::size_t landedSlot = at;
    if (held <= capacity) {
        std::memcpy(bytes.data() + blockHeaderSize, all.data(), all.size());
        links.records = static_cast<std::uint32_t>(held);
        writeBlockLinks(header_, bytes, links);
        writeBlock(number, bytes);
        ++header_.recordCount;
        writeHeaderCounts();
        px_->addToCount(path, leafLevel, 1);
        if (at == 0) {
            px_->setFirstKey(path, leafLevel, key);
        }
    } else {
        // A record after the last of the last block starts a new block; any other insert into a
        // full block splits it half and half.
        const bool appendsAtEnd = links.next == 0 && at == links.records;
        const std::size_t left = appendsAtEnd ? links.records : (held + 1) / 2;
        const std::uint16_t sibling = allocateBlock();
        std::vector<std::uint8_t> siblingBytes(header_.blockSize, 0);
        std::memcpy(siblingBytes.data() + blockHeaderSize, all.data() + left * recordSize,
                    (held - left) * recordSize);
        writeBlockLinks(header_, siblingBytes,
                        {links.next, number, static_cast<std::uint32_t>(held - left)});
        std::memcpy(bytes.data() + blockHeaderSize, all.data(), left * recordSize);
        std::memset(bytes.data() + blockHeaderSize + left * recordSize, 0,
                    (capacity - left) * recordSize);
        const std::uint16_t oldNext = links.next;
        links.next = sibling;
        links.records = static_cast<std::uint32_t>(left);
        writeBlockLinks(header_, bytes, links);
        // The new block first, then the blocks that link to it, then the header.
        writeBlock(sibling, siblingBytes);
        if (oldNext != 0) {
            std::vector<std::uint8_t> after = readBlock(oldNext);
            BlockLinks afterLinks = blockLinks(db_.name(), header_, oldNext, after);
            afterLinks.previous = sibling;
            writeBlockLinks(header_, after, afterLinks);
            writeBlock(oldNext, after);
        } else {
            header_.lastBlock = sibling;
        }
        writeBlock(number, bytes);
        ++header_.recordCount;
        writeHeaderCounts();

        px_->addToCount(path, leafLevel, static_cast<int>(left) - static_cast<int>(held - 1));
        if (at == 0) {
            px_->setFirstKey(path, leafLevel, key);
        }
        px_->insertAfter(path, leafLevel, {all.data() + left * recordSize, key.size()}, sibling,
                         static_cast<std::uint16_t>(held - left));
        if (at >= left) {
            landed = sibling;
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
