#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vexa::adif {

// The largest file a load accepts: positions in the loaded text are counted in 32 bits.
inline constexpr std::uintmax_t largestAdifFile = 0x7FFFFFFF;

// The size of the file; throws AdifError naming the file when it cannot be found or is larger
// than `limit`.
std::uintmax_t loadableSize(const std::filesystem::path& path,
                            std::uintmax_t limit = largestAdifFile);

// `size` bytes of the file, as loadableSize() gave it. Throws AdifError naming the file when it
// cannot be opened or read, or the memory cannot hold it.
std::string readAdifBytes(const std::filesystem::path& path, std::uintmax_t size);

inline std::string readAdifFile(const std::filesystem::path& path,
                                std::uintmax_t limit = largestAdifFile) {
    return readAdifBytes(path, loadableSize(path, limit));
}

// The part of a file's text that holds records: from after the first "<eoh>" (any case) up to
// and including the character after the last "<eor>" (any case).
std::string_view recordsPart(std::string_view text);

// Whether the bytes are UTF-8 text: they start with its byte-order mark, or they hold bytes
// above 127 and every one of them belongs to a well-formed UTF-8 sequence.
bool isUtf8Text(std::string_view text);

// The position of the first (or last) occurrence of `what` in `text`, letters compared in upper
// case; npos when there is none.
std::size_t findIgnoringCase(std::string_view text, std::string_view what);
std::size_t rfindIgnoringCase(std::string_view text, std::string_view what);

bool equalIgnoringCase(std::string_view a, std::string_view b);

// Spaces and control characters (every byte up to 32) removed at both ends.
std::string_view trimmed(std::string_view text);

// ASCII letters raised to upper case.
std::string upperCased(std::string_view text);

}  // namespace vexa::adif
