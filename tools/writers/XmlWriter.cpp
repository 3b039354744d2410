/*
 * Builds a tree of elements and prints it depth first, one tag per line. Names and values passed
 * to attr() and child() are checked on entry, so printing only has to escape. attr() returns the
 * same element but child() returns the new one, so calls chained after child() fill the child.
 */
#include "writers/XmlWriter.h"

#include <stdexcept>

namespace datagen {

std::string xmlQuote(const std::string& value) {
    std::string out = "\"";
    for (char c : value) {
        // The value a"b comes out as "a\"b", and a single backslash as two.
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

static void checkName(const std::string& name) {
    if (name.empty())
        throw std::invalid_argument("empty XML name");
    for (char c : name) {
        if (c == ' ' || c == '>' || c == '/' || c == '=' || c == '<' || c == '"' || c == '\t' || c == '\n' ||
            c == '\r')
            throw std::invalid_argument("bad XML name: " + name);
    }
}

XmlElement& XmlElement::attr(const std::string& name, const std::string& value) {
    checkName(name);
    for (char c : value) {
        // the reader drops line ends and tabs inside values
        if (c == '\n' || c == '\r' || c == '\t')
            throw std::invalid_argument("control character in attribute " + name);
    }
    attributes_.emplace_back(name, value);
    return *this;
}

XmlElement& XmlElement::attr(const std::string& name, int value) {
    return attr(name, std::to_string(value));
}

XmlElement& XmlElement::child(const std::string& name) {
    checkName(name);
    // Each child has its own heap allocation, so growth of the vector moves pointers and not
    // elements.
    children_.push_back(std::make_unique<XmlElement>(name));
    return *children_.back();
}

XmlElement& XmlElement::comment(const std::string& text) {
    // A last dash is refused too: it would run into the closing mark and give "--->".
    if (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-'))
        throw std::invalid_argument("comment may not hold a double dash");
    auto node = std::make_unique<XmlElement>("!--");
    node->isComment_ = true;
    node->commentText_ = text;
    children_.push_back(std::move(node));
    return *this;
}

void XmlElement::write(std::string& out, int depth) const {
    out.append(static_cast<size_t>(depth), '\t');
    if (isComment_) {
        out += "<!--" + commentText_ + "-->\n";
        return;
    }
    out += "<" + name_;
    for (const auto& [name, value] : attributes_)
        out += " " + name + "=" + xmlQuote(value);
    // Attributes do not count as content: an element with attributes alone still closes itself
    // with "/>".
    if (children_.empty() && !forceContainer_) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const auto& c : children_)
        c->write(out, depth + 1);
    out.append(static_cast<size_t>(depth), '\t');
    out += "</" + name_ + ">\n";
}

std::string XmlElement::text() const {
    if (isComment_)
        throw std::logic_error("a comment cannot be a document root");
    std::string out;
    // The root is always a container: the reader refuses an empty root element.
    if (children_.empty() && !forceContainer_) {
        // write() would end a childless root with "/>", so both tags are put out here, on one
        // line.
        out += "<" + name_;
        for (const auto& [name, value] : attributes_)
            out += " " + name + "=" + xmlQuote(value);
        out += "></" + name_ + ">\n";
        return out;
    }
    write(out, 0);
    return out;
}

} // namespace datagen
