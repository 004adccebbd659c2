#include "viewer/net_file.h"

#include <vector>

namespace vexa::viewer {
namespace {

constexpr std::size_t headerLines = 11;
constexpr std::size_t displaySuffixLength = 15;

struct Label {
    std::string_view text;
    std::size_t column;
};

// In the order the labels are tried on each line.
constexpr std::array<Label, 7> labels = {{{"Net Date:", 1},
                                          {"Frequency:", 4},
                                          {"Band:", 5},
                                          {"Net Control Name:", 2},
                                          {"Net Control Station:", 3},
                                          {"Mode:", 6},
                                          {"Net Logger:", 7}}};

std::vector<std::string_view> firstLines(std::string_view text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (lines.size() < count && start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end;
        if (start < text.size() && text[start] == '\r') {
            ++start;
        }
        if (start < text.size() && text[start] == '\n' && (start == end || text[end] == '\r')) {
            ++start;
        }
    }
    return lines;
}

bool isBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

std::string withoutLabel(std::string_view line, std::string_view label) {
    std::string rest;
    std::size_t start = 0;
    for (std::size_t at = line.find(label); at != std::string_view::npos;
         at = line.find(label, start)) {
        rest.append(line.substr(start, at - start));
        start = at + label.size();
    }
    rest.append(line.substr(start));
    std::size_t first = 0;
    std::size_t last = rest.size();
    while (first < last && isBlankOrControl(rest[first])) {
        ++first;
    }
    while (last > first && isBlankOrControl(rest[last - 1])) {
        --last;
    }
    return rest.substr(first, last - first);
}

}  // namespace

std::string displayNameOf(std::string_view fileName) {
    return fileName.size() <= displaySuffixLength
               ? std::string()
               : std::string(fileName.substr(0, fileName.size() - displaySuffixLength));
}

NetRow netRowOf(std::string_view fileName, std::string_view text) {
    NetRow row;
    row.fileName = fileName;
    row.cells[0] = displayNameOf(fileName);
    for (const std::string_view line : firstLines(text, headerLines)) {
        for (const Label& label : labels) {
            if (line.find(label.text) != std::string_view::npos) {
                row.cells[label.column] = withoutLabel(line, label.text);
            }
        }
    }
    return row;
}

}  // namespace vexa::viewer
