// A small XML tree and its text form, for the module's font and texture
// description files. The readers accept a narrow dialect: no declaration or
// comment before the root, attribute values quoted with only two escapes
// (backslash-quote and backslash-backslash), no entities. Indentation uses
// tabs and line feeds, which the reader skips, so it adds no text nodes.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace datagen {

class XmlElement {
  public:
    explicit XmlElement(std::string name) : name_(std::move(name)) {}

    XmlElement& attr(const std::string& name, const std::string& value);
    XmlElement& attr(const std::string& name, int value);
    // A child element; the returned reference stays valid while this element lives.
    XmlElement& child(const std::string& name);
    // Written as a start and an end tag even without children, so that a
    // reader looking for a container finds one.
    XmlElement& container() {
        forceContainer_ = true;
        return *this;
    }
    XmlElement& comment(const std::string& text);

    std::string text() const;

  private:
    void write(std::string& out, int depth) const;

    std::string name_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<std::unique_ptr<XmlElement>> children_;
    std::string commentText_;
    bool isComment_ = false;
    bool forceContainer_ = false;
};

// value quoted for an attribute: backslash and double quote escaped
std::string xmlQuote(const std::string& value);

} // namespace datagen
