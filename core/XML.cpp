/*
 * Parses a small XML dialect into a tree of nodes and writes such a tree back as text.
 * Parser::parse hands the stream's bytes to parseDocument, which sets the parser's input, position
 * and factory; parseElement and parseChildren then call each other down the tree. The input is
 * consumed through next and takeUntil, which keep line and column for error messages, while peek
 * only looks ahead. Nodes come from a NodeFactory, and each parent owns and deletes what is below
 * it. A syntax error throws an Exception, and the unfinished tree is freed on the way out.
 */
#include "core/XML.h"

#include <climits>
#include <memory>
#include <typeinfo>

#include "core/Compiler.h"
#include "core/Log.h"
#include "core/Stream.h"

namespace XML {

// Null until NodeFactory::instance or Parser::instance first runs. parseDocument does not read it:
// without a factory argument it calls NodeFactory::instance itself.
NodeFactory* defaultNodeFactory = nullptr;

// ---- nodes

Node::~Node() = default;
Attribute::~Attribute() = default;

// Only the quote and the backslash are escaped, the same two escapes parseAttributes accepts:
// a"b\c is written as a\"b\\c.
void Attribute::write(OutStream& out) const {
    std::string escaped;
    escaped.reserve(value.size());
    for (char c : value) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    out.writeString(name + "=\"" + escaped + "\"");
}

Document::~Document() {
    delete root;
}

void Document::write(OutStream& out) {
    if (root)
        root->write(out);
}

void Document::writeIndented(OutStream& out, int depth) {
    if (root)
        root->writeIndented(out, depth);
}

// Takes ownership of node and deletes the old root; null just clears it. Without the first test,
// setting the same root again would delete it and keep the dangling pointer.
void Document::setRoot(Node* node) {
    if (node == root)
        return;
    delete root;
    root = node;
}

// The list is copied but the Attribute objects are not: from here on the element owns them and
// deletes them in its destructor, so one attribute must not be given to two elements.
Element::Element(const std::string& name, const Array<Attribute*>& attributes)
    : name(name), attributes(attributes) {}

Element::~Element() {
    for (Attribute* a : attributes)
        delete a;
}

// The match is case-sensitive, and with duplicate names the first one wins.
Attribute* Element::getAttribute(const std::string& attributeName) {
    for (Attribute* a : attributes)
        if (a->name == attributeName)
            return a;
    return nullptr;
}

// A missing attribute and one with an empty value both give an empty string; getAttribute tells
// them apart.
std::string Element::getAttributeValue(const std::string& attributeName) {
    Attribute* a = getAttribute(attributeName);
    return a ? a->value : std::string();
}

void Element::writeStartTag(OutStream& out, bool empty) {
    // Right after '<' a leading '!' reads as a comment, and an empty name of
    // an empty element as an end tag ("</>"); after a space the reader takes
    // either as the name it is.
    const bool spaced = name.empty() || name[0] == '!';
    out.writeString((spaced ? "< " : "<") + name);
    for (Attribute* a : attributes) {
        out.writeString(" ");
        a->write(out);
    }
    out.writeString(empty ? "/>" : ">");
}

// The children go first; the attributes follow in the Element destructor.
ContainerElement::~ContainerElement() {
    for (Node* n : children)
        delete n;
}

// Adds no whitespace between the children, unlike writeIndented, so reading the result back brings
// in no extra text.
void ContainerElement::write(OutStream& out) {
    writeStartTag(out, false);
    for (Node* n : children)
        n->write(out);
    out.writeString("</" + name + ">");
}

void ContainerElement::writeIndented(OutStream& out, int depth) {
    writeTabs(out, depth);
    writeStartTag(out, false);
    // A lone text stays on the line of its tags, as in <a>hi</a>. Tabs and line feeds around it
    // would become part of the text for a parser that does not ignore them.
    if (children.count == 1 && dynamic_cast<Text*>(children[0])) {
        children[0]->write(out);
    } else {
        // Also taken without children: the end tag then stands on the line after the start tag.
        out.writeString("\n");
        for (Node* n : children) {
            n->writeIndented(out, depth + 1);
            out.writeString("\n");
        }
        writeTabs(out, depth);
    }
    // No line feed follows the end tag: the parent adds it, so the outermost element ends without
    // one.
    out.writeString("</" + name + ">");
}

// The container owns the node from here on. Null can come from a factory that makes nothing for an
// item; it is skipped and parsing goes on.
void ContainerElement::addChild(Node* node) {
    if (!node) {
        logLine("WARNING: trying to add a NULL node to XML::NodeContainer");
        return;
    }
    children.add(node);
}

// Looks at direct children only and returns the first match; texts and comments fail the cast and
// are passed over.
Element* ContainerElement::findChildElement(const std::string& childName) {
    for (Node* n : children) {
        Element* e = dynamic_cast<Element*>(n);
        if (e && e->name == childName)
            return e;
    }
    return nullptr;
}

// Passes over an empty element of the same name: in <a/><a>x</a> it finds the second, where
// findChildElement finds the first.
ContainerElement* ContainerElement::findChildContainer(const std::string& childName) {
    for (Node* n : children) {
        ContainerElement* e = dynamic_cast<ContainerElement*>(n);
        if (e && e->name == childName)
            return e;
    }
    return nullptr;
}

EmptyElement::~EmptyElement() = default;

void EmptyElement::write(OutStream& out) {
    writeStartTag(out, true);
}

void EmptyElement::writeIndented(OutStream& out, int depth) {
    writeTabs(out, depth);
    write(out);
}

Text::~Text() = default;

// Written without escapes, as parseText decodes none. The text must not contain '<', which would
// start a tag when read back.
void Text::write(OutStream& out) {
    out.writeString(text);
}

void Text::writeIndented(OutStream& out, int depth) {
    writeTabs(out, depth);
    write(out);
}

Comment::~Comment() = default;

// The text must not contain "--", because parseComment takes the first one as the start of the end
// mark.
void Comment::write(OutStream& out) {
    out.writeString("<!--" + text + "-->");
}

void Comment::writeIndented(OutStream& out, int depth) {
    writeTabs(out, depth);
    write(out);
}

void writeTabs(OutStream& out, int depth) {
    for (int i = 0; i < depth; ++i)
        out.writeByte('\t');
}

// ---- factory

NodeFactory::~NodeFactory() = default;

// What the create functions return belongs to the caller. An element also takes over the
// attributes it is given; if null is returned instead, the parser still owns and frees them.
Document* NodeFactory::createDocument() {
    return new Document();
}

// The result must be a ContainerElement, or parseDocument refuses the document.
Element* NodeFactory::createRootElement(const std::string& name, const Array<Attribute*>& attributes) {
    return new ContainerElement(name, attributes);
}

Element* NodeFactory::createContainerElement(const std::string& name, const Array<Attribute*>& attributes) {
    return new ContainerElement(name, attributes);
}

Element* NodeFactory::createEmptyElement(const std::string& name, const Array<Attribute*>& attributes) {
    return new EmptyElement(name, attributes);
}

Node* NodeFactory::createText(const std::string& text) {
    return new Text(text);
}

Node* NodeFactory::createComment(const std::string& text) {
    return new Comment(text);
}

// Made on first use and not deleted here. That first call also stores it in defaultNodeFactory.
NodeFactory* NodeFactory::instance() {
    static NodeFactory* factory = nullptr;
    if (!factory) {
        factory = new NodeFactory();
        defaultNodeFactory = factory;
    }
    return factory;
}

// ---- parser

namespace {

// Attributes read so far; freed if the parse fails before an element takes them.
// The first of them sit in slots of its own: an element copies the list it
// is given, so a block for it would be made and freed for every tag.
struct PendingAttributes {
    Attribute* slots[16];
    Array<Attribute*> list;
    PendingAttributes() { list.useStorage(slots, 16); }
    ~PendingAttributes() {
        for (Attribute* a : list)
            delete a;
    }
    // What an element is given: the list, or with no attributes an array
    // that has no storage yet, as a list never added to would be.
    const Array<Attribute*>& given() const { return list.count > 0 ? list : none; }
    // Must follow as soon as an element has taken the attributes: with the count at 0 the
    // destructor deletes nothing, otherwise both would delete the same objects.
    void handedOver() { list.count = 0; }
    const Array<Attribute*> none;
};

// Clears the parser's view of the input however the parse ends.
struct ParseScope {
    Parser& parser;
    // Runs on a thrown error as well, so no pointer to the caller's bytes outlives the parse. line
    // and column are left as they were.
    ~ParseScope() {
        parser.buffer = nullptr;
        parser.length = 0;
        parser.pos = 0;
        parser.factory = nullptr;
    }
};

} // namespace

// Everyone who uses this instance shares its position and input. A factory must not start another
// parse on it midway, since the inner ParseScope would clear the outer input.
Parser* Parser::instance() {
    static Parser* parser = nullptr;
    if (!parser) {
        parser = new Parser();
        defaultNodeFactory = NodeFactory::instance();
    }
    return parser;
}

// Parses from the stream's cursor to its end without moving the cursor. The caller owns the
// returned document.
Document* Parser::parse(InStream& stream, NodeFactory* nodeFactory) {
    u32 available = stream.remaining();
    if (available > u32(INT_MAX / 4)) {
        // error prints the position, which would otherwise still be that of an earlier parse, as
        // parseDocument has not run yet.
        line = 1;
        column = 1;
        error("Document too large");
    }
    // Read in place: the parser never writes its input nor reads past its
    // length, and the document keeps no pointer into it.
    const u8* bytes = available > 0 ? stream.buffer + stream.cursor : nullptr;
    return parseDocument(bytes, int(available), nodeFactory);
}

Document* Parser::parseDocument(const unsigned char* data, int dataLength, NodeFactory* nodeFactory) {
    // Stands before the first check, so that the fields are cleared when that check throws too.
    ParseScope scope{*this};
    buffer = data;
    // Null data counts as empty input and ends in the error for a missing '<'.
    length = data ? dataLength : 0;
    pos = 0;
    line = 1;
    column = 1;
    factory = nodeFactory ? nodeFactory : NodeFactory::instance();
    if (length < 0 || length > INT_MAX / 4)
        error("Document too large");

    // Held by a smart pointer because each error below leaves by an exception.
    std::unique_ptr<Document> document(factory->createDocument());
    if (!document)
        error("Internal parser error (no document)");

    skipWhitespace();
    if (next() != '<')
        error("Document must start with '<'");
    // Only looked at, because parseElement must still read this character as the start of the
    // name. A comment before the root is refused here too.
    if (peek() == '!')
        error("Document prolog not supported");

    std::unique_ptr<Element> root(parseElement(true, 1));
    // The cast of a null root also fails, so this covers a factory that returned nothing.
    if (!dynamic_cast<ContainerElement*>(root.get()))
        error("Internal parser error (cast root to container)");
    document->setRoot(root.release());
    skipWhitespace();
    return document.release();
}

// Every character the parser treats apart (tab, LF, CR) is a control
// character: the printable ones, nearly all of a document, take one test.
const unsigned char FIRST_PLAIN = 0x20;

// Where the position stands after a character below FIRST_PLAIN: a line feed
// starts the next line, a tab goes to the next tab stop.
inline void stepOver(unsigned char c, int& line, int& column, int tabWidth) {
    if (c == '\n') {
        ++line;
        // The first character of the new line then brings the column to 1.
        column = 0;
    } else if (c == '\t') {
        // With a tabWidth of 4, column 5 goes to (5 / 4 + 1) * 4 = 8, and column 8 goes to 12.
        // tabWidth must not be 0.
        column = (column / tabWidth + 1) * tabWidth;
    } else {
        ++column;
    }
}

// Skipped characters vanish everywhere, inside names, texts and quoted values too, but they still
// count for line and column.
bool Parser::isSkipped(unsigned char c) const {
    if (c >= FIRST_PLAIN)
        return false;
    return ((c == '\r' || c == '\n') && ignoreNewlines) || (c == '\t' && ignoreTabs);
}

// The input is read only below length: no step of pos leaves the buffer.
ZOLT_BOUNDED_POINTERS int Parser::next() {
    // Returns the next character that is not skipped. At the end it gives END_OF_INPUT on every
    // further call without moving.
    while (pos < length) {
        unsigned char c = buffer[pos++];
        if (c >= FIRST_PLAIN) {
            ++column;
            return c;
        }
        stepOver(c, line, column, tabWidth);
        if (!isSkipped(c))
            return c;
    }
    return END_OF_INPUT;
}

// Gives what next would return, but leaves pos, line and column alone.
ZOLT_BOUNDED_POINTERS int Parser::peek() {
    for (int p = pos; p < length; ++p)
        if (!isSkipped(buffer[p]))
            return buffer[p];
    return END_OF_INPUT;
}

// Appends to out up to the first character that stops accepts, which stays unread. Reaching the
// end is no error here: the caller notices it from its following next.
template <typename Stops> ZOLT_BOUNDED_POINTERS void Parser::takeUntil(std::string& out, Stops stops) {
    // One pass over the characters, keeping the position after the last one
    // taken: the skipped ones before the stop stay unconsumed, as with peek.
    int taken = pos;
    int takenLine = line;
    int takenColumn = column;
    int l = line;
    int col = column;
    bool skippedBefore = false;
    bool contiguous = true;
    for (int p = pos; p < length; ++p) {
        const unsigned char c = buffer[p];
        if (c >= FIRST_PLAIN) {
            ++col;
        } else {
            stepOver(c, l, col, tabWidth);
            if (isSkipped(c)) {
                skippedBefore = true;
                continue;
            }
        }
        if (stops(c))
            break;
        // A skipped character counts only once a kept one follows it. With newlines ignored, "ab",
        // a line feed and "cd<" must be copied piece by piece to give "abcd", while in "abcd", a
        // line feed and "<" the run is whole and is appended at once.
        if (skippedBefore)
            contiguous = false;
        taken = p + 1;
        takenLine = l;
        takenColumn = col;
    }
    if (contiguous) {
        out.append(reinterpret_cast<const char*>(buffer) + pos, static_cast<size_t>(taken - pos));
    } else {
        for (int p = pos; p < taken; ++p)
            if (!isSkipped(buffer[p]))
                out += char(buffer[p]);
    }
    pos = taken;
    line = takenLine;
    column = takenColumn;
}

// Tabs and line breaks are passed only if the ignore flags make peek skip them; otherwise they end
// the run like a letter.
void Parser::skipWhitespace() {
    for (int c = peek(); c == ' ' || c == '\f'; c = peek())
        next();
}

// Always throws, so callers rely on it not returning. The position is that after the last
// character consumed.
void Parser::error(const std::string& message) {
    throw Exception(message + " at line " + std::to_string(line) + ", column " + std::to_string(column));
}

// Entered with the '<' already consumed. Returns an element the caller owns, or null when the
// factory made none.
Element* Parser::parseElement(bool isRoot, int depth) {
    // parseElement and parseChildren recurse once per level, so this bounds the stack that a
    // deeply nested input can use.
    if (depth > MAX_NESTING_DEPTH)
        error("Elements nested too deeply");

    skipWhitespace();
    std::string name;
    // An empty name is accepted: "< />" gives an empty element named "", the form writeStartTag
    // produces for it.
    takeUntil(name, [](unsigned char c) { return c == ' ' || c == '>' || c == '/'; });

    skipWhitespace();
    PendingAttributes attributes;
    parseAttributes(attributes.list);

    int c = peek();
    if (c == '>') {
        next();
        Element* made = isRoot ? factory->createRootElement(name, attributes.given())
                               : factory->createContainerElement(name, attributes.given());
        // If the factory returned null, the attributes stay pending and are freed when this
        // function ends.
        if (made)
            attributes.handedOver();
        std::unique_ptr<Element> element(made);

        // A factory may make something other than a container; its children
        // are still read (and dropped) so the document stays in step. A root
        // that is no container is refused once the whole element is read.
        std::unique_ptr<ContainerElement> scratch;
        ContainerElement* container = dynamic_cast<ContainerElement*>(element.get());
        if (!container) {
            scratch.reset(new ContainerElement(name, Array<Attribute*>()));
            container = scratch.get();
        }
        parseChildren(container, depth);

        // parseChildren stops before the '/' of an end tag or at the end of the input. In the
        // second case next gives END_OF_INPUT, so an element left open fails here.
        if (next() != '/')
            error("Internal parser error! (close tag)");
        std::string endName;
        // Everything up to '>' is the name, blanks included, so "</a >" gives "a " and does not
        // match "a".
        takeUntil(endName, [](unsigned char c) { return c == '>'; });
        if (endName != name)
            error("End tags name '" + endName + "' is different from start tags name '" + name + "'");
        if (next() != '>')
            error("Unterminated end tag '" + endName + "'");
        return element.release();
    }
    if (c == '/') {
        next();
        if (next() != '>')
            error("Empty element tags must end with '/>'");
        if (isRoot)
            error("Root element cannot be empty");
        Element* made = factory->createEmptyElement(name, attributes.given());
        if (made)
            attributes.handedOver();
        return made;
    }
    error("Element tags must end with either '/>' or '>'");
}

// Reads name, '=' and value until the tag ends, leaving '>' or '/' for parseElement. Repeated
// names are all kept.
void Parser::parseAttributes(Array<Attribute*>& attributes) {
    for (int c = peek(); c != '>' && c != '/'; c = peek()) {
        if (c == END_OF_INPUT)
            error("Element tags must end with either '/>' or '>'");

        skipWhitespace();
        std::string name;
        takeUntil(name, [](unsigned char c) { return c == ' ' || c == '='; });

        skipWhitespace();
        // Blanks around '=' are allowed, but a name without a value is an error.
        if (next() != '=')
            error("Attribute and values must be separated by '='");

        skipWhitespace();
        std::string value;
        if (peek() == '"') {
            next();
            // Takes plain runs and resolves one escape per round: for "a\"b" it takes a, then the
            // escaped quote, then b, and the last quote ends it.
            for (;;) {
                takeUntil(value, [](unsigned char c) { return c == '"' || c == '\\'; });
                c = next();
                if (c == END_OF_INPUT)
                    error("Unterminated attribute value");
                if (c == '"')
                    break;
                if (c == '\\') {
                    c = next();
                    if (c == END_OF_INPUT)
                        error("Unterminated attribute value");
                    if (c != '"' && c != '\\')
                        error(std::string("Unknown escape-sequence '\\") + char(c) + "'");
                }
                // Only an escaped quote or backslash gets here; the plain characters were appended
                // by takeUntil.
                value += char(c);
            }
        } else {
            // A '/' belongs to an unquoted value: in <a x=1/> the value is "1/" and the '>' ends a
            // start tag, not an empty element.
            takeUntil(value, [](unsigned char c) { return c == ' ' || c == '>'; });
        }

        attributes.add(new Attribute(name, value));
        // The loop test looks at a single character, so a blank before '>' would otherwise be
        // taken as the start of another attribute.
        skipWhitespace();
    }
}

// Adds children until an end tag, whose '<' it has consumed, or the end of the input. It reports
// neither; parseElement checks which one it was.
void Parser::parseChildren(ContainerElement* element, int depth) {
    for (;;) {
        int c = peek();
        if (c == END_OF_INPUT)
            return;
        std::unique_ptr<Node> child;
        if (c == '<') {
            // The '<' is consumed before the kind is known, since both parseComment and
            // parseElement start behind it.
            next();
            c = peek();
            if (c == '!')
                child.reset(parseComment());
            else if (c == '/')
                return;
            else
                child.reset(parseElement(false, depth + 1));
        } else {
            // At least one character is there to take, so each round makes progress. Blanks
            // between elements become text nodes as well.
            child.reset(parseText());
        }
        // Ownership passes to the element; until then the smart pointer holds the child.
        element->addChild(child.release());
    }
}

// An entity such as &lt; stays as its four characters.
Node* Parser::parseText() {
    std::string text;
    takeUntil(text, [](unsigned char c) { return c == '<'; });
    return factory->createText(text);
}

Node* Parser::parseComment() {
    if (next() != '!')
        error("Internal parser error (start comment)");
    if (next() != '-' || next() != '-')
        error("Comment must start with '<!--'");
    std::string text;
    for (;;) {
        int c = next();
        if (c == END_OF_INPUT)
            error("Unterminated comment");
        // A single '-' is part of the text: <!--a-b--> gives "a-b". The first "--" ends the text,
        // and anything but '>' after it is an error.
        if (c == '-' && peek() == '-')
            break;
        text += char(c);
    }
    // Consumes the second '-' that peek has just seen.
    next();
    if (next() != '>')
        error("Comment must end with '-->'");
    return factory->createComment(text);
}

} // namespace XML
