#include "convert/import/xml_events.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "convert/import/import_error.h"
#include "convert/import/xml_document_text.h"

namespace vexa::importing {

namespace {

// Deeper nesting than any workbook part has; it bounds what a hostile document can make us hold.
constexpr std::size_t maximumDepth = 4096;
// More than any element of a workbook has; each attribute is checked against those before it.
constexpr std::size_t maximumAttributes = 128;
// "&#x" and leading zeros leave room for any character.
constexpr std::size_t longestReference = 32;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool isNameChar(char c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isXmlChar(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void appendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

[[noreturn]] void damaged(const QString& path, const QString& partName, long long line,
                          const QString& problem) {
    failAt({path}, QStringLiteral("the part \"%1\" is damaged (line %2: %3)")
                       .arg(partName)
                       .arg(line)
                       .arg(problem));
}

// Names are a few bytes long, shorter than it takes to call memcmp(), and compared for every tag.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return x == y; });
}

std::string_view localName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

class Scanner {
public:
    Scanner(std::string_view document, XmlEventHandler& handler, const QString& path,
            const QString& partName)
        : document_(document),
          at_(document.data()),
          end_(document.data() + document.size()),
          handler_(handler),
          path_(path),
          partName_(partName) {}

    void run() {
        if (document_.starts_with("\xEF\xBB\xBF")) {
            at_ += 3;
        }
        while (at_ < end_) {
            const char* textEnd = find(at_, '<');
            if (textEnd > at_) {
                text(at_, textEnd);
            }
            at_ = textEnd;
            if (at_ < end_) {
                markup();
            }
        }
        if (!open_.empty()) {
            fail(end_, QStringLiteral("the document ends inside <%1>")
                           .arg(QString::fromUtf8(open_.back().data(),
                                                  static_cast<qsizetype>(open_.back().size()))));
        }
        if (!rootSeen_) {
            fail(end_, QStringLiteral("there is no document element"));
        }
    }

private:
    [[noreturn]] void fail(const char* where, const QString& problem) const {
        damaged(path_, partName_, 1 + std::count(document_.data(), where, '\n'), problem);
    }

    // The next `c` from `from` on, or the end. Most runs between markup are a few bytes long,
    // shorter than it takes to call memchr().
    const char* find(const char* from, char c) const {
        while (from < end_ && *from != c) {
            ++from;
        }
        return from;
    }

    bool startsWith(std::string_view prefix) const {
        return static_cast<std::size_t>(end_ - at_) >= prefix.size() &&
               std::memcmp(at_, prefix.data(), prefix.size()) == 0;
    }

    // Moves past the next `terminator`, or fails naming what it ends.
    void skipPast(std::string_view terminator, const char* what) {
        const char* found = std::search(at_, end_, terminator.begin(), terminator.end());
        if (found == end_) {
            fail(at_, QStringLiteral("%1 is never closed").arg(QLatin1String(what)));
        }
        at_ = found + terminator.size();
    }

    void skipSpace() {
        while (at_ < end_ && isSpace(*at_)) {
            ++at_;
        }
    }

    std::string_view name() {
        const char* start = at_;
        if (at_ >= end_ || !isNameStart(*at_)) {
            fail(at_, QStringLiteral("a name is missing"));
        }
        while (at_ < end_ && isNameChar(*at_)) {
            ++at_;
        }
        return {start, static_cast<std::size_t>(at_ - start)};
    }

    void text(const char* begin, const char* end) {
        if (open_.empty()) {
            if (!std::all_of(begin, end, isSpace)) {
                fail(begin, QStringLiteral("there is text outside the document element"));
            }
            return;
        }
        const std::string_view raw(begin, static_cast<std::size_t>(end - begin));
        if (std::none_of(raw.begin(), raw.end(), [](char c) { return c == '&' || c == '\r'; })) {
            handler_.text(raw);
            return;
        }
        std::string decoded;
        decode(raw, decoded, false);
        handler_.text(decoded);
    }

    // Replaces references and makes line ends "\n"; in an attribute value tabs and line ends
    // become spaces as well.
    void decode(std::string_view raw, std::string& out, bool attribute) {
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '\r') {
                if (i + 1 < raw.size() && raw[i + 1] == '\n') {
                    ++i;
                }
                out += attribute ? ' ' : '\n';
            } else if (attribute && (c == '\n' || c == '\t')) {
                out += ' ';
            } else if (c == '&') {
                i = reference(raw, i, out);
            } else {
                out += c;
            }
        }
    }

    // Appends what the reference at `at` stands for; returns the position of its ';'.
    std::size_t reference(std::string_view raw, std::size_t at, std::string& out) const {
        const std::size_t semicolon = raw.substr(0, at + longestReference).find(';', at);
        const char* where = raw.data() + at;
        if (semicolon == std::string_view::npos || semicolon == at + 1) {
            fail(where, QStringLiteral("an \"&\" that starts no reference"));
        }
        const std::string_view body = raw.substr(at + 1, semicolon - at - 1);
        static constexpr std::pair<std::string_view, char> named[] = {
            {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [entity, character] : named) {
            if (body == entity) {
                out += character;
                return semicolon;
            }
        }
        if (body[0] != '#') {
            fail(where,
                 QStringLiteral("the entity \"&%1;\" is not defined")
                     .arg(QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()))));
        }
        const bool hex = body.size() > 1 && body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        char32_t code = 0;
        bool valid = !digits.empty();
        for (const char digit : digits) {
            const int value = digit >= '0' && digit <= '9'          ? digit - '0'
                              : hex && digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                              : hex && digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                                    : -1;
            valid = valid && value >= 0 && code <= 0x10FFFF;
            if (!valid) {
                break;
            }
            code = code * (hex ? 16 : 10) + static_cast<char32_t>(value);
        }
        if (!valid || !isXmlChar(code)) {
            fail(where,
                 QStringLiteral("the character reference \"&%1;\" is not a character")
                     .arg(QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()))));
        }
        appendUtf8(out, code);
        return semicolon;
    }

    void markup() {
        const char next = at_ + 1 < end_ ? at_[1] : '\0';
        if (next == '/') {
            endTag();
        } else if (next != '?' && next != '!') {
            startTag();
        } else if (startsWith("<?")) {
            skipPast("?>", "a processing instruction");
        } else if (startsWith("<!--")) {
            skipPast("-->", "a comment");
        } else if (startsWith("<![CDATA[")) {
            if (open_.empty()) {
                fail(at_, QStringLiteral("there is text outside the document element"));
            }
            const char* start = at_ + 9;
            at_ = start;
            skipPast("]]>", "a CDATA section");
            handler_.text(std::string_view(start, static_cast<std::size_t>(at_ - 3 - start)));
        } else if (startsWith("<!DOCTYPE")) {
            fail(at_, QStringLiteral("a document type declaration is not allowed here"));
        } else {
            fail(at_, QStringLiteral("unknown markup"));
        }
    }

    void endTag() {
        const char* tag = at_;
        at_ += 2;
        const std::string_view closed = name();
        skipSpace();
        if (at_ >= end_ || *at_ != '>') {
            fail(tag, QStringLiteral("an end tag is not closed with \">\""));
        }
        ++at_;
        if (open_.empty() || !sameName(open_.back(), closed)) {
            fail(tag,
                 QStringLiteral("the end tag </%1> does not match the open element")
                     .arg(QString::fromUtf8(closed.data(), static_cast<qsizetype>(closed.size()))));
        }
        open_.pop_back();
        handler_.endElement(localName(closed));
    }

    void startTag() {
        const char* tag = at_;
        ++at_;
        const std::string_view element = name();
        if (open_.empty() && rootSeen_) {
            fail(tag, QStringLiteral("there is a second document element"));
        }
        attributes_.clear();
        std::size_t decodedCount = 0;
        for (;;) {
            const char* beforeSpace = at_;
            skipSpace();
            if (at_ >= end_) {
                fail(tag, QStringLiteral("a start tag is never closed"));
            }
            if (*at_ == '>' || (*at_ == '/' && at_ + 1 < end_ && at_[1] == '>')) {
                break;
            }
            if (at_ == beforeSpace) {
                fail(at_, QStringLiteral("attributes must be separated by spaces"));
            }
            if (attributes_.size() == maximumAttributes) {
                fail(tag, QStringLiteral("a start tag holds too many attributes"));
            }
            attribute(decodedCount);
        }
        const bool empty = *at_ == '/';
        at_ += empty ? 2 : 1;
        if (open_.size() >= maximumDepth) {
            fail(tag, QStringLiteral("the elements are nested too deeply"));
        }
        rootSeen_ = true;
        const std::string_view local = localName(element);
        handler_.startElement(local, XmlAttributes(attributes_));
        if (empty) {
            handler_.endElement(local);
        } else {
            open_.push_back(element);
        }
    }

    void attribute(std::size_t& decodedCount) {
        const char* start = at_;
        const std::string_view attributeName = name();
        skipSpace();
        if (at_ >= end_ || *at_ != '=') {
            fail(start, QStringLiteral("an attribute has no value"));
        }
        ++at_;
        skipSpace();
        if (at_ >= end_ || (*at_ != '"' && *at_ != '\'')) {
            fail(start, QStringLiteral("an attribute value is not in quotes"));
        }
        const char quote = *at_++;
        const char* close = find(at_, quote);
        if (close == end_) {
            fail(start, QStringLiteral("an attribute value is never closed"));
        }
        std::string_view value(at_, static_cast<std::size_t>(close - at_));
        at_ = close + 1;
        if (value.find('<') != std::string_view::npos) {
            fail(start, QStringLiteral("an attribute value holds \"<\""));
        }
        if (std::any_of(value.begin(), value.end(),
                        [](char c) { return c == '&' || c == '\t' || c == '\n' || c == '\r'; })) {
            // Kept apart for each attribute of the tag, as the views into them must stay valid
            // until the handler has the tag.
            if (decodedValues_.size() <= decodedCount) {
                decodedValues_.resize(decodedCount + 1);
            }
            std::string& decoded = decodedValues_[decodedCount++];
            decoded.clear();
            decode(value, decoded, true);
            value = decoded;
        }
        for (const XmlAttribute& earlier : attributes_) {
            if (earlier.name == attributeName) {
                fail(start,
                     QStringLiteral("the attribute \"%1\" is given twice")
                         .arg(QString::fromUtf8(attributeName.data(),
                                                static_cast<qsizetype>(attributeName.size()))));
            }
        }
        attributes_.push_back({attributeName, value});
    }

    std::string_view document_;
    const char* at_;
    const char* end_;
    XmlEventHandler& handler_;
    const QString& path_;
    const QString& partName_;
    std::vector<std::string_view> open_;  // the open elements' names, innermost last
    bool rootSeen_ = false;
    std::vector<XmlAttribute> attributes_;
    std::deque<std::string> decodedValues_;  // a deque: growing it moves none of them
};

}  // namespace

std::string_view XmlAttributes::value(std::string_view name) const {
    for (const XmlAttribute& attribute : attributes_) {
        if (sameName(attribute.name, name)) {
            return attribute.value;
        }
    }
    return {};
}

void readXmlEvents(const QByteArray& document, XmlEventHandler& handler, const QString& path,
                   const QString& partName) {
    QString encoding;
    const std::optional<QByteArray> utf8 = xmlDocumentUtf8(document, encoding);
    if (!utf8) {
        damaged(path, partName, 1,
                QStringLiteral("the encoding \"%1\" is not known").arg(encoding));
    }
    if (const std::optional<std::size_t> bad = firstDisallowedByte(*utf8)) {
        damaged(path, partName, 1 + utf8->first(static_cast<qsizetype>(*bad)).count('\n'),
                QStringLiteral("byte %1 is not a character an XML document may hold").arg(*bad));
    }
    Scanner(std::string_view(utf8->constData(), static_cast<std::size_t>(utf8->size())), handler,
            path, partName)
        .run();
}

}  // namespace vexa::importing
