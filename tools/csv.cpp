#include "tools/csv.h"

#include <stdexcept>

namespace vexa::tools {

std::string csvRow(const std::vector<std::string>& fields) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            row += ',';
        }
        const std::string& f = fields[i];
        if (f.find_first_of(",\"\r\n") == std::string::npos) {
            row += f;
            continue;
        }
        row += '"';
        for (const char c : f) {
            if (c == '"') {
                row += '"';
            }
            row += c;
        }
        row += '"';
    }
    row += "\r\n";
    return row;
}

std::optional<std::vector<std::string>> readCsvRow(std::istream& in, std::size_t rowNumber) {
    if (in.peek() == std::char_traits<char>::eof()) {
        return std::nullopt;
    }
    std::vector<std::string> fields(1);
    bool quoted = false;
    bool wasQuoted = false;
    char c;
    while (in.get(c)) {
        if (quoted) {
            if (c == '"') {
                if (in.peek() == '"') {
                    in.get(c);
                    fields.back() += '"';
                } else {
                    quoted = false;
                }
            } else {
                fields.back() += c;
            }
            continue;
        }
        if (c == '"' && fields.back().empty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == ',') {
            fields.emplace_back();
            wasQuoted = false;
        } else if (c == '\n') {
            return fields;
        } else if (c == '\r') {
            if (in.peek() == '\n') {
                in.get(c);
            }
            return fields;
        } else {
            fields.back() += c;
        }
    }
    if (quoted) {
        throw std::runtime_error("row " + std::to_string(rowNumber) +
                                 ": a quoted field is not closed");
    }
    return fields;
}

}  // namespace vexa::tools
