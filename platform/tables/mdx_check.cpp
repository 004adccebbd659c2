#include <cstring>
#include <set>

#include "platform/tables/little_endian.h"
#include "platform/tables/mdx_file.h"
#include "platform/tables/mdx_layout.h"

namespace vexa::tables {
namespace {

struct TagWalk {
    const MdxFile& file;
    std::size_t tag;
    const MdxTag& t;
    const std::vector<std::uint8_t>& bytes;
    std::uint32_t pageCount;
    std::vector<std::string> problems;
    std::set<std::uint32_t> seen;
    std::vector<MdxEntry> entries;
    int leafDepth = -1;

    void problem(const std::string& text) {
        if (problems.size() < 100) {
            problems.push_back("tag " + t.name + ": " + text);
        }
    }

    // Walks the subtree at page; returns its highest key, empty when it has none.
    std::vector<std::uint8_t> walk(std::uint32_t page, int depth) {
        const std::string where = "page " + std::to_string(page);
        if (depth >= static_cast<int>(maxTreeDepth)) {
            problem(where + ": the page links form a loop");
            return {};
        }
        if (page < mdx::headerPages || page > pageCount - mdx::pagesPerNode) {
            problem("a link to page " + std::to_string(page) + " lies outside the file");
            return {};
        }
        if (!seen.insert(page).second) {
            problem(where + " is linked more than once");
            return {};
        }
        const std::uint8_t* n = &bytes[page * mdx::pageSize];
        const std::uint32_t count = readU32(n);
        if (count > t.maxKeys) {
            problem(where + " claims " + std::to_string(count) + " keys");
            return {};
        }
        const std::uint8_t* e = n + mdx::nodeHeaderSize;
        const bool leaf = readU32(e + count * t.itemLength) == 0;
        if (leaf) {
            if (leafDepth < 0) {
                leafDepth = depth;
            } else if (leafDepth != depth) {
                problem(where + " is a leaf on another level than the others");
            }
            for (std::uint32_t i = 0; i < count; ++i, e += t.itemLength) {
                const std::uint32_t record = readU32(e);
                if (!entries.empty()) {
                    const MdxEntry& before = entries.back();
                    if (file.compare(tag, before.key.data(), before.record, e + 4, record) >= 0) {
                        problem(where + ": the key of record " + std::to_string(record) +
                                " is out of order");
                    }
                }
                entries.push_back({{e + 4, e + 4 + t.keyLength}, record});
            }
            if (count == 0) {
                if (depth != 0) {
                    problem(where + " is an empty leaf");
                }
                return {};
            }
            return {e - t.itemLength + 4, e - t.itemLength + 4 + t.keyLength};
        }
        std::vector<std::uint8_t> highest;
        for (std::uint32_t i = 0; i <= count; ++i, e += t.itemLength) {
            highest = walk(readU32(e), depth + 1);
            if (i < count && !highest.empty() &&
                std::memcmp(highest.data(), e + 4, t.keyLength) != 0) {
                problem(where + ": key " + std::to_string(i) +
                        " is not the highest key of its child");
            }
        }
        return highest;
    }
};

}  // namespace

std::vector<std::string> MdxFile::checkTag(std::size_t tag, std::vector<MdxEntry>* entries) const {
    const MdxTag& t = tags_[tag];
    TagWalk walk{*this, tag, t, bytes_, pageCount_, {}, {}, {}, -1};
    walk.walk(root(tag), 0);
    const std::uint8_t* header = node(t.headerPage);
    if (header[mdx::tagDriver] != driverId()) {
        walk.problem("its language driver differs from the file's");
    }
    if (readU32(header + mdx::tagPages) != walk.seen.size() * mdx::pagesPerNode) {
        walk.problem("its header counts " + std::to_string(readU32(header + mdx::tagPages)) +
                     " pages but its tree has " +
                     std::to_string(walk.seen.size() * mdx::pagesPerNode));
    }
    if (entries != nullptr) {
        *entries = std::move(walk.entries);
    }
    return walk.problems;
}

std::vector<std::string> MdxFile::checkFile() const {
    std::vector<std::string> problems;
    if (static_cast<std::uint64_t>(pageCount_) * mdx::pageSize != bytes_.size()) {
        problems.push_back("the header counts " + std::to_string(pageCount_) +
                           " pages but the file holds " +
                           std::to_string(bytes_.size() / mdx::pageSize));
    }
    std::set<std::uint32_t> freePages;
    for (std::uint32_t page = readU32(&bytes_[mdx::firstFreePage]); page != 0;
         page = readU32(node(page) + 4)) {
        if (page < mdx::headerPages || page > pageCount_ - mdx::pagesPerNode) {
            problems.push_back("the free page list links outside the file");
            break;
        }
        if (!freePages.insert(page).second) {
            problems.push_back("the free page list forms a loop");
            break;
        }
    }
    // The tag table is a binary search tree of the tag names, linked by tag numbers from 1.
    const std::size_t count = tags_.size();
    std::size_t roots = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = &bytes_[mdx::tagTable + i * mdx::tagEntrySize];
        const std::size_t links[2] = {e[mdx::entryLeft], e[mdx::entryRight]};
        for (int side = 0; side < 2; ++side) {
            const std::size_t child = links[side];
            if (child == 0) {
                continue;
            }
            if (child > count) {
                problems.push_back("the tag name tree links to tag " + std::to_string(child));
                continue;
            }
            const bool less = tags_[child - 1].name < tags_[i].name;
            const std::uint8_t* c = &bytes_[mdx::tagTable + (child - 1) * mdx::tagEntrySize];
            if (less != (side == 0) || c[mdx::entryParent] != i + 1) {
                problems.push_back("the tag name tree is wrong at tag " + tags_[i].name);
            }
        }
        if (e[mdx::entryParent] == 0) {
            ++roots;
        }
    }
    if (count > 0 && roots != 1) {
        problems.push_back("the tag name tree has " + std::to_string(roots) + " roots");
    }
    // Every page is a file header page, a tag header, a node of a tag's tree or free.
    std::uint64_t accounted = mdx::headerPages + freePages.size() * mdx::pagesPerNode;
    for (std::size_t tag = 0; tag < count; ++tag) {
        accounted += mdx::pagesPerNode + treePageCount(tag);
    }
    if (accounted != pageCount_) {
        problems.push_back("of its " + std::to_string(pageCount_) + " pages " +
                           std::to_string(accounted) +
                           " belong to headers, trees and the free list");
    }
    return problems;
}

}  // namespace vexa::tables
