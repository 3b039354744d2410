// The XML parser on arbitrary bytes. A document that parses must write out
// (plain and indented) to text that parses back to the same tree.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/Stream.h"
#include "core/XML.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Round-trips text through parse and written, comparing text with text: the plain output of the
// first tree is the reference, and re-parsing either the plain or the indented form must give
// exactly that text again. An XML::Exception from the first parse means rejected input and ends
// the run normally; the same exception from re-parsing the written text aborts.
std::string written(XML::Node& node, bool indented) {
    OutStream out;
    if (indented)
        node.writeIndented(out, 0);
    else
        node.write(out);
    return std::string(reinterpret_cast<const char*>(out.buffer), out.getSize());
}

std::unique_ptr<XML::Document> parse(const std::string& text) {
    InStream in(text.data(), u32(text.size()));
    return std::unique_ptr<XML::Document>(XML::Parser::instance()->parse(in, nullptr));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<XML::Document> doc;
    try {
        InStream in(data, u32(size));
        doc.reset(XML::Parser::instance()->parse(in, XML::defaultNodeFactory));
    } catch (const XML::Exception& e) {
        // A rejection must say where it happened: a message lacking " at line " aborts, although
        // refusing the input is itself a valid outcome.
        if (e.message.find(" at line ") == std::string::npos)
            std::abort();
        return 0;
    }
    if (!doc || !dynamic_cast<XML::ContainerElement*>(doc->root))
        std::abort();

    const std::string plain = written(*doc, false);
    for (bool indented : {false, true}) {
        try {
            std::unique_ptr<XML::Document> again = parse(indented ? written(*doc, true) : plain);
            if (written(*again, false) != plain)
                std::abort();
        } catch (const XML::Exception&) {
            std::abort();
        }
    }
    return 0;
}
