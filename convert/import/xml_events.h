#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <span>
#include <string_view>

namespace vexa::importing {

struct XmlAttribute {
    std::string_view name;  // as written, with a namespace prefix if it has one
    std::string_view value;
};

// The attributes of one start tag; valid while the handler is told about the tag.
class XmlAttributes {
public:
    explicit XmlAttributes(std::span<const XmlAttribute> attributes) : attributes_(attributes) {}

    // The value of the attribute of this name (without a namespace prefix); empty when there is
    // none. Inline: it is asked for every cell of a sheet, mostly with a name known when compiling.
    std::string_view value(std::string_view name) const {
        for (const XmlAttribute& attribute : attributes_) {
            if (attribute.name == name) {
                return attribute.value;
            }
        }
        return {};
    }

    // All of them, in the order written.
    auto begin() const { return attributes_.begin(); }
    auto end() const { return attributes_.end(); }

private:
    std::span<const XmlAttribute> attributes_;
};

// What an XML document holds, told in document order. Element names are local names, without a
// namespace prefix; text is UTF-8 with its references replaced and its line ends made "\n", and
// may come in several pieces. A handler may throw: the scan stops there.
class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void text(std::string_view utf8) = 0;
};

// Gives a document's bytes piece by piece, in order: fills the start of `buffer` and returns how
// many bytes it put there, 0 at the end. It may throw (an ImportError naming what failed); the
// scan then stops and the error reaches the caller. It is called on the parsing thread.
using XmlByteSource = std::function<std::size_t(std::span<char> buffer)>;

// Streams a document through the handler (libxml2's SAX parser), without building a tree and
// without holding the document: for the parts of a workbook that run to hundreds of megabytes.
// The parser runs on a thread of its own, a little ahead of the handler, which is told on the
// calling thread; the two thus share the work on a machine with more than one core. The document
// may be in UTF-8, in UTF-16 with a byte order mark, or in an encoding its declaration names.
// Nothing is fetched from outside and a document type declaration is refused, so that no entity
// can grow the text. A document that is not well-formed throws ImportError naming the file, the
// part, the line and what is wrong; an error of the handler or of the source comes first when it
// comes earlier in the document.
void readXmlEvents(const XmlByteSource& source, XmlEventHandler& handler, const QString& path,
                   const QString& partName);

// The same with the handler told on the calling thread as the parser meets each event, without a
// thread of the parser's own: for a caller that runs on a thread of its own already.
void readXmlEventsHere(const XmlByteSource& source, XmlEventHandler& handler, const QString& path,
                       const QString& partName);

// The same for a document in memory.
void readXmlEvents(const QByteArray& document, XmlEventHandler& handler, const QString& path,
                   const QString& partName);

}  // namespace vexa::importing
