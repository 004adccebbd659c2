#include "convert/adif/adif_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "convert/adif/adif_error.h"

namespace vexa::adif {
namespace {

std::string describeFileError(int error, const std::filesystem::path& path) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return "File not found: " + path.string();
        case EACCES:
        case EPERM:
            return "File access denied: " + path.string();
        default:
            return path.string() + ": " + std::strerror(error);
    }
}

// Closes the descriptor however the read ends.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The length of the well-formed UTF-8 sequence starting at `at`, or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[at + i]);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::uintmax_t loadableSize(const std::filesystem::path& path, std::uintmax_t limit) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        throw AdifError(describeFileError(error.value(), path));
    }
    if (size > limit) {
        throw AdifError(path.string() + " is too large to load: " + std::to_string(size) +
                        " bytes, the largest file that can be loaded has " + std::to_string(limit) +
                        " bytes");
    }
    return size;
}

std::string readAdifBytes(const std::filesystem::path& path, std::uintmax_t size) {
    const OpenFile file(path);
    if (file.fd() < 0) {
        throw AdifError(describeFileError(errno, path));
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw AdifError(path.string() + " is too large to load: " + std::to_string(size) +
                        " bytes do not fit in the memory available");
    }
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.fd(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw AdifError(describeFileError(errno, path));
        }
        if (n == 0) {
            throw AdifError("Read beyond end of file: " + path.string() + " ended after " +
                            std::to_string(got) + " of " + std::to_string(size) + " bytes");
        }
        got += static_cast<std::size_t>(n);
    }
    return bytes;
}

std::string_view recordsPart(std::string_view text) {
    if (const std::size_t header = findIgnoringCase(text, "<eoh>");
        header != std::string_view::npos) {
        text.remove_prefix(header + 5);
    }
    if (const std::size_t last = rfindIgnoringCase(text, "<eor>"); last != std::string_view::npos) {
        text = text.substr(0, last + 6);
    }
    return text;
}

bool isUtf8Text(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        return true;
    }
    bool wide = false;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        wide = true;
        at += length;
    }
    return wide;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view what) {
    const auto found = std::search(text.begin(), text.end(), what.begin(), what.end(),
                                   [](char x, char y) { return upper(x) == upper(y); });
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

std::size_t rfindIgnoringCase(std::string_view text, std::string_view what) {
    if (what.size() > text.size()) {
        return std::string_view::npos;
    }
    for (std::size_t at = text.size() - what.size() + 1; at-- > 0;) {
        if (equalIgnoringCase(text.substr(at, what.size()), what)) {
            return at;
        }
    }
    return std::string_view::npos;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper(x) == upper(y); });
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string upperCased(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), upper);
    return result;
}

}  // namespace vexa::adif
