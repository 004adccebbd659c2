#include "convert/import/xml_events.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "convert/import/handoff.h"
#include "convert/import/import_error.h"

namespace vexa::importing {

namespace {

// A run of events as the parsing thread hands them over, packed about as tightly as the XML
// they come from: a kind byte, then numbers (seven bits a byte, the high bit saying more follow)
// and the bytes of values and text. Names are numbered as they first appear: libxml2 keeps each
// element and attribute name once, in a dictionary that lives as long as the parser, and a batch
// carries the names first numbered in it.
struct EventBatch {
    enum Kind : char { start, end, text };
    // The most bytes a number takes.
    static constexpr std::size_t numberSize = 10;

    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
    std::vector<const xmlChar*> newNames;

    // Where the next `extra` bytes go, at most; the writer moves `size` past what it wrote.
    char* room(std::size_t extra) {
        if (capacity - size < extra) {
            const std::size_t grown = std::max(size + extra, 2 * capacity);
            auto larger = std::make_unique<char[]>(grown);
            std::copy_n(bytes.get(), size, larger.get());
            bytes = std::move(larger);
            capacity = grown;
        }
        return bytes.get() + size;
    }
    static char* putNumber(char* at, std::size_t number) {
        for (; number >= 0x80; number >>= 7) {
            *at++ = static_cast<char>(number | 0x80);
        }
        *at++ = static_cast<char>(number);
        return at;
    }
    static char* putBytes(char* at, const xmlChar* data, std::size_t length) {
        at = putNumber(at, length);
        return std::copy_n(reinterpret_cast<const char*>(data), length, at);
    }
    // Handed over when this much has gathered: enough that handing over costs little beside
    // the parsing, little enough to stay in the processor's cache.
    bool full() const { return size >= 64 * 1024; }
    void clear() {
        size = 0;
        newNames.clear();
    }
};

// Reads a batch back in the order it was written.
class BatchReader {
public:
    explicit BatchReader(const EventBatch& batch)
        : at_(batch.bytes.get()), end_(batch.bytes.get() + batch.size) {}

    bool atEnd() const { return at_ == end_; }
    EventBatch::Kind kind() { return static_cast<EventBatch::Kind>(*at_++); }
    std::size_t number() {
        std::size_t number = 0;
        for (int shift = 0;; shift += 7) {
            const auto byte = static_cast<unsigned char>(*at_++);
            number |= static_cast<std::size_t>(byte & 0x7F) << shift;
            if (byte < 0x80) {
                return number;
            }
        }
    }
    std::string_view bytes() {
        const std::size_t size = number();
        const std::string_view bytes(at_, size);
        at_ += size;
        return bytes;
    }

private:
    const char* at_;
    const char* end_;
};

// The parsing thread's numbers for the names it has met. Nearly every name is one of a few met
// over and over, so a small table by address answers first.
class NameNumbers {
public:
    std::size_t of(const xmlChar* name, EventBatch& batch) {
        // The dictionary keeps names side by side, a few bytes apart: a multiplicative hash
        // spreads them over the table.
        const auto hash = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name)) *
                          0x9E3779B97F4A7C15u;
        Recent& recent = recent_[hash >> (64 - recentBits)];
        if (recent.name != name) {
            const auto [entry, added] = numbers_.try_emplace(name, numbers_.size());
            if (added) {
                batch.newNames.push_back(name);
            }
            recent = {name, entry->second};
        }
        return recent.number;
    }

private:
    struct Recent {
        const xmlChar* name = nullptr;
        std::size_t number = 0;
    };
    static constexpr int recentBits = 6;
    std::array<Recent, std::size_t{1} << recentBits> recent_{};
    std::unordered_map<const xmlChar*, std::size_t> numbers_;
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
    NameNumbers names;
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

void startElement(void* user, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                  const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    auto& parse = *static_cast<Parse*>(user);
    if (parse.abandoned) {
        return;
    }
    EventBatch& batch = parse.batch;
    const auto count = static_cast<std::size_t>(attributeCount);
    // Five pointers each: local name, prefix, namespace, value and the end of the value.
    std::size_t most = 1 + 2 * EventBatch::numberSize;
    for (std::size_t i = 0; i < count; ++i) {
        most += 3 * EventBatch::numberSize +
                static_cast<std::size_t>(attributes[5 * i + 4] - attributes[5 * i + 3]);
    }
    char* at = batch.room(most);
    char* const begin = at;
    *at++ = EventBatch::start;
    at = EventBatch::putNumber(at, parse.names.of(name, batch));
    at = EventBatch::putNumber(at, count);
    for (std::size_t i = 0; i < count; ++i) {
        const xmlChar** attribute = attributes + 5 * i;
        at = EventBatch::putNumber(at, parse.names.of(attribute[0], batch));
        // 0 for none, or the prefix's number and one.
        at = EventBatch::putNumber(
            at, attribute[1] == nullptr ? 0 : parse.names.of(attribute[1], batch) + 1);
        at = EventBatch::putBytes(at, attribute[3],
                                  static_cast<std::size_t>(attribute[4] - attribute[3]));
    }
    batch.size += static_cast<std::size_t>(at - begin);
    parse.handOverIfFull();
}

// An end tag closes the element opened last: libxml2 stops at the first error without telling
// of more elements, so the name is left for the handler's side to take from the ones it opened.
void endElement(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& parse = *static_cast<Parse*>(user);
    if (parse.abandoned) {
        return;
    }
    EventBatch& batch = parse.batch;
    *batch.room(1) = EventBatch::end;
    ++batch.size;
    parse.handOverIfFull();
}

void characters(void* user, const xmlChar* text, int length) {
    auto& parse = *static_cast<Parse*>(user);
    if (parse.abandoned) {
        return;
    }
    EventBatch& batch = parse.batch;
    const auto size = static_cast<std::size_t>(length);
    char* const begin = batch.room(1 + EventBatch::numberSize + size);
    *begin = EventBatch::text;
    char* const at = EventBatch::putBytes(begin + 1, text, size);
    batch.size += static_cast<std::size_t>(at - begin);
    parse.handOverIfFull();
}

void typeDeclaration(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& parse = *static_cast<Parse*>(user);
    parse.typeDeclaration = true;
    xmlStopParser(parse.context);
}

// libxml2 is C: an exception must not pass through it, so it waits until the parse has stopped.
template <typename Parsing>
int readBytes(void* user, char* buffer, int length) {
    auto& parse = *static_cast<Parsing*>(user);
    try {
        return static_cast<int>(
            parse.source(std::span<char>(buffer, static_cast<std::size_t>(length))));
    } catch (...) {
        parse.sourceFailure = std::current_exception();
        return -1;
    }
}

// Text in all its forms goes to one handler; a document type declaration stops the parse.
xmlSAXHandler saxEvents(startElementNsSAX2Func start, endElementNsSAX2Func end,
                        charactersSAXFunc text, internalSubsetSAXFunc typeDeclaration) {
    xmlSAXHandler events{};
    events.initialized = XML_SAX2_MAGIC;
    events.startElementNs = start;
    events.endElementNs = end;
    events.characters = text;
    events.ignorableWhitespace = text;
    events.cdataBlock = text;
    events.internalSubset = typeDeclaration;
    return events;
}

// After the parse: a document type declaration or a document that is not well-formed is an
// ImportError naming the part and the line.
void refuseDamage(xmlParserCtxt* context, bool typeDeclaration, const QString& path,
                  const QString& partName) {
    const auto damaged = [&](long long line, const QString& problem) {
        failAt({path}, QStringLiteral("the part \"%1\" is damaged (line %2: %3)")
                           .arg(partName)
                           .arg(line)
                           .arg(problem));
    };
    if (typeDeclaration) {
        damaged(xmlSAX2GetLineNumber(context),
                QStringLiteral("a document type declaration is not allowed here"));
    }
    if (context->wellFormed == 0) {
        const xmlError* error = xmlCtxtGetLastError(context);
        damaged(error != nullptr ? error->line : 0,
                error != nullptr && error->message != nullptr
                    ? QString::fromUtf8(error->message).trimmed()
                    : QStringLiteral("not well-formed XML"));
    }
}

// Runs on the parsing thread; what went wrong, if anything, in the order of the document.
std::exception_ptr parseDocument(Parse& parse, const QString& path, const QString& partName) {
    try {
        xmlParseDocument(parse.context);
        if (parse.abandoned) {
            return nullptr;
        }
        if (parse.batch.size > 0 && !parse.filled.give(std::move(parse.batch))) {
            return nullptr;
        }
        if (parse.sourceFailure) {
            return parse.sourceFailure;
        }
        refuseDamage(parse.context, parse.typeDeclaration, path, partName);
        return nullptr;
    } catch (...) {
        return std::current_exception();
    }
}

// Tells the handler what the batches hold, on the calling thread.
class Replay {
public:
    explicit Replay(XmlEventHandler& handler) : handler_(handler) {}

    void operator()(const EventBatch& batch) {
        for (const xmlChar* name : batch.newNames) {
            names_.push_back(reinterpret_cast<const char*>(name));
        }
        BatchReader reader(batch);
        while (!reader.atEnd()) {
            switch (reader.kind()) {
                case EventBatch::start:
                    startElement(reader);
                    break;
                case EventBatch::end:
                    endElement();
                    break;
                case EventBatch::text:
                    handler_.text(reader.bytes());
                    break;
            }
        }
    }

private:
    void startElement(BatchReader& reader) {
        const std::string_view name = names_[reader.number()];
        const std::size_t count = reader.number();
        attributes_.clear();
        prefixedNames_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            std::string_view written = names_[reader.number()];
            if (const std::size_t prefix = reader.number(); prefix > 0) {
                // Room for all, so that the names the attributes point into stay where they are.
                prefixedNames_.reserve(count);
                prefixedNames_.push_back(std::string(names_[prefix - 1]) + ":" +
                                         std::string(written));
                written = prefixedNames_.back();
            }
            attributes_.push_back({written, reader.bytes()});
        }
        open_.push_back(name);
        handler_.startElement(name, XmlAttributes(attributes_));
    }

    void endElement() {
        // Never so in a document libxml2 reads; guarded all the same, since a miscount here
        // would read outside the stack.
        if (open_.empty()) {
            return;
        }
        const std::string_view name = open_.back();
        open_.pop_back();
        handler_.endElement(name);
    }

    XmlEventHandler& handler_;
    std::vector<std::string_view> names_;  // by number
    std::vector<std::string_view> open_;   // the elements open, outermost first
    std::vector<XmlAttribute> attributes_;
    std::vector<std::string> prefixedNames_;
};

// Tells the handler of each event as libxml2 meets it, on the parsing thread itself. libxml2 is C:
// an exception of the handler or of the source waits, with the parser stopped, until the parse
// has returned.
struct DirectParse {
    DirectParse(const XmlByteSource& bytes, XmlEventHandler& eventHandler)
        : source(bytes), handler(eventHandler) {}

    const XmlByteSource& source;
    XmlEventHandler& handler;
    xmlParserCtxt* context = nullptr;
    std::exception_ptr failure;  // the handler's
    std::exception_ptr sourceFailure;
    bool typeDeclaration = false;
    std::vector<XmlAttribute> attributes;
    std::vector<std::string> prefixedNames;

    template <typename Tell>
    void tell(Tell&& event) {
        if (failure) {
            return;
        }
        try {
            event();
        } catch (...) {
            failure = std::current_exception();
            xmlStopParser(context);
        }
    }
};

std::string_view viewOf(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

void directStart(void* user, const xmlChar* name, const xmlChar*, const xmlChar*, int,
                 const xmlChar**, int attributeCount, int, const xmlChar** attributes) {
    auto& parse = *static_cast<DirectParse*>(user);
    parse.tell([&] {
        const auto count = static_cast<std::size_t>(attributeCount);
        parse.attributes.clear();
        parse.prefixedNames.clear();
        // Room for all, so that the names the attributes point into stay where they are.
        parse.prefixedNames.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Five pointers each: local name, prefix, namespace, value and the end of the value.
            const xmlChar** attribute = attributes + 5 * i;
            std::string_view written = viewOf(attribute[0]);
            if (attribute[1] != nullptr) {
                parse.prefixedNames.push_back(std::string(viewOf(attribute[1])) + ":" +
                                              std::string(written));
                written = parse.prefixedNames.back();
            }
            parse.attributes.push_back(
                {written, std::string_view(reinterpret_cast<const char*>(attribute[3]),
                                           static_cast<std::size_t>(attribute[4] - attribute[3]))});
        }
        parse.handler.startElement(viewOf(name), XmlAttributes(parse.attributes));
    });
}

void directEnd(void* user, const xmlChar* name, const xmlChar*, const xmlChar*) {
    auto& parse = *static_cast<DirectParse*>(user);
    parse.tell([&] { parse.handler.endElement(viewOf(name)); });
}

void directText(void* user, const xmlChar* text, int length) {
    auto& parse = *static_cast<DirectParse*>(user);
    parse.tell([&] {
        parse.handler.text(std::string_view(reinterpret_cast<const char*>(text),
                                            static_cast<std::size_t>(length)));
    });
}

void directTypeDeclaration(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& parse = *static_cast<DirectParse*>(user);
    parse.typeDeclaration = true;
    xmlStopParser(parse.context);
}

using ParserContext = std::unique_ptr<xmlParserCtxt, ContextFree>;

// A parser reading through `parse.source` and telling `events`: nothing fetched from outside, no
// messages of libxml2's own.
template <typename Parsing>
ParserContext parserFor(xmlSAXHandler& events, Parsing& parse, const QString& path,
                        const QString& partName) {
    // libxml2 sets up its shared tables once, before a second thread may use them.
    xmlInitParser();
    ParserContext context(xmlCreateIOParserCtxt(&events, &parse, readBytes<Parsing>, nullptr,
                                                &parse, XML_CHAR_ENCODING_NONE));
    if (!context) {
        failAt({path}, QStringLiteral("the part \"%1\" cannot be read").arg(partName));
    }
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    parse.context = context.get();
    return context;
}

}  // namespace

void readXmlEventsHere(const XmlByteSource& source, XmlEventHandler& handler, const QString& path,
                       const QString& partName) {
    DirectParse parse(source, handler);
    xmlSAXHandler events = saxEvents(directStart, directEnd, directText, directTypeDeclaration);
    const ParserContext context = parserFor(events, parse, path, partName);
    xmlParseDocument(context.get());
    // Either stops the parse, so at most one of them is met.
    if (parse.failure) {
        std::rethrow_exception(parse.failure);
    }
    if (parse.sourceFailure) {
        std::rethrow_exception(parse.sourceFailure);
    }
    refuseDamage(context.get(), parse.typeDeclaration, path, partName);
}

void readXmlEvents(const XmlByteSource& source, XmlEventHandler& handler, const QString& path,
                   const QString& partName) {
    Handoff<EventBatch> filled;
    Handoff<EventBatch> spare;
    for (int i = 1; i < batchesInFlight; ++i) {
        spare.give(EventBatch{});
    }
    Parse parse(source, filled, spare);
    xmlSAXHandler events = saxEvents(startElement, endElement, characters, typeDeclaration);
    // Made here and freed only after the last batch has been told: its dictionary holds the
    // names the batches point to.
    const ParserContext context = parserFor(events, parse, path, partName);
    std::exception_ptr failure;
    {
        HandoffThread<EventBatch> parsing(filled, spare);
        parsing.thread = std::thread([&] {
            failure = parseDocument(parse, path, partName);
            filled.close();
        });
        Replay replay(handler);
        while (std::optional<EventBatch> batch = filled.take()) {
            replay(*batch);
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
