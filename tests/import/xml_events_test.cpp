#include "convert/import/xml_events.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
#include <algorithm>
#include <span>
#include <string>

#include "convert/import/import_error.h"
#include "tests/support/param_name.h"

namespace vexa::importing {
namespace {

// The events as one line: "<name a=v>", "[text]" for a run of text (its pieces joined, as the
// handlers of a workbook join them), "</name>".
class Recorder final : public XmlEventHandler {
public:
    std::string events;

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        endText();
        events += "<" + std::string(name);
        for (const char* attribute : {"r", "t", "v"}) {
            const std::string_view value = attributes.value(attribute);
            if (!value.empty()) {
                events += " " + std::string(attribute) + "=" + std::string(value);
            }
        }
        events += ">";
    }
    void endElement(std::string_view name) override {
        endText();
        events += "</" + std::string(name) + ">";
    }
    void text(std::string_view utf8) override { text_ += utf8; }

    void endText() {
        if (!text_.empty()) {
            events += "[" + text_ + "]";
            text_.clear();
        }
    }

private:
    std::string text_;
};

std::string eventsOf(const QByteArray& document) {
    Recorder recorder;
    readXmlEvents(document, recorder, QStringLiteral("/w.xlsx"), QStringLiteral("xl/part.xml"));
    recorder.endText();
    return recorder.events;
}

// The document in pieces of at most 1000 bytes, as a workbook's part arrives.
XmlByteSource piecesOf(const QByteArray& document) {
    return [document, given = qsizetype{0}](std::span<char> buffer) mutable {
        const qsizetype size =
            std::min({static_cast<qsizetype>(buffer.size()), document.size() - given, 1000ll});
        std::copy_n(document.constData() + given, size, buffer.data());
        given += size;
        return static_cast<std::size_t>(size);
    };
}

// The same, told on the calling thread without a parsing thread of its own.
std::string eventsHereOf(const QByteArray& document) {
    Recorder recorder;
    readXmlEventsHere(piecesOf(document), recorder, QStringLiteral("/w.xlsx"),
                      QStringLiteral("xl/part.xml"));
    recorder.endText();
    return recorder.events;
}

struct ReadCase {
    std::string name;
    QByteArray document;
    std::string events;
};

class WellFormedXml : public testing::TestWithParam<ReadCase> {};

TEST_P(WellFormedXml, GivesItsElementsAttributesAndText) {
    EXPECT_EQ(eventsOf(GetParam().document), GetParam().events);
    EXPECT_EQ(eventsHereOf(GetParam().document), GetParam().events);
}

QByteArray utf16WithMark(const QString& text) {
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(encoder.encode(text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WellFormedXml,
    testing::Values(
        ReadCase{"prefixed names are local names; prefixed attributes are others",
                 "<x:ws xmlns:x=\"urn:x\"><x:c r=\"A1\" x:t=\"s\"/></x:ws>",
                 "<ws><c r=A1></c></ws>"},
        ReadCase{"references", "<t>a&lt;b&amp;&#65;&#x42;&quot;&apos;&gt;&#xfc;</t>",
                 "<t>[a<b&AB\"'>\xC3\xBC]</t>"},
        ReadCase{"cdata is text as written", "<t><![CDATA[<b> & &amp;]]></t>",
                 "<t>[<b> & &amp;]</t>"},
        ReadCase{"declaration, comments and instructions are left out",
                 "<?xml version=\"1.0\" standalone=\"yes\"?>\n<!-- <c/> -->\n<r><?pi <c/>?>"
                 "<!-- <c/> --></r>\n",
                 "<r></r>"},
        ReadCase{"line ends in text become LF", "<t>a\r\nb\rc\nd</t>", "<t>[a\nb\nc\nd]</t>"},
        ReadCase{"spaces in attribute values are normalised but references kept",
                 "<c v=\"a&#10;b\tc\r\nd\"/>", "<c v=a\nb c d></c>"},
        ReadCase{"single quotes and spaces around the equals sign",
                 "<c v = 'say \"hi\"' r=\"B2\" />", "<c r=B2 v=say \"hi\"></c>"},
        ReadCase{"utf-8 byte order mark", "\xEF\xBB\xBF<t>Z\xC3\xBCrich</t>",
                 "<t>[Z\xC3\xBCrich]</t>"},
        ReadCase{"utf-16 with byte order mark",
                 utf16WithMark(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
                                                 "<t r=\"1\">Z\xC3\xBCrich \xE2\x82\xAC</t>")),
                 "<t r=1>[Z\xC3\xBCrich \xE2\x82\xAC]</t>"},
        ReadCase{"declared single-byte encoding",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>Z\xFCrich</t>",
                 "<t>[Z\xC3\xBCrich]</t>"}),
    test::CaseName{});

// Each is refused naming the file, the part and the line; the problem is libxml2's wording,
// except for what the reader refuses itself.
struct DamageCase {
    std::string name;
    QByteArray document;
};

class DamagedXml : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedXml, IsRefusedNamingFilePartAndLine) {
    for (const auto read : {eventsOf, eventsHereOf}) {
        try {
            read(GetParam().document);
            ADD_FAILURE() << "no error";
        } catch (const ImportError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("/w.xlsx: the part \"xl/part.xml\" is damaged (line ", 0), 0u)
                << message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedXml,
    testing::Values(DamageCase{"crossed elements", "<a><b></a></b>"},
                    DamageCase{"unclosed element", "<a>\n<b></b>\n"},
                    DamageCase{"undefined entity", "<a>&nbsp;</a>"},
                    DamageCase{"bare ampersand", "<a>fish & chips</a>"},
                    DamageCase{"reference to no character", "<a>&#0;</a>"},
                    DamageCase{"reference beyond unicode", "<a>&#x110000;</a>"},
                    DamageCase{"huge reference", "<a>&#99999999999999999999;</a>"},
                    DamageCase{"invalid utf-8", "<a>\n\xC3\x28</a>"},
                    DamageCase{"overlong utf-8", "<a>\xC0\xBC</a>"},
                    DamageCase{"control character", "<a>\x01</a>"},
                    DamageCase{"text after the element", "<a/>x"},
                    DamageCase{"second element", "<a/><b/>"},
                    DamageCase{"attribute given twice", "<a x='1' x='2'/>"},
                    DamageCase{"less-than in a value", "<a x='<'/>"},
                    DamageCase{"value without quotes", "<a x=1/>"},
                    DamageCase{"value never closed", "<a x='1/>"},
                    DamageCase{"start tag never closed", "<a x='1'"},
                    DamageCase{"comment never closed", "<a><!-- x</a>"},
                    DamageCase{"cdata never closed", "<a><![CDATA[x</a>"},
                    DamageCase{"nothing but space", " \n "},
                    DamageCase{"unknown encoding",
                               "<?xml version='1.0' encoding='x-no-such'?><a/>"},
                    DamageCase{"nested too deeply", QByteArray("<a>").repeated(5000)}),
    test::CaseName{});

TEST(DamagedXml, ADocumentTypeDeclarationIsRefusedSoNoEntityCanGrowTheText) {
    for (const auto read : {eventsOf, eventsHereOf}) {
        try {
            read("<!DOCTYPE a [<!ENTITY b \"bbbbbbbb\">]><a>&b;</a>");
            ADD_FAILURE() << "no error";
        } catch (const ImportError& error) {
            EXPECT_NE(
                std::string(error.what()).find("a document type declaration is not allowed here"),
                std::string::npos)
                << error.what();
        }
    }
}

// A document far larger than what the parser may run ahead of the handler, so that the events
// cross many hand-overs between the two threads.
QByteArray numberedCells(int count) {
    QByteArray document = "<r>";
    for (int i = 0; i < count; ++i) {
        document += "<c n=\"" + QByteArray::number(i) + "\">" + QByteArray::number(i) + "</c>";
    }
    return document + "</r>";
}

// Checks that each <c> carries its number in order, in its attribute and in its text.
class NumberedCells final : public XmlEventHandler {
public:
    int cells = 0;
    std::string failure;

    void startElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name == "c" && attributes.value("n") != std::to_string(cells)) {
            fail("attribute " + std::string(attributes.value("n")));
        }
        text_.clear();
    }
    void endElement(std::string_view name) override {
        if (name == "c") {
            if (text_ != std::to_string(cells)) {
                fail("text " + text_);
            }
            ++cells;
        }
    }
    void text(std::string_view utf8) override { text_ += utf8; }

private:
    void fail(const std::string& what) {
        if (failure.empty()) {
            failure = "cell " + std::to_string(cells) + ": " + what;
        }
    }
    std::string text_;
};

TEST(LargeXml, EveryEventArrivesOnceAndInOrder) {
    NumberedCells handler;
    readXmlEvents(numberedCells(200000), handler, QStringLiteral("/w.xlsx"),
                  QStringLiteral("xl/part.xml"));
    EXPECT_EQ(handler.failure, "");
    EXPECT_EQ(handler.cells, 200000);
}

// The handler stops the scan at its first cell; the parser, well ahead of it and then waiting
// for it, is let go, and the handler's own error is the one that arrives.
class StopsAtCell final : public XmlEventHandler {
public:
    explicit StopsAtCell(int stop) : stop_(stop) {}
    int cells = 0;

    void startElement(std::string_view name, const XmlAttributes&) override {
        if (name == "c" && cells++ == stop_) {
            throw ImportError("stopped at cell " + std::to_string(stop_));
        }
    }
    void endElement(std::string_view) override {}
    void text(std::string_view) override {}

private:
    int stop_;
};

TEST(LargeXml, AnErrorOfTheHandlerEndsTheScanThere) {
    // The document's end is broken too: the handler's error comes first in it.
    StopsAtCell handler(3);
    try {
        readXmlEvents(numberedCells(200000) + "<broken", handler, QStringLiteral("/w.xlsx"),
                      QStringLiteral("xl/part.xml"));
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "stopped at cell 3");
    }
    EXPECT_EQ(handler.cells, 4);
}

TEST(LargeXml, AnErrorOfTheSourceReachesTheCallerAfterTheEventsBeforeIt) {
    const QByteArray document = numberedCells(100000);
    qsizetype given = 0;
    // Half the document, then a failure such as a damaged archive gives.
    const XmlByteSource source = [&](std::span<char> buffer) -> std::size_t {
        if (given >= document.size() / 2) {
            throw ImportError("/w.xlsx: the part \"xl/part.xml\" is damaged (CRC error)");
        }
        const auto size =
            std::min(static_cast<qsizetype>(buffer.size()), document.size() / 2 - given);
        std::copy_n(document.constData() + given, size, buffer.data());
        given += size;
        return static_cast<std::size_t>(size);
    };
    NumberedCells handler;
    try {
        readXmlEvents(source, handler, QStringLiteral("/w.xlsx"), QStringLiteral("xl/part.xml"));
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "/w.xlsx: the part \"xl/part.xml\" is damaged (CRC error)");
    }
    EXPECT_EQ(handler.failure, "");
    EXPECT_GT(handler.cells, 10000);
}

// Told on the calling thread: a large document's events all in order, a handler's error and a
// source's error each reaching the caller, the events before them told.
TEST(LargeXml, OnTheCallingThreadEventsAndErrorsArriveAsFromTheParsingThread) {
    NumberedCells handler;
    readXmlEventsHere(piecesOf(numberedCells(200000)), handler, QStringLiteral("/w.xlsx"),
                      QStringLiteral("xl/part.xml"));
    EXPECT_EQ(handler.failure, "");
    EXPECT_EQ(handler.cells, 200000);

    StopsAtCell stopping(3);
    EXPECT_THROW(readXmlEventsHere(piecesOf(numberedCells(1000) + "<broken"), stopping,
                                   QStringLiteral("/w.xlsx"), QStringLiteral("xl/part.xml")),
                 ImportError);
    EXPECT_EQ(stopping.cells, 4);

    const QByteArray document = numberedCells(10000);
    XmlByteSource pieces = piecesOf(document.left(document.size() / 2));
    bool piecesEnded = false;
    const XmlByteSource failing = [&](std::span<char> buffer) -> std::size_t {
        const std::size_t size = piecesEnded ? 0 : pieces(buffer);
        if (size == 0) {
            piecesEnded = true;
            throw ImportError("/w.xlsx: the part \"xl/part.xml\" is damaged (CRC error)");
        }
        return size;
    };
    NumberedCells halfway;
    try {
        readXmlEventsHere(failing, halfway, QStringLiteral("/w.xlsx"),
                          QStringLiteral("xl/part.xml"));
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "/w.xlsx: the part \"xl/part.xml\" is damaged (CRC error)");
    }
    EXPECT_EQ(halfway.failure, "");
    EXPECT_GT(halfway.cells, 1000);
}

}  // namespace
}  // namespace vexa::importing
