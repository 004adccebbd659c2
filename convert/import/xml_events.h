#pragma once

#include <QByteArray>
#include <QString>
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
    // none.
    std::string_view value(std::string_view name) const;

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

// Streams a document in memory through the handler (libxml2's SAX parser), without building a
// tree: for the parts of a workbook that run to hundreds of megabytes. The document may be in
// UTF-8, in UTF-16 with a byte order mark, or in an encoding its declaration names. Nothing is
// fetched from outside and a document type declaration is refused, so that no entity can grow
// the text. A document that is not well-formed throws ImportError naming the file, the part, the
// line and what is wrong.
void readXmlEvents(const QByteArray& document, XmlEventHandler& handler, const QString& path,
                   const QString& partName);

}  // namespace vexa::importing
