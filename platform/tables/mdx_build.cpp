#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/tables/little_endian.h"
#include "platform/tables/mdx_file.h"
#include "platform/tables/mdx_layout.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

void writeDate(std::uint8_t* p, const std::tm& date) {
    p[0] = static_cast<std::uint8_t>(date.tm_year);
    p[1] = static_cast<std::uint8_t>(date.tm_mon + 1);
    p[2] = static_cast<std::uint8_t>(date.tm_mday);
}

class ImageBuilder {
public:
    std::vector<std::uint8_t> image =
        std::vector<std::uint8_t>(mdx::headerPages * mdx::pageSize, 0);

    std::uint32_t allocate() {
        const auto page = static_cast<std::uint32_t>(image.size() / mdx::pageSize);
        image.resize(image.size() + mdx::nodeSize, 0);
        return page;
    }
    std::uint8_t* at(std::uint32_t page) { return &image[page * mdx::pageSize]; }
};

struct Child {
    std::uint32_t page;
    std::vector<std::uint8_t> highest;
};

// Packs sorted entries into full leaves, then full inner levels, as the engine's own index
// build does; returns the root page. Every node links to the node allocated before it.
std::uint32_t buildTree(ImageBuilder& b, const MdxTag& t, const std::vector<MdxEntry>& entries,
                        std::uint32_t& firstNode, std::uint32_t& lastNode, std::uint32_t& nodes) {
    std::uint32_t previous = 0;
    auto newNode = [&]() {
        const std::uint32_t page = b.allocate();
        writeU32(b.at(page) + 4, previous);
        if (previous == 0) {
            firstNode = page;
        }
        previous = page;
        ++nodes;
        return page;
    };
    std::vector<Child> level;
    std::size_t i = 0;
    do {
        const std::uint32_t page = newNode();
        const std::size_t n = std::min<std::size_t>(t.maxKeys, entries.size() - i);
        std::uint8_t* e = b.at(page) + mdx::nodeHeaderSize;
        for (std::size_t k = 0; k < n; ++k, ++i, e += t.itemLength) {
            writeU32(e, entries[i].record);
            std::memcpy(e + 4, entries[i].key.data(), t.keyLength);
        }
        writeU32(b.at(page), static_cast<std::uint32_t>(n));
        level.push_back({page, n == 0 ? std::vector<std::uint8_t>() : entries[i - 1].key});
    } while (i < entries.size());
    while (level.size() > 1) {
        std::vector<Child> upper;
        const std::size_t perNode = t.maxKeys + 1u;
        for (std::size_t start = 0; start < level.size();) {
            std::size_t n = std::min(perNode, level.size() - start);
            // Never leave a node of one child at the end.
            if (level.size() - start - n == 1) {
                --n;
            }
            const std::uint32_t page = newNode();
            std::uint8_t* e = b.at(page) + mdx::nodeHeaderSize;
            for (std::size_t k = 0; k < n; ++k, e += t.itemLength) {
                writeU32(e, level[start + k].page);
                if (k + 1 < n) {
                    std::memcpy(e + 4, level[start + k].highest.data(), t.keyLength);
                }
            }
            writeU32(b.at(page), static_cast<std::uint32_t>(n - 1));
            upper.push_back({page, level[start + n - 1].highest});
            start += n;
        }
        level = std::move(upper);
    }
    lastNode = previous;
    return level.front().page;
}

}  // namespace

void MdxFile::write(const std::filesystem::path& path, std::string_view tableName,
                    std::uint8_t driverId, const std::vector<MdxTagDefinition>& definitions,
                    std::vector<std::vector<MdxEntry>> entries, bool replace) {
    if (definitions.empty() || definitions.size() > mdx::maxTags) {
        fail(path.string(), "an index file holds 1 to 47 tags");
    }
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);

    ImageBuilder b;
    std::uint8_t* h = b.image.data();
    h[mdx::version] = mdx::dBase4Version;
    writeDate(h + mdx::createdDate, today);
    for (std::size_t i = 0; i < tableName.size() && i < mdx::tableNameLength; ++i) {
        h[mdx::tableName + i] =
            static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(tableName[i])));
    }
    writeU16(h + mdx::pagesPerBlock, mdx::pagesPerNode);
    writeU16(h + mdx::blockSize, mdx::nodeSize);
    h[mdx::productionFlag] = 1;
    h[mdx::tagSlots] = 0x30;
    h[mdx::tagSlotSize] = mdx::tagEntrySize;
    writeU16(h + mdx::tagCount, static_cast<std::uint16_t>(definitions.size()));
    h[mdx::nextTagNumber] = static_cast<std::uint8_t>(definitions.size() + 1);
    h[mdx::languageDriver] = driverId;
    writeDate(h + mdx::updatedDate, today);
    h[mdx::tagTableMark] = 1;

    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const MdxTagDefinition& d = definitions[i];
        MdxTag t;
        t.name = d.name;
        t.keyType = d.keyType;
        t.keyLength = d.keyLength;
        t.itemLength = mdx::itemLengthFor(d.keyLength);
        t.maxKeys = mdx::maxKeysFor(t.itemLength);
        t.descending = d.descending;
        t.unique = d.unique;
        std::vector<MdxEntry>& tagEntries = entries[i];
        std::stable_sort(
            tagEntries.begin(), tagEntries.end(), [&](const MdxEntry& a, const MdxEntry& c) {
                int k = compareKeys(t.keyType, a.key.data(), c.key.data(), t.keyLength);
                if (t.descending) {
                    k = -k;
                }
                return k != 0 ? k < 0 : a.record < c.record;
            });

        const std::uint32_t headerPage = b.allocate();
        std::uint32_t firstNode = 0;
        std::uint32_t lastNode = 0;
        std::uint32_t nodes = 0;
        const std::uint32_t root = buildTree(b, t, tagEntries, firstNode, lastNode, nodes);

        std::uint8_t* th = b.at(headerPage);
        writeU32(th + mdx::tagRoot, root);
        writeU32(th + mdx::tagPages, nodes * mdx::pagesPerNode);
        th[mdx::tagKeyFormat] =
            static_cast<std::uint8_t>(mdx::formatBase | (d.descending ? mdx::formatDescending : 0) |
                                      (d.unique ? mdx::formatUnique : 0));
        const char typeCode =
            d.keyType == KeyType::character ? 'C' : (d.keyType == KeyType::date ? 'D' : 'N');
        th[mdx::tagKeyType] = static_cast<std::uint8_t>(typeCode);
        th[mdx::tagDriver] = driverId;
        writeU16(th + mdx::tagKeyLength, t.keyLength);
        writeU16(th + mdx::tagMaxKeys, t.maxKeys);
        writeU16(th + mdx::tagItemLength, t.itemLength);
        th[mdx::tagChangeCounter] = 1;
        th[mdx::tagUnique] = d.unique ? 1 : 0;
        std::memcpy(th + mdx::tagExpression, d.fieldName.data(),
                    std::min(d.fieldName.size(), mdx::tagExpressionLength - 1));
        th[mdx::tagKeyExists] = 1;
        writeU32(th + mdx::tagFirstNode, firstNode);
        writeU32(th + mdx::tagLastNode, lastNode);
        writeDate(th + mdx::tagUpdatedDate, today);
        writeU32(th + mdx::tagTrailerMark, 1);

        std::uint8_t* e = b.image.data() + mdx::tagTable + i * mdx::tagEntrySize;
        writeU32(e + mdx::entryHeaderPage, headerPage);
        std::memcpy(e + mdx::entryName, d.name.data(),
                    std::min(d.name.size(), mdx::entryNameLength - 1));
        e[mdx::entryKeyFormat] = mdx::formatBase;
        e[mdx::entryMark] = 2;
        e[mdx::entryKeyType] = static_cast<std::uint8_t>(typeCode);
        // Tag names form a binary search tree in the order the tags were defined.
        if (i > 0) {
            std::size_t at = 0;
            while (true) {
                std::uint8_t* node = b.image.data() + mdx::tagTable + at * mdx::tagEntrySize;
                const bool left = d.name < definitions[at].name;
                std::uint8_t& link = node[left ? mdx::entryLeft : mdx::entryRight];
                if (link == 0) {
                    link = static_cast<std::uint8_t>(i + 1);
                    e[mdx::entryParent] = static_cast<std::uint8_t>(at + 1);
                    break;
                }
                at = link - 1u;
            }
        }
    }
    writeU32(b.image.data() + mdx::pageCount,
             static_cast<std::uint32_t>(b.image.size() / mdx::pageSize));

    const std::filesystem::path target =
        replace ? std::filesystem::path(path.string() + ".new") : path;
    {
        std::error_code ignored;
        if (replace) {
            std::filesystem::remove(target, ignored);
        }
        TableFile out(target, TableFile::Mode::createNew);
        out.writeAt(0, b.image);
        out.flush();
    }
    if (replace) {
        std::error_code error;
        std::filesystem::rename(target, path, error);
        if (error) {
            fail(path.string(), "cannot be replaced: " + error.message());
        }
    }
}

}  // namespace vexa::tables
