#include "convert/import/xml_events.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "convert/import/handoff.h"
#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

// A run of events as the parsing thread hands them over: names, values and text in one buffer,
// the events pointing into it by offset, so that the buffer may grow while it fills.
struct EventBatch {
    enum class Kind : std::uint8_t { start, end, text };
    struct Piece {
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    struct Event {
        Kind kind = Kind::text;
        Piece name;  // of a text event, its text
        std::size_t firstAttribute = 0;
        std::size_t attributeCount = 0;
    };
    struct Attribute {
        Piece name;
        Piece value;
    };

    std::string bytes;
    std::vector<Event> events;
    std::vector<Attribute> attributes;

    Piece add(std::string_view text) {
        const Piece piece{bytes.size(), text.size()};
        bytes.append(text);
        return piece;
    }
    std::string_view view(const Piece& piece) const {
        return std::string_view(bytes).substr(piece.offset, piece.size);
    }
    // Handed over when this much has gathered: large enough that handing over costs little
    // beside the parsing, small enough to stay in the processor's cache.
    bool full() const { return events.size() >= 8192 || bytes.size() >= 256 * 1024; }
    void clear() {
        bytes.clear();
        events.clear();
        attributes.clear();
    }
};

// How many batches go round between the two threads: how far the parser may run ahead.
constexpr int batchesInFlight = 4;

struct ContextFree {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// The parsing thread's side.
struct Parse {
    Parse(const XmlByteSource& bytes, Handoff<EventBatch>& filledBatches,
          Handoff<EventBatch>& spareBatches)
        : source(bytes), filled(filledBatches), spare(spareBatches) {}

    const XmlByteSource& source;
    Handoff<EventBatch>& filled;
    Handoff<EventBatch>& spare;
    xmlParserCtxt* context = nullptr;
    EventBatch batch;
    bool abandoned = false;  // the handler's thread takes no more events
    std::exception_ptr sourceFailure;
    bool typeDeclaration = false;

    void stop() {
        abandoned = true;
        xmlStopParser(context);
    }

    void handOverIfFull() {
        if (!batch.full()) {
            return;
        }
        if (!filled.give(std::move(batch))) {
            stop();
            return;
        }
        std::optional<EventBatch> next = spare.take();
        if (!next) {
            stop();
            return;
        }
        batch = std::move(*next);
    }
};

std::string_view view(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

void startElement(void* user, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                  const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    auto& parse = *static_cast<Parse*>(user);
    if (parse.abandoned) {
        return;
    }
    EventBatch& batch = parse.batch;
    EventBatch::Event event{EventBatch::Kind::start, batch.add(view(name)), batch.attributes.size(),
                            static_cast<std::size_t>(attributeCount)};
    // Five pointers each: local name, prefix, namespace, value and the end of the value.
    for (int i = 0; i < attributeCount; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        EventBatch::Piece written;
        if (attribute[1] != nullptr) {
            written = batch.add(view(attribute[1]));
            batch.add(":");
            written.size += 1 + batch.add(view(attribute[0])).size;
        } else {
            written = batch.add(view(attribute[0]));
        }
        const EventBatch::Piece value =
            batch.add({reinterpret_cast<const char*>(attribute[3]),
                       static_cast<std::size_t>(attribute[4] - attribute[3])});
        batch.attributes.push_back({written, value});
    }
    batch.events.push_back(event);
    parse.handOverIfFull();
}

void endElement(void* user, const xmlChar* name, const xmlChar*, const xmlChar*) {
    auto& parse = *static_cast<Parse*>(user);
    if (parse.abandoned) {
        return;
    }
    parse.batch.events.push_back({EventBatch::Kind::end, parse.batch.add(view(name)), 0, 0});
    parse.handOverIfFull();
}

void characters(void* user, const xmlChar* text, int length) {
    auto& parse = *static_cast<Parse*>(user);
    if (parse.abandoned) {
        return;
    }
    EventBatch& batch = parse.batch;
    const EventBatch::Piece piece =
        batch.add({reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)});
    // libxml2 gives text in short pieces; those that follow one another are one text.
    if (!batch.events.empty() && batch.events.back().kind == EventBatch::Kind::text) {
        batch.events.back().name.size += piece.size;
    } else {
        batch.events.push_back({EventBatch::Kind::text, piece, 0, 0});
    }
    parse.handOverIfFull();
}

void typeDeclaration(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& parse = *static_cast<Parse*>(user);
    parse.typeDeclaration = true;
    xmlStopParser(parse.context);
}

// libxml2 is C: an exception must not pass through it, so it waits until the parse has stopped.
int readBytes(void* user, char* buffer, int length) {
    auto& parse = *static_cast<Parse*>(user);
    try {
        return static_cast<int>(
            parse.source(std::span<char>(buffer, static_cast<std::size_t>(length))));
    } catch (...) {
        parse.sourceFailure = std::current_exception();
        return -1;
    }
}

// Runs on the parsing thread; what went wrong, if anything, in the order of the document.
std::exception_ptr parseDocument(Parse& parse, const QString& path, const QString& partName) {
    const auto damaged = [&](long long line, const QString& problem) {
        failAt({path}, QStringLiteral("the part \"%1\" is damaged (line %2: %3)")
                           .arg(partName)
                           .arg(line)
                           .arg(problem));
    };
    xmlSAXHandler events{};
    events.initialized = XML_SAX2_MAGIC;
    events.startElementNs = startElement;
    events.endElementNs = endElement;
    events.characters = characters;
    events.ignorableWhitespace = characters;
    events.cdataBlock = characters;
    events.internalSubset = typeDeclaration;
    try {
        const std::unique_ptr<xmlParserCtxt, ContextFree> context(xmlCreateIOParserCtxt(
            &events, &parse, readBytes, nullptr, &parse, XML_CHAR_ENCODING_NONE));
        if (!context) {
            damaged(0, QStringLiteral("it cannot be read"));
        }
        parse.context = context.get();
        xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlParseDocument(context.get());
        if (parse.abandoned) {
            return nullptr;
        }
        if (!parse.batch.events.empty() && !parse.filled.give(std::move(parse.batch))) {
            return nullptr;
        }
        if (parse.sourceFailure) {
            return parse.sourceFailure;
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
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

void replay(const EventBatch& batch, XmlEventHandler& handler,
            std::vector<XmlAttribute>& attributes) {
    for (const EventBatch::Event& event : batch.events) {
        const std::string_view name = batch.view(event.name);
        switch (event.kind) {
            case EventBatch::Kind::start:
                attributes.clear();
                for (std::size_t i = 0; i < event.attributeCount; ++i) {
                    const EventBatch::Attribute& attribute =
                        batch.attributes[event.firstAttribute + i];
                    attributes.push_back({batch.view(attribute.name), batch.view(attribute.value)});
                }
                handler.startElement(name, XmlAttributes(attributes));
                break;
            case EventBatch::Kind::end:
                handler.endElement(name);
                break;
            case EventBatch::Kind::text:
                handler.text(name);
                break;
        }
    }
}

// Lets the parsing thread go and waits for it, however the handler's side ends.
class ParsingThread {
public:
    ParsingThread(Handoff<EventBatch>& filled, Handoff<EventBatch>& spare)
        : filled_(filled), spare_(spare) {}
    ParsingThread(const ParsingThread&) = delete;
    ParsingThread& operator=(const ParsingThread&) = delete;
    ~ParsingThread() {
        filled_.abandon();
        spare_.abandon();
        if (thread.joinable()) {
            thread.join();
        }
    }

    std::thread thread;

private:
    Handoff<EventBatch>& filled_;
    Handoff<EventBatch>& spare_;
};

}  // namespace

std::string_view XmlAttributes::value(std::string_view name) const {
    for (const XmlAttribute& attribute : attributes_) {
        if (attribute.name == name) {
            return attribute.value;
        }
    }
    return {};
}

void readXmlEvents(const XmlByteSource& source, XmlEventHandler& handler, const QString& path,
                   const QString& partName) {
    // libxml2 sets up its shared tables once, before a second thread may use them.
    xmlInitParser();
    Handoff<EventBatch> filled;
    Handoff<EventBatch> spare;
    for (int i = 1; i < batchesInFlight; ++i) {
        spare.give(EventBatch{});
    }
    Parse parse(source, filled, spare);
    std::exception_ptr failure;
    {
        ParsingThread parsing(filled, spare);
        parsing.thread = std::thread([&] {
            failure = parseDocument(parse, path, partName);
            filled.close();
        });
        std::vector<XmlAttribute> attributes;
        while (std::optional<EventBatch> batch = filled.take()) {
            replay(*batch, handler, attributes);
            batch->clear();
            spare.give(std::move(*batch));
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void readXmlEvents(const QByteArray& document, XmlEventHandler& handler, const QString& path,
                   const QString& partName) {
    qsizetype offset = 0;
    const XmlByteSource source = [&](std::span<char> buffer) {
        const auto size = std::min(static_cast<qsizetype>(buffer.size()), document.size() - offset);
        std::copy_n(document.constData() + offset, size, buffer.data());
        offset += size;
        return static_cast<std::size_t>(size);
    };
    readXmlEvents(source, handler, path, partName);
}

}  // namespace vexa::importing
