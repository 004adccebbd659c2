#include "tools/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace vexa::tools {
namespace {

std::string codePageName(int codePage) {
    switch (codePage) {
        case 437:
        case 850:
        case 852:
        case 866:
        case 1250:
        case 1251:
            return "CP" + std::to_string(codePage);
        default:
            return "CP1252";
    }
}

std::string convert(std::string_view text, const std::string& to, const std::string& from) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("no conversion from " + from + " to " + to);
    }
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &in, &inLeft, &outAt, &outLeft);
    const int error = errno;
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) {
        throw std::runtime_error(
            "\"" + std::string(text) + "\" cannot be converted from " + from + " to " + to +
            (error == EILSEQ ? ": it holds a character that has no place there" : ""));
    }
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string toUtf8(std::string_view text, int codePage) {
    return convert(text, "UTF-8", codePageName(codePage));
}

std::string fromUtf8(std::string_view text, int codePage) {
    return convert(text, codePageName(codePage), "UTF-8");
}

}  // namespace vexa::tools
