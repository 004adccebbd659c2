#include "common/ini_text.h"

#include <vector>

namespace vexa {
namespace {

struct Line {
    std::size_t begin = 0;  // first byte of the line
    std::size_t end = 0;    // first byte of the line end, or of the next line if there is none
    std::size_t next = 0;   // first byte of the next line
};

std::vector<Line> splitLines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < bytes.size()) {
        std::size_t end = begin;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') {
            ++end;
        }
        std::size_t next = end;
        if (next < bytes.size() && bytes[next] == '\r') {
            ++next;
        }
        if (next < bytes.size() && bytes[next] == '\n' && (next == end || bytes[end] == '\r')) {
            ++next;
        }
        lines.push_back({begin, end, next});
        begin = next;
    }
    return lines;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimLeft(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

std::string_view trim(std::string_view text) {
    text = trimLeft(text);
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char upperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upperAscii(a[i]) != upperAscii(b[i])) {
            return false;
        }
    }
    return true;
}

// What one line of the file is, with the positions a lookup or an edit needs.
struct ParsedLine {
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string_view name;       // section name or key name
    std::size_t valueStart = 0;  // for a key: offset in the file where the value's text begins
};

ParsedLine parse(std::string_view bytes, const Line& line) {
    const std::string_view content = bytes.substr(line.begin, line.end - line.begin);
    const std::string_view text = trimLeft(content);
    ParsedLine parsed;
    if (text.empty() || text.front() == ';') {
        return parsed;
    }
    if (text.front() == '[') {
        const std::string_view inside = text.substr(1);
        parsed.kind = ParsedLine::Kind::Section;
        parsed.name = trim(inside.substr(0, inside.find(']')));
        return parsed;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return parsed;
    }
    parsed.kind = ParsedLine::Kind::Key;
    parsed.name = trim(text.substr(0, equals));
    const std::size_t afterEquals = (text.data() - bytes.data()) + equals + 1;
    const std::string_view rest = bytes.substr(afterEquals, line.end - afterEquals);
    parsed.valueStart = afterEquals + (rest.size() - trimLeft(rest).size());
    return parsed;
}

std::string valueOf(std::string_view bytes, const Line& line, const ParsedLine& parsed) {
    std::string_view value = trim(bytes.substr(parsed.valueStart, line.end - parsed.valueStart));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    value = value.substr(0, value.find('\0'));
    return std::string(value);
}

std::string_view lineEndOf(std::string_view bytes, const std::vector<Line>& lines) {
    for (const Line& line : lines) {
        if (line.next > line.end) {
            return bytes.substr(line.end, line.next - line.end);
        }
    }
    return "\r\n";
}

}  // namespace

std::optional<std::string> IniText::find(std::string_view section, std::string_view key) const {
    bool inSection = false;
    for (const Line& line : splitLines(bytes_)) {
        const ParsedLine parsed = parse(bytes_, line);
        if (parsed.kind == ParsedLine::Kind::Section) {
            inSection = equalsNoCase(parsed.name, section);
        } else if (inSection && parsed.kind == ParsedLine::Kind::Key &&
                   equalsNoCase(parsed.name, key)) {
            return valueOf(bytes_, line, parsed);
        }
    }
    return std::nullopt;
}

std::string IniText::withValue(std::string_view section, std::string_view key,
                               std::string_view value) const {
    const std::vector<Line> lines = splitLines(bytes_);
    const std::string_view lineEnd = lineEndOf(bytes_, lines);
    std::optional<std::size_t> firstSection;  // index of the first matching section line
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine parsed = parse(bytes_, lines[i]);
        if (parsed.kind == ParsedLine::Kind::Section) {
            inSection = equalsNoCase(parsed.name, section);
            if (inSection && !firstSection) {
                firstSection = i;
            }
        } else if (inSection && parsed.kind == ParsedLine::Kind::Key &&
                   equalsNoCase(parsed.name, key)) {
            std::string result(bytes_.substr(0, parsed.valueStart));
            result += value;
            result += bytes_.substr(lines[i].end);
            return result;
        }
    }

    std::string keyLine;
    keyLine.append(key).append("=").append(value).append(lineEnd);
    const auto isBlankLine = [&](const Line& line) {
        return trim(bytes_.substr(line.begin, line.end - line.begin)).empty();
    };

    if (firstSection) {
        // After the section's last non-blank line, so the blank lines between sections stay.
        std::size_t last = *firstSection;
        for (std::size_t i = last + 1; i < lines.size(); ++i) {
            if (parse(bytes_, lines[i]).kind == ParsedLine::Kind::Section) {
                break;
            }
            if (!isBlankLine(lines[i])) {
                last = i;
            }
        }
        const Line& anchor = lines[last];
        std::string result(bytes_.substr(0, anchor.next));
        if (anchor.next == anchor.end) {
            result += lineEnd;
        }
        result += keyLine;
        result += bytes_.substr(anchor.next);
        return result;
    }

    std::string result(bytes_);
    if (!lines.empty()) {
        if (lines.back().next == lines.back().end) {
            result += lineEnd;
        }
        if (!isBlankLine(lines.back())) {
            result += lineEnd;
        }
    }
    result.append("[").append(section).append("]").append(lineEnd);
    result += keyLine;
    return result;
}

}  // namespace vexa
