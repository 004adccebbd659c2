#include "convert/adif/adif_scan.h"

#include <unordered_set>

#include "convert/adif/adif_text.h"

namespace vexa::adif {

std::string_view tagKey(std::string_view tag) {
    const std::size_t colon = tag.find(':');
    return colon == std::string_view::npos ? std::string_view() : tag.substr(0, colon + 1);
}

bool isEndOfRecord(std::string_view tag) {
    return equalIgnoringCase(tag, "<EOR>");
}

ScanResult scanRecords(std::string_view text, const ScanProgress& progress) {
    ScanResult result;
    std::unordered_set<std::string_view> listed;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) {
            break;
        }
        const std::size_t close = text.find('>', open);
        const std::string_view tag = close == std::string_view::npos
                                         ? std::string_view()
                                         : text.substr(open, close - open + 1);
        if (isEndOfRecord(tag)) {
            ++result.recordCount;
            if (progress) {
                progress(result.recordCount, close);
            }
        }
        if (const std::string_view key = tagKey(tag); !key.empty() && listed.insert(key).second) {
            result.keys.emplace_back(key);
        }
        if (close == std::string_view::npos) {
            break;
        }
        at = close;
    }
    return result;
}

}  // namespace vexa::adif
