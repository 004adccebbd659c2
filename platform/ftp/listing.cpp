#include "platform/ftp/listing.h"

#include <regex>

namespace vexa::ftp {
namespace {

// No real listing line comes near this; longer ones are skipped rather than handed to the
// pattern matcher, whose work grows with the line.
constexpr std::size_t maxLineLength = 4096;

// "-rw-r--r--   1 owner group   1234 Dec 13 01:02 name": the name follows the one blank after
// the time or year column.
const std::regex& unixLine() {
    static const std::regex pattern(
        R"(^([-dlbcps])[-rwxsStTl+.@]{9}\S*\s+.*?\s(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\s+\d{1,2}\s+(\d{1,2}:\d{2}|\d{4}) (.+)$)",
        std::regex::icase | std::regex::optimize);
    return pattern;
}

// "12-13-26  12:03AM       <DIR>          sub" and "12-13-26  12:03AM   3000000 big.bin".
const std::regex& dosLine() {
    static const std::regex pattern(
        R"(^\d{2}-\d{2}-\d{2,4}\s+\d{1,2}:\d{2}(?:[AaPp][Mm])?\s+(?:(<DIR>)\s+|(\d+) )(.+)$)",
        std::regex::optimize);
    return pattern;
}

ListingEntry::Kind unixKind(char type) {
    switch (type) {
        case '-':
            return ListingEntry::Kind::File;
        case 'd':
            return ListingEntry::Kind::Directory;
        case 'l':
            return ListingEntry::Kind::Link;
        default:
            return ListingEntry::Kind::Other;
    }
}

}  // namespace

std::vector<ListingEntry> parseListing(std::string_view text) {
    std::vector<ListingEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > maxLineLength) {
            continue;
        }

        std::smatch match;
        if (std::regex_match(line, match, unixLine())) {
            ListingEntry entry{unixKind(match[1].str()[0]), match[4].str()};
            if (entry.kind == ListingEntry::Kind::Link) {
                entry.name = entry.name.substr(0, entry.name.find(" -> "));
            }
            entries.push_back(std::move(entry));
        } else if (std::regex_match(line, match, dosLine())) {
            entries.push_back(
                {match[1].matched ? ListingEntry::Kind::Directory : ListingEntry::Kind::File,
                 match[3].str()});
        }
    }
    return entries;
}

}  // namespace vexa::ftp
