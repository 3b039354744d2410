/*
 * Feeds small literal documents to the XML parser and writer and checks the tree, the exact error
 * texts and the bytes written back. Text goes in through parseText, which wraps it in a stream and
 * returns an owned document; errorOf reduces a failing parse to its message, and written turns a
 * tree back into text. Custom node factories count live nodes, drop a node or supply an unsuitable
 * root, which makes ownership and failure paths visible. The parses share one parser instance, so
 * state left over from one could show up in the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/XML.h"

namespace {

// The caller owns the returned document. The stream is local and callers often pass a temporary
// string, so the tree is inspected after both are gone. Passing pointer and size instead of a C
// string lets inputs with embedded zero bytes through whole.
std::unique_ptr<XML::Document> parseText(const std::string& text, XML::NodeFactory* factory = nullptr) {
    InStream in(text.data(), u32(text.size()));
    return std::unique_ptr<XML::Document>(XML::Parser::instance()->parse(in, factory));
}

// The message of the exception the text raises, or "no error".
std::string errorOf(const std::string& text) {
    // A document that parses is freed at once, since its unique_ptr is discarded. Only
    // XML::Exception is caught; another exception type would escape and fail the test.
    try {
        parseText(text);
    } catch (const XML::Exception& e) {
        return e.message;
    }
    return "no error";
}

std::string written(XML::Node& node, bool indented) {
    OutStream out;
    if (indented)
        node.writeIndented(out, 0);
    else
        node.write(out);
    // The size is passed explicitly, so the buffer needs no terminator, and the bytes are copied
    // before the stream is destroyed.
    return std::string(reinterpret_cast<const char*>(out.buffer), out.getSize());
}

// Gives null when the root is missing or isn't a container, so tests assert on the result before
// using it. The document keeps ownership.
XML::ContainerElement* rootOf(XML::Document& doc) {
    return dynamic_cast<XML::ContainerElement*>(doc.root);
}

TEST(XMLParser, ErrorMessagesWithPosition) {
    struct Case {
        const char* input;
        const char* message;
    } cases[] = {
        {"x", "Document must start with '<' at line 1, column 2"},
        {"", "Document must start with '<' at line 1, column 1"},
        {"   x", "Document must start with '<' at line 1, column 5"},
        {"<!-- c --><a></a>", "Document prolog not supported at line 1, column 2"},
        {"<!DOCTYPE a><a></a>", "Document prolog not supported at line 1, column 2"},
        {"<root/>", "Root element cannot be empty at line 1, column 8"},
        {"<a b c=\"1\"></a>", "Attribute and values must be separated by '=' at line 1, column 7"},
        // An attribute name runs to a space or '=', over '>' and to the end here.
        {"<a b></a>", "Attribute and values must be separated by '=' at line 1, column 10"},
        {"<a b=\"x\\ny\"></a>", "Unknown escape-sequence '\\n' at line 1, column 10"},
        {"<a><b></c></a>", "End tags name 'c' is different from start tags name 'b' at line 1, column 10"},
        {"<a></a >", "End tags name 'a ' is different from start tags name 'a' at line 1, column 8"},
        {"<a><b/ ></a>", "Empty element tags must end with '/>' at line 1, column 8"},
        {"<a x=\"1\"", "Element tags must end with either '/>' or '>' at line 1, column 9"},
        {"<a>text", "Internal parser error! (close tag) at line 1, column 8"},
        {"<a><!- x --></a>", "Comment must start with '<!--' at line 1, column 8"},
        {"<a><!-- x </a>", "Unterminated comment at line 1, column 15"},
        {"<a><!-- x -- y --></a>", "Comment must end with '-->' at line 1, column 14"},
        // "<?xml" is an element name that then fails.
        {"<?xml version=\"1.0\"?><a></a>",
         "Attribute and values must be separated by '=' at line 1, column 29"},
        // LF: next line, column 0; tab: next multiple of two; CR: one column.
        {"<a>\n\t<b>\n\t</c>\n</a>",
         "End tags name 'c' is different from start tags name 'b' at line 3, column 5"},
        {"<a>\r\n<b></a>", "End tags name 'a' is different from start tags name 'b' at line 2, column 6"},
        {"<a>\t\t<b>\t</a>", "End tags name 'a' is different from start tags name 'b' at line 1, column 15"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.input), c.message) << "input: " << c.input;
}

// The input may end inside any construct; each ends the parse with an exception.
TEST(XMLParser, EndOfInputInsideEveryConstruct) {
    // Which message appears shows how far the parser got. "<a></" fails on the name comparison, as
    // '' isn't 'a', while "<a></a" passes that and then misses its '>'. Likewise "<!-- x -" is
    // still inside the comment, but after "--" only '>' may follow.
    struct Case {
        const char* input;
        const char* message;
    } cases[] = {
        {"<", "Element tags must end with either '/>' or '>' at line 1, column 2"},
        {"<ro", "Element tags must end with either '/>' or '>' at line 1, column 4"},
        {"<a b", "Attribute and values must be separated by '=' at line 1, column 5"},
        {"<a b=", "Element tags must end with either '/>' or '>' at line 1, column 6"},
        {"<a b=\"val", "Unterminated attribute value at line 1, column 10"},
        {"<a b=\"v\\", "Unterminated attribute value at line 1, column 9"},
        {"<a b=v", "Element tags must end with either '/>' or '>' at line 1, column 7"},
        {"<a/", "Empty element tags must end with '/>' at line 1, column 4"},
        {"<a>", "Internal parser error! (close tag) at line 1, column 4"},
        {"<a><", "Element tags must end with either '/>' or '>' at line 1, column 5"},
        {"<a></", "End tags name '' is different from start tags name 'a' at line 1, column 6"},
        {"<a></a", "Unterminated end tag 'a' at line 1, column 7"},
        {"<a><!", "Comment must start with '<!--' at line 1, column 6"},
        {"<a><!-- x -", "Unterminated comment at line 1, column 12"},
        {"<a><!-- x --", "Comment must end with '-->' at line 1, column 13"},
        {"<a>\n\n", "Internal parser error! (close tag) at line 3, column 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.input), c.message) << "input: " << c.input;
}

TEST(XMLParser, DocumentTree) {
    // Packs many forms into one text: leading blanks before the root, escaped and unquoted values,
    // a repeated and a nameless attribute, entities, and a line break inside a value. The
    // unfinished "<junk" after the root must not matter, because reading ends with the root's end
    // tag.
    const std::string text = "  <font name=\"bo\\\"ok\\\\\" size=16 path=a/b/>"
                             "  <glyph id=\"A\" id=\"B\" =\"empty name\"/>"
                             "\n\t<glyph id=\"C\"/>\r\n"
                             "<!-- note - here --><body>fish &amp; chips&lt;</body>"
                             "<split val=\"one\ntwo\"/><x/></font>  trailing <junk";
    auto doc = parseText(text);
    ASSERT_TRUE(doc);
    XML::ContainerElement* root = rootOf(*doc);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name, "font");
    EXPECT_EQ(root->getAttributeValue("name"), "bo\"ok\\");
    EXPECT_EQ(root->getAttributeValue("size"), "16");
    // An unquoted value takes the '/', so the root stays a container.
    EXPECT_EQ(root->getAttributeValue("path"), "a/b/");
    EXPECT_EQ(root->getAttribute("missing"), nullptr);
    // A missing attribute reads as an empty string, the same as one set to "". Only the null from
    // getAttribute tells the two apart.
    EXPECT_EQ(root->getAttributeValue("missing"), "");

    // Children in order: "  " text, glyph, glyph (tab and newlines vanish,
    // no text between them), comment, body, split, x.
    ASSERT_EQ(root->children.count, 7);
    auto* spaces = dynamic_cast<XML::Text*>(root->children[0]);
    ASSERT_NE(spaces, nullptr);
    EXPECT_EQ(spaces->text, "  ");
    auto* first = dynamic_cast<XML::EmptyElement*>(root->children[1]);
    ASSERT_NE(first, nullptr);
    // Both "id" attributes are kept and counted along with the nameless one, and a lookup returns
    // the first match, "A".
    EXPECT_EQ(first->attributes.count, 3);
    EXPECT_EQ(first->getAttributeValue("id"), "A");
    EXPECT_EQ(first->getAttributeValue(""), "empty name");
    EXPECT_EQ(dynamic_cast<XML::Element*>(root->children[2])->getAttributeValue("id"), "C");
    auto* comment = dynamic_cast<XML::Comment*>(root->children[3]);
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment->text, " note - here ");

    // Finding a child gives the first match in document order. The container search passes over
    // both glyphs, since they are empty elements, and so returns null.
    EXPECT_EQ(root->findChildElement("glyph"), first);
    EXPECT_EQ(root->findChildContainer("glyph"), nullptr);
    XML::ContainerElement* body = root->findChildContainer("body");
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->children.count, 1);
    // Entities aren't decoded: the text keeps "&amp;" and "&lt;" exactly as written in the input.
    EXPECT_EQ(dynamic_cast<XML::Text*>(body->children[0])->text, "fish &amp; chips&lt;");
    EXPECT_EQ(root->findChildElement("body"), body);
    // A line feed inside a quoted value is dropped, not turned into a space, so "one", a line feed
    // and "two" join up.
    EXPECT_EQ(root->findChildElement("split")->getAttributeValue("val"), "onetwo");
    EXPECT_NE(root->findChildElement("x"), nullptr);
    EXPECT_EQ(root->findChildElement("Body"), nullptr);
}

TEST(XMLParser, ReadsFromTheStreamCursorAndStaysUsable) {
    const std::string bytes = "HEADER<a k=\"v\"></a>";
    InStream in(bytes.data(), u32(bytes.size()));
    // "HEADER" is 6 bytes long, so parsing starts at the '<'. The cursor is still 6 afterwards: a
    // caller wanting to read past the document has to move it.
    in.cursor = 6;
    std::unique_ptr<XML::Document> doc(XML::Parser::instance()->parse(in, XML::defaultNodeFactory));
    EXPECT_EQ(in.cursor, 6u);
    ASSERT_NE(rootOf(*doc), nullptr);
    EXPECT_EQ(rootOf(*doc)->getAttributeValue("k"), "v");
    EXPECT_EQ(XML::defaultNodeFactory, XML::NodeFactory::instance());

    // After a failure the next parse starts afresh at line 1.
    EXPECT_EQ(errorOf("<a>\n\n<b>"), "Internal parser error! (close tag) at line 3, column 3");
    EXPECT_EQ(errorOf("<a></b>"),
              "End tags name 'b' is different from start tags name 'a' at line 1, column 7");
    EXPECT_NE(parseText("<a>\n<b/></a>"), nullptr);
    // The parser instance outlives its inputs, so a pointer kept into a finished one would dangle.
    EXPECT_EQ(XML::Parser::instance()->buffer, nullptr);
}

TEST(XMLParser, NestingIsBounded) {
    auto nested = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += "<a>";
        for (int i = 0; i < depth; ++i)
            s += "</a>";
        return s;
    };
    EXPECT_NE(parseText(nested(XML::MAX_NESTING_DEPTH)), nullptr);
    const int over = XML::MAX_NESTING_DEPTH + 1;
    // The error comes on reading the '<' of the first tag too deep, before its name. Were the
    // limit 4, over would be 5: four "<a>" tags take 12 characters, leaving column 13, and the
    // fifth '<' moves it to 14, which is 3 * 5 - 1.
    EXPECT_EQ(errorOf(nested(over)),
              "Elements nested too deeply at line 1, column " + std::to_string(3 * over - 1));
    // rfind from position 0 tests for a prefix, so the column is left out here. The far deeper
    // input must stop at the same limit instead of using up the stack.
    EXPECT_EQ(errorOf(nested(10000)).rfind("Elements nested too deeply", 0), 0u);
}

// Counts the nodes and attributes alive, to see a failed parse free its tree.
int liveObjects = 0;

// The counted types raise liveObjects after their base is built and lower it on destruction.
// Marking the destructor override makes the compiler insist on a virtual base destructor, without
// which deleting through a base pointer would miss the count.
struct CountedContainer : XML::ContainerElement {
    CountedContainer(const std::string& n, const Array<XML::Attribute*>& a) : ContainerElement(n, a) {
        ++liveObjects;
    }
    ~CountedContainer() override { --liveObjects; }
};
struct CountedEmpty : XML::EmptyElement {
    CountedEmpty(const std::string& n, const Array<XML::Attribute*>& a) : EmptyElement(n, a) {
        ++liveObjects;
    }
    ~CountedEmpty() override { --liveObjects; }
};
struct CountedText : XML::Text {
    explicit CountedText(const std::string& t) : Text(t) { ++liveObjects; }
    ~CountedText() override { --liveObjects; }
};
struct CountedDocument : XML::Document {
    CountedDocument() { ++liveObjects; }
    ~CountedDocument() override { --liveObjects; }
};

// Root and inner containers both become CountedContainer. Comments still come from the base
// factory and aren't counted, so the inputs used with this factory contain none.
struct CountingFactory : XML::NodeFactory {
    XML::Document* createDocument() override { return new CountedDocument(); }
    XML::Element* createRootElement(const std::string& n, const Array<XML::Attribute*>& a) override {
        return new CountedContainer(n, a);
    }
    XML::Element* createContainerElement(const std::string& n, const Array<XML::Attribute*>& a) override {
        return new CountedContainer(n, a);
    }
    XML::Element* createEmptyElement(const std::string& n, const Array<XML::Attribute*>& a) override {
        return new CountedEmpty(n, a);
    }
    XML::Node* createText(const std::string& t) override { return new CountedText(t); }
};

TEST(XMLParser, FailedParseFreesPartialTree) {
    CountingFactory factory;
    // The rows fail at different stages: at the end of input with closed and open elements behind
    // it, at the root's mismatched end tag, and inside an attribute list where "q" is complete and
    // "r" has a bad escape.
    const char* failing[] = {
        "<a x=\"1\"> <b y=\"2\"><c/> text <d></d></b><e><f z=\"3\">",
        "<a><b><c></c><d/></b><e/></x>",
        "<a><b><c q=\"1\" r=\"\\x\"></c></b></a>",
    };
    for (const char* text : failing) {
        // Reset for each row, so a leak in one isn't blamed on the next.
        liveObjects = 0;
        EXPECT_THROW(parseText(text, &factory), XML::Exception) << text;
        EXPECT_EQ(liveObjects, 0) << text;
    }
    liveObjects = 0;
    auto doc = parseText("<a><b><c/>t</b></a>", &factory);
    // The document, a, b, c and the text "t" make 5. Without this check, the zeros above would
    // also pass if nothing were ever counted.
    EXPECT_EQ(liveObjects, 5);
    doc.reset();
    EXPECT_EQ(liveObjects, 0);
}

struct EmptyRootFactory : XML::NodeFactory {
    XML::Element* createRootElement(const std::string& n, const Array<XML::Attribute*>& a) override {
        return new XML::EmptyElement(n, a);
    }
};

struct DropCommentsFactory : XML::NodeFactory {
    XML::Node* createComment(const std::string&) override { return nullptr; }
};

// Built on CountingFactory so that the children read without a root to hold them can be seen to be
// freed.
struct NoRootFactory : CountingFactory {
    XML::Element* createRootElement(const std::string&, const Array<XML::Attribute*>&) override {
        return nullptr;
    }
};

TEST(XMLParser, FactoryDecidesNodes) {
    EmptyRootFactory factory;
    try {
        parseText("<a k=\"v\"></a>", &factory);
        FAIL() << "no exception";
    } catch (const XML::Exception& e) {
        // Raised once the root element has been read to its end tag.
        EXPECT_EQ(e.message, "Internal parser error (cast root to container) at line 1, column 14");
    }
    // No root at all: its children are read and freed, then the same error.
    NoRootFactory noRoot;
    liveObjects = 0;
    try {
        parseText("<a k=\"v\"><b/>t</a>", &noRoot);
        FAIL() << "no exception";
    } catch (const XML::Exception& e) {
        EXPECT_EQ(e.message, "Internal parser error (cast root to container) at line 1, column 19");
    }
    EXPECT_EQ(liveObjects, 0);
}

TEST(XMLContainer, NullChildIsRefusedWithWarning) {
    testsupport::TempDir dir;
    const std::string logPath = dir.file("zolt_log.txt");
    globalLog = new Log(logPath.c_str());

    // Two routes lead to the same warning: a direct addChild(nullptr) here, and below the parser
    // adding the null that stands for a dropped comment. In both the child list must stay free of
    // null entries.
    XML::ContainerElement holder("holder", Array<XML::Attribute*>());
    holder.addChild(nullptr);
    EXPECT_EQ(holder.children.count, 0);
    // A factory that drops comments hands the parser null nodes.
    DropCommentsFactory dropComments;
    auto doc = parseText("<a><!--x--><b/></a>", &dropComments);
    ASSERT_EQ(rootOf(*doc)->children.count, 1);
    EXPECT_NE(rootOf(*doc)->findChildElement("b"), nullptr);

    std::string log = testsupport::readFile(logPath);
    const std::string warning = "WARNING: trying to add a NULL node to XML::NodeContainer\r\n";
    size_t first = log.find("\r\n");
    ASSERT_NE(first, std::string::npos);
    // The log's first line is skipped, whatever it says. The rest must be exactly two warnings,
    // one per route, so a missing or an additional line fails. The file is read while the log is
    // still open, so lines must reach it as they are logged.
    EXPECT_EQ(log.substr(first + 2), warning + warning);
}

TEST(XMLWriter, PlainAndIndentedForms) {
    auto doc = parseText("<a x=\"1\" y=\"q\\\"b\\\\s\"><t>hi there</t><one><e k=\"v\"/></one>"
                         "<!--c--><none></none>tail</a>");
    EXPECT_EQ(
        written(*doc, false),
        "<a x=\"1\" y=\"q\\\"b\\\\s\"><t>hi there</t><one><e k=\"v\"/></one><!--c--><none></none>tail</a>");
    // Each level adds one tab. An element holding just text stays on one line, as "t" does, while
    // "none", with no children, still gets its end tag on a line of its own.
    EXPECT_EQ(written(*doc, true), "<a x=\"1\" y=\"q\\\"b\\\\s\">\n"
                                   "\t<t>hi there</t>\n"
                                   "\t<one>\n"
                                   "\t\t<e k=\"v\"/>\n"
                                   "\t</one>\n"
                                   "\t<!--c-->\n"
                                   "\t<none>\n"
                                   "\t</none>\n"
                                   "\ttail\n"
                                   "</a>");

    // Both forms read back to the same tree, escaped values included.
    for (bool indented : {false, true}) {
        auto again = parseText(written(*doc, indented));
        XML::ContainerElement* root = rootOf(*again);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getAttributeValue("y"), "q\"b\\s");
        EXPECT_EQ(root->findChildContainer("one")->findChildElement("e")->getAttributeValue("k"), "v");
        // Comparing plain forms works for the indented text too, because the parser drops the line
        // feeds and tabs the writer added, even those around "tail".
        EXPECT_EQ(written(*again, false), written(*doc, false)) << indented;
    }
}

// Names the parser takes only after a space (empty, or starting with '!')
// are written after one, and both forms read back to the same names.
TEST(XMLWriter, NamesReadOnlyAfterASpaceAreWrittenSo) {
    struct Case {
        const char* text;
        const char* plain;
        std::vector<std::string> names; // the root's, then its children's in order
    };
    // Without the space, "<!" would start a comment and "</>" would be read as an end tag with an
    // empty name. End tags need no such space, so "</>" and "</!r>" are written directly.
    const Case cases[] = {
        {"<>< !/></>", "< >< !/></>", {"", "!"}},
        {"<r>< /></r>", "<r>< /></r>", {"r", ""}},
        {"< !r k=\"v\">< ! >t</!>< !-x/></!r>", "< !r k=\"v\">< !>t</!>< !-x/></!r>", {"!r", "!", "!-x"}},
        {"<r><>t</>< /></r>", "<r>< >t</>< /></r>", {"r", "", ""}},
    };
    for (const Case& c : cases) {
        auto doc = parseText(c.text);
        EXPECT_EQ(written(*doc, false), c.plain) << c.text;
        for (bool indented : {false, true}) {
            std::unique_ptr<XML::Document> again;
            try {
                again = parseText(written(*doc, indented));
            } catch (const XML::Exception& e) {
                // Recorded without leaving the test, so the other form and the remaining rows
                // still run.
                ADD_FAILURE() << c.text << " written " << indented << ": " << e.message;
                continue;
            }
            XML::ContainerElement* root = rootOf(*again);
            ASSERT_NE(root, nullptr) << c.text;
            // Only the root and its direct element children are listed; text nodes fail the cast
            // and are skipped. In the third row "t" lies inside "!", so the names are "!r", "!"
            // and "!-x".
            std::vector<std::string> names = {root->name};
            for (XML::Node* n : root->children)
                if (auto* e = dynamic_cast<XML::Element*>(n))
                    names.push_back(e->name);
            EXPECT_EQ(names, c.names) << c.text << " indented " << indented;
            EXPECT_EQ(written(*again, false), c.plain) << c.text << " indented " << indented;
        }
    }
}

// Every prefix and a sweep of single-byte changes of a valid document
// either parses or throws; the sanitizer build checks the reads.
TEST(XMLParser, PrefixesAndMutationsNeverCrash) {
    const std::string valid =
        "<font name=\"x\\\"y\" size=2>\n\t<glyph id=\"a\" w=3 />  <!-- c --><g2 v=\"\\\\\"/>text &x;</font>";
    // The unchanged text must parse, or the failures counted below would prove nothing about
    // cutting it short.
    ASSERT_NE(parseText(valid), nullptr);
    int failures = 0;
    for (size_t n = 0; n < valid.size(); ++n) {
        try {
            parseText(valid.substr(0, n));
        } catch (const XML::Exception&) {
            ++failures;
        }
    }
    // The root's closing '>' is the last character, so every shorter prefix, the empty one
    // included, has to throw.
    EXPECT_EQ(failures, int(valid.size()));
    // The characters with a meaning in the syntax, plus a zero byte and 0xFF, which is negative
    // where char is signed.
    const char replacements[] = {'<', '>', '/', '"', '\\', '!', '-', '=', ' ', '\0', '\n', char(0xFF)};
    for (size_t i = 0; i < valid.size(); ++i) {
        for (char r : replacements) {
            // A fresh copy per replacement keeps the change to a single byte. Some replacements
            // equal the original or are harmless, so parsing may succeed; if it throws, the
            // message must carry a position.
            std::string m = valid;
            m[i] = r;
            try {
                parseText(m);
            } catch (const XML::Exception& e) {
                EXPECT_NE(e.message.find(" at line "), std::string::npos);
            }
        }
    }
}

} // namespace
