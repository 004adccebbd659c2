#include "convert/import/xml_events.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

struct ContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

struct Parse {
    xmlParserCtxt* context = nullptr;
    XmlEventHandler* handler = nullptr;
    std::exception_ptr failure;
    bool typeDeclaration = false;
    // Reused for every start tag: the attributes, and the written names of prefixed ones.
    std::vector<XmlAttribute> attributes;
    std::vector<std::string> prefixedNames;
};

std::string_view view(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

// libxml2 is C: an exception must not pass through it, so it waits until the parse has stopped.
template <typename Event>
void deliver(void* user, Event event) {
    auto* parse = static_cast<Parse*>(user);
    if (parse->failure) {
        return;
    }
    try {
        event(*parse);
    } catch (...) {
        parse->failure = std::current_exception();
        xmlStopParser(parse->context);
    }
}

void startElement(void* user, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                  const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    deliver(user, [&](Parse& parse) {
        parse.attributes.clear();
        parse.prefixedNames.clear();
        parse.prefixedNames.reserve(static_cast<std::size_t>(attributeCount));
        // Five pointers each: local name, prefix, namespace, value and the end of the value.
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar** attribute = attributes + 5 * i;
            std::string_view written = view(attribute[0]);
            if (attribute[1] != nullptr) {
                parse.prefixedNames.push_back(std::string(view(attribute[1])) + ":" +
                                              std::string(written));
                written = parse.prefixedNames.back();
            }
            parse.attributes.push_back({written,
                                        {reinterpret_cast<const char*>(attribute[3]),
                                         static_cast<std::size_t>(attribute[4] - attribute[3])}});
        }
        parse.handler->startElement(view(name), XmlAttributes(parse.attributes));
    });
}

void endElement(void* user, const xmlChar* name, const xmlChar*, const xmlChar*) {
    deliver(user, [&](Parse& parse) { parse.handler->endElement(view(name)); });
}

void characters(void* user, const xmlChar* text, int length) {
    deliver(user, [&](Parse& parse) {
        parse.handler->text(std::string_view(reinterpret_cast<const char*>(text),
                                             static_cast<std::size_t>(length)));
    });
}

void typeDeclaration(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parse = static_cast<Parse*>(user);
    parse->typeDeclaration = true;
    xmlStopParser(parse->context);
}

}  // namespace

std::string_view XmlAttributes::value(std::string_view name) const {
    for (const XmlAttribute& attribute : attributes_) {
        if (attribute.name == name) {
            return attribute.value;
        }
    }
    return {};
}

void readXmlEvents(const QByteArray& document, XmlEventHandler& handler, const QString& path,
                   const QString& partName) {
    const auto damaged = [&](long long line, const QString& problem) {
        failAt({path}, QStringLiteral("the part \"%1\" is damaged (line %2: %3)")
                           .arg(partName)
                           .arg(line)
                           .arg(problem));
    };
    if (document.size() > std::numeric_limits<int>::max()) {
        failAt({path}, QStringLiteral("the part \"%1\" is too large").arg(partName));
    }
    const std::unique_ptr<xmlParserCtxt, ContextFree> context(
        xmlCreateMemoryParserCtxt(document.constData(), static_cast<int>(document.size())));
    if (!context) {
        damaged(0, QStringLiteral("it cannot be read"));
    }
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSAXHandler events{};
    events.initialized = XML_SAX2_MAGIC;
    events.startElementNs = startElement;
    events.endElementNs = endElement;
    events.characters = characters;
    events.ignorableWhitespace = characters;
    events.cdataBlock = characters;
    events.internalSubset = typeDeclaration;
    *context->sax = events;
    Parse parse{context.get(), &handler, nullptr, false, {}, {}};
    context->userData = &parse;
    xmlParseDocument(context.get());
    if (parse.failure) {
        std::rethrow_exception(parse.failure);
    }
    if (parse.typeDeclaration) {
        damaged(xmlSAX2GetLineNumber(context.get()),
                QStringLiteral("a document type declaration is not allowed here"));
    }
    if (context->wellFormed == 0) {
        const xmlError* error = xmlCtxtGetLastError(context.get());
        damaged(error != nullptr ? error->line : 0,
                error != nullptr && error->message != nullptr
                    ? QString::fromUtf8(error->message).trimmed()
                    : QStringLiteral("not well-formed XML"));
    }
}

}  // namespace vexa::importing
