#include "platform/tables/record_filter.h"

#include <cctype>

#include "platform/tables/calendar_date.h"
#include "platform/tables/dbf_values.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    void skipSpaces() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
            ++at_;
        }
    }
    bool atEnd() {
        skipSpaces();
        return at_ >= text_.size();
    }
    std::string word() {
        skipSpaces();
        const std::size_t start = at_;
        while (at_ < text_.size() &&
               (std::isalnum(static_cast<unsigned char>(text_[at_])) || text_[at_] == '_' ||
                text_[at_] == '.' || text_[at_] == '-' || text_[at_] == '+')) {
            ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }
    std::string op() {
        skipSpaces();
        for (const std::string_view candidate : {"<>", "="}) {
            if (text_.substr(at_, candidate.size()) == candidate) {
                at_ += candidate.size();
                return std::string(candidate);
            }
        }
        return {};
    }
    // A quoted text; nothing when the next thing is not one.
    bool quoted(std::string& value) {
        skipSpaces();
        if (at_ >= text_.size() || (text_[at_] != '\'' && text_[at_] != '"')) {
            return false;
        }
        const char quote = text_[at_++];
        const std::size_t end = text_.find(quote, at_);
        if (end == std::string_view::npos) {
            return false;
        }
        value = std::string(text_.substr(at_, end - at_));
        at_ = end + 1;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

RecordFilter RecordFilter::parse(std::string_view file, std::string_view text,
                                 const DbfStructure& structure) {
    RecordFilter filter;
    filter.text_ = std::string(text);
    const auto refuse = [&](const std::string& why) {
        fail(file, "the filter \"" + std::string(text) + "\" cannot be used: " + why);
    };
    Scanner scan(text);
    while (true) {
        const std::string name = scan.word();
        const DbfField* field = structure.find(name);
        if (name.empty()) {
            refuse("a field name is missing");
        }
        if (field == nullptr) {
            refuse("there is no field " + name);
        }
        const std::string op = scan.op();
        if (op.empty()) {
            refuse("only = and <> comparisons are understood");
        }
        std::string value;
        const bool isQuoted = scan.quoted(value);
        if (!isQuoted) {
            value = scan.word();
            if (value.empty()) {
                refuse("a value is missing after " + name + " " + op);
            }
        }
        switch (field->type) {
            case 'L':
                if (isQuoted) {
                    refuse(name + " is a boolean field: compare it with True or False");
                }
                if (sameFieldName(value, "true") || sameFieldName(value, "t")) {
                    value = "True";
                } else if (sameFieldName(value, "false") || sameFieldName(value, "f")) {
                    value = "False";
                } else {
                    refuse(name + " is a boolean field: compare it with True or False");
                }
                break;
            case 'D':
                if (!value.empty() && !parseIsoDate(value)) {
                    refuse(name + " is a date field: compare it with 'YYYY-MM-DD'");
                }
                break;
            case 'C':
                break;
            default:
                if (isQuoted) {
                    refuse(name + " is a numeric field: compare it with a number");
                }
                break;
        }
        filter.conditions_.push_back({field, op == "=", value});
        if (scan.atEnd()) {
            break;
        }
        if (!sameFieldName(scan.word(), "and")) {
            refuse("conditions can only be joined by \"and\"");
        }
    }
    return filter;
}

bool RecordFilter::accepts(std::string_view file, std::uint32_t record,
                           const std::uint8_t* bytes) const {
    for (const Condition& c : conditions_) {
        const FieldPlace at{file, record, *c.field};
        std::string actual = fieldText(at, bytes);
        if (c.field->type == 'L' && actual.empty()) {
            actual = "False";  // a blank boolean reads False
        }
        if ((actual == c.value) != c.equal) {
            return false;
        }
    }
    return true;
}

}  // namespace vexa::tables
