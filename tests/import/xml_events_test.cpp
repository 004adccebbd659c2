#include "convert/import/xml_events.h"

#include <gtest/gtest.h>

#include <QStringEncoder>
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

struct ReadCase {
    std::string name;
    QByteArray document;
    std::string events;
};

class WellFormedXml : public testing::TestWithParam<ReadCase> {};

TEST_P(WellFormedXml, GivesItsElementsAttributesAndText) {
    EXPECT_EQ(eventsOf(GetParam().document), GetParam().events);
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

struct DamageCase {
    std::string name;
    QByteArray document;
    std::string problem;
};

class DamagedXml : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedXml, IsRefusedNamingFilePartLineAndProblem) {
    try {
        eventsOf(GetParam().document);
        FAIL() << "no error";
    } catch (const ImportError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("/w.xlsx: the part \"xl/part.xml\" is damaged (line ", 0), 0u)
            << message;
        EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedXml,
    testing::Values(
        DamageCase{"crossed elements", "<a><b></a></b>", "line 1: the end tag </a> does not match"},
        DamageCase{"unclosed element", "<a>\n<b></b>\n", "line 3: the document ends inside <a>"},
        DamageCase{"undefined entity", "<a>&nbsp;</a>", "the entity \"&nbsp;\" is not defined"},
        DamageCase{"bare ampersand", "<a>fish & chips</a>", "an \"&\" that starts no reference"},
        DamageCase{"reference to no character", "<a>&#0;</a>", "\"&#0;\" is not a character"},
        DamageCase{"reference beyond unicode", "<a>&#x110000;</a>", "is not a character"},
        DamageCase{"huge reference", "<a>&#99999999999999999999;</a>", "is not a character"},
        DamageCase{"document type declaration", "<!DOCTYPE a [<!ENTITY b \"bbbbbbbb\">]><a>&b;</a>",
                   "a document type declaration is not allowed here"},
        DamageCase{"invalid utf-8", "<a>\n\xC3\x28</a>",
                   "line 2: byte 4 is not a character an XML document may hold"},
        DamageCase{"overlong utf-8", "<a>\xC0\xBC</a>", "byte 3 is not a character"},
        DamageCase{"encoded surrogate", "<a>\xED\xA0\x80</a>", "byte 3 is not a character"},
        DamageCase{"control character", "<a>\x01</a>", "byte 3 is not a character"},
        DamageCase{"text after the element", "<a/>x", "there is text outside the document"},
        DamageCase{"second element", "<a/><b/>", "there is a second document element"},
        DamageCase{"attribute given twice", "<a x='1' x='2'/>", "\"x\" is given twice"},
        DamageCase{"less-than in a value", "<a x='<'/>", "an attribute value holds \"<\""},
        DamageCase{"value without quotes", "<a x=1/>", "not in quotes"},
        DamageCase{"attributes run together", "<a x='1'y='2'/>", "separated by spaces"},
        DamageCase{"value never closed", "<a x='1/>", "an attribute value is never closed"},
        DamageCase{"start tag never closed", "<a x='1'", "a start tag is never closed"},
        DamageCase{"comment never closed", "<a><!-- x</a>", "a comment is never closed"},
        DamageCase{"cdata never closed", "<a><![CDATA[x</a>", "a CDATA section is never closed"},
        DamageCase{"name missing", "<a>< b/></a>", "a name is missing"},
        DamageCase{"nothing but space", " \n ", "line 2: there is no document element"},
        DamageCase{"unknown encoding", "<?xml version='1.0' encoding='x-no-such'?><a/>",
                   "the encoding \"x-no-such\" is not known"},
        DamageCase{"nested too deeply", QByteArray("<a>").repeated(5000),
                   "the elements are nested too deeply"},
        DamageCase{"too many attributes",
                   [] {
                       QByteArray tag = "<a";
                       for (int i = 0; i < 1000; ++i) {
                           tag += " x" + QByteArray::number(i) + "='1'";
                       }
                       return tag + "/>";
                   }(),
                   "a start tag holds too many attributes"}),
    test::CaseName{});

}  // namespace
}  // namespace vexa::importing
