#include "convert/adif/code_page_text.h"

#include <iconv.h>

#include <stdexcept>

namespace vexa::adif {
namespace {

const char* iconvName(int codePage) {
    switch (codePage) {
        case 437:
            return "CP437";
        case 850:
            return "CP850";
        case 852:
            return "CP852";
        case 866:
            return "CP866";
        case 1250:
            return "CP1250";
        case 1251:
            return "CP1251";
        default:
            return "CP1252";
    }
}

// The character a single byte of the code page stands for, or 0 where the page leaves it unset.
class ByteDecoder {
public:
    explicit ByteDecoder(const char* codePage) : cd_(iconv_open("UTF-32LE", codePage)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("no conversion from ") + codePage);
        }
    }
    ~ByteDecoder() { iconv_close(cd_); }
    ByteDecoder(const ByteDecoder&) = delete;
    ByteDecoder& operator=(const ByteDecoder&) = delete;

    char32_t decode(char byte) const {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {byte};
        unsigned char out[8] = {};
        char* inAt = in;
        std::size_t inLeft = 1;
        char* outAt = reinterpret_cast<char*>(out);
        std::size_t outLeft = sizeof out;
        if (iconv(cd_, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) ||
            sizeof out - outLeft != 4) {
            return 0;
        }
        return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
    }

private:
    iconv_t cd_;
};

// The character at `at` and the length of its sequence; 0 characters for a malformed one.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return {0, 1};
    }
    if (at + length > text.size()) {
        return {0, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return {0, 1};
        }
        c = c << 6 | (next & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return {0, 1};
    }
    return {c, length};
}

}  // namespace

CodePageEncoder::CodePageEncoder(int codePage) {
    const ByteDecoder decoder(iconvName(codePage));
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (const char32_t c = decoder.decode(static_cast<char>(byte)); c >= 0x80) {
            upperHalf_.emplace(c, static_cast<char>(byte));
        }
    }
}

std::string CodePageEncoder::encode(std::string_view utf8) const {
    std::string result;
    result.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        if (static_cast<unsigned char>(utf8[at]) < 0x80) {
            result += utf8[at++];
            continue;
        }
        const auto [c, length] = decodeUtf8(utf8, at);
        const auto found = upperHalf_.find(c);
        result += c != 0 && found != upperHalf_.end() ? found->second : '?';
        at += length;
    }
    return result;
}

}  // namespace vexa::adif
