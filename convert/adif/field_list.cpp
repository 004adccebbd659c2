#include "convert/adif/field_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "convert/adif/adif_error.h"
#include "convert/adif/adif_text.h"

namespace vexa::adif {

std::vector<std::string> readFieldList(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw AdifError("Cannot open file " + path.string());
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            names.push_back(text.substr(start));
            break;
        }
        names.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return names;
}

bool precedesIgnoringCase(const std::string& a, const std::string& b) {
    return upperCased(a) < upperCased(b);
}

}  // namespace vexa::adif
