#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace vexa::importing {

// The attributes of one start tag, as libxml2 hands them over.
class XmlAttributes {
public:
    XmlAttributes(const unsigned char** attributes, int count)
        : attributes_(attributes), count_(count) {}

    // The decoded value of the attribute without a namespace prefix of this name; empty when
    // there is none.
    std::string_view value(std::string_view name) const;

private:
    const unsigned char** attributes_;
    int count_;
};

// What an XML document holds, told in document order. Names are local names, without a
// namespace prefix; text is decoded UTF-8 and may come in several pieces. A handler may throw:
// the parse stops and the exception reaches the caller of readXmlEvents().
class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    virtual void startElement(std::string_view name, const XmlAttributes& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    virtual void text(std::string_view utf8) = 0;
};

// Streams a document in memory through the handler, without building a tree: for the parts of a
// workbook that run to hundreds of megabytes. Nothing is fetched from outside and a document type
// declaration is refused, so that no entity can grow the text. A document that is not well-formed
// throws ImportError naming the file, the part, the line and what is wrong.
void readXmlEvents(const QByteArray& document, XmlEventHandler& handler, const QString& path,
                   const QString& partName);

}  // namespace vexa::importing
