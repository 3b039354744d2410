// Small XML documents (fonts, screen descriptions, texture descriptions):
// node classes, a replaceable node factory, a recursive-descent parser for
// the subset those files use, and a writer into an OutStream.
//
// The subset: no prolog (no declaration, doctype or comment before the
// root), no entities, attribute values quoted with only \" and \\ as
// escapes or unquoted up to a space or '>'. CR, LF and tab never reach any
// name, value or text; whitespace between elements becomes text nodes of
// spaces. The root is always a container element.
#pragma once

#include <string>

#include "core/Array.h"

class InStream;
class OutStream;

namespace XML {

class Node {
  public:
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual void write(OutStream& out) = 0;
    // Tab-indented form, depth tabs before the node.
    virtual void writeIndented(OutStream& out, int depth) = 0;
    virtual ~Node();
};

class Attribute {
  public:
    Attribute(const std::string& name, const std::string& value) : name(name), value(value) {}
    virtual ~Attribute();

    // name="value", with '"' and '\' escaped so that the parser reads the
    // value back unchanged.
    void write(OutStream& out) const;

    std::string name;
    std::string value;
};

class Document : public Node {
  public:
    Document() = default;
    // Destroys the whole tree.
    ~Document() override;
    void write(OutStream& out) override;
    void writeIndented(OutStream& out, int depth) override;
    // Takes ownership; a previous root is destroyed.
    virtual void setRoot(Node* node);

    Node* root = nullptr;
};

class Element : public Node {
  public:
    // Takes a copy of the array; the attributes themselves pass to the element.
    Element(const std::string& name, const Array<Attribute*>& attributes);
    ~Element() override;

    // The first attribute with exactly that name, or null.
    Attribute* getAttribute(const std::string& name);
    // Its value, or "" when there is none.
    std::string getAttributeValue(const std::string& name);

    std::string name;
    Array<Attribute*> attributes; // owned

  protected:
    void writeStartTag(OutStream& out, bool empty);
};

class ContainerElement : public Element {
  public:
    ContainerElement(const std::string& name, const Array<Attribute*>& attributes)
        : Element(name, attributes) {}
    ~ContainerElement() override;
    void write(OutStream& out) override;
    // A single text child stays on the start tag's line.
    void writeIndented(OutStream& out, int depth) override;

    // Appends and takes ownership; a null node is refused with a warning.
    virtual void addChild(Node* node);

    // First child element (container or empty) with exactly that name; text
    // and comments are passed over.
    Element* findChildElement(const std::string& name);
    ContainerElement* findChildContainer(const std::string& name);

    Array<Node*> children; // owned, in document order
};

class EmptyElement : public Element {
  public:
    EmptyElement(const std::string& name, const Array<Attribute*>& attributes) : Element(name, attributes) {}
    ~EmptyElement() override;
    void write(OutStream& out) override;
    void writeIndented(OutStream& out, int depth) override;
};

class Text : public Node {
  public:
    explicit Text(const std::string& text) : text(text) {}
    ~Text() override;
    void write(OutStream& out) override;
    void writeIndented(OutStream& out, int depth) override;

    std::string text;
};

class Comment : public Node {
  public:
    explicit Comment(const std::string& text) : text(text) {}
    ~Comment() override;
    void write(OutStream& out) override;
    void writeIndented(OutStream& out, int depth) override;

    std::string text; // without the dashes
};

// Makes the nodes of a parse. An element it returns owns the attributes it
// was given; when it returns null for an element, the parser deletes them.
class NodeFactory {
  public:
    virtual ~NodeFactory();
    virtual Document* createDocument();
    virtual Element* createRootElement(const std::string& name, const Array<Attribute*>& attributes);
    virtual Element* createContainerElement(const std::string& name, const Array<Attribute*>& attributes);
    virtual Element* createEmptyElement(const std::string& name, const Array<Attribute*>& attributes);
    virtual Node* createText(const std::string& text);
    virtual Node* createComment(const std::string& text);

    // The default factory, made on first use and kept to the end.
    static NodeFactory* instance();
};

// Points to NodeFactory::instance() once the parser (or the factory) exists.
extern NodeFactory* defaultNodeFactory;

// Thrown by value by the parser: the first error, "... at line L, column C".
class Exception {
  public:
    explicit Exception(const std::string& message) : message(message) {}
    std::string message;
};

// Deepest element nesting a document may have; the parser recurses per level.
const int MAX_NESTING_DEPTH = 256;

void writeTabs(OutStream& out, int depth);

class Parser {
  public:
    // Made on first use; also sets defaultNodeFactory.
    static Parser* instance();

    // Parses the bytes from the stream's cursor to its end (the cursor does
    // not move). The caller owns the document. Throws Exception on the first
    // error, after freeing whatever had been built. A null factory means
    // the default one.
    Document* parse(InStream& stream, NodeFactory* factory);
    Document* parseDocument(const unsigned char* data, int dataLength, NodeFactory* factory);

    bool ignoreNewlines = true;
    bool ignoreTabs = true;
    int tabWidth = 2;
    int line = 1;
    int column = 1;
    const unsigned char* buffer = nullptr; // the input of the running parse
    int pos = 0;
    int length = 0;
    NodeFactory* factory = nullptr;

    // next() and peek() give this at the end of the input.
    static const int END_OF_INPUT = -1;

    // Consumes characters up to and including the first one that is not
    // skipped (CR, LF, tab) and returns it; END_OF_INPUT at the end.
    int next();
    // What next() would return, consuming nothing.
    int peek();
    void skipWhitespace();
    [[noreturn]] void error(const std::string& message);

  private:
    Parser() = default;
    Element* parseElement(bool isRoot, int depth);
    void parseAttributes(Array<Attribute*>& attributes);
    void parseChildren(ContainerElement* element, int depth);
    Node* parseText();
    Node* parseComment();
    bool isSkipped(unsigned char c) const;
    // As repeated next() calls while peek() shows neither the end nor a
    // character for which stops is true, appending what each returns to
    // out; in one pass and one append where nothing in between is skipped.
    template <typename Stops> void takeUntil(std::string& out, Stops stops);
};

} // namespace XML
