/*
 * Checks the XML writer by running calls on it and comparing the exact text it produces. Most
 * tests give a lambda to the writeXML helper. Others open writers directly through initWithPath or
 * initInMemory to check file creation, truncation, closing and taking the text from memory. The
 * expected strings fix the declaration form, self-closing empty elements, where namespace
 * declarations go, escaping and the dropping of invalid UTF-8, raw writes and indentation. The
 * misuse test fixes the exact exception text for each misuse.
 */
#include "office/XMLFileWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OfficeTestSupport.h"

using vq::XMLFileWriter;
using vq::XMLWriterException;
using vqtest::writeXML;

namespace {

// Two URIs used by the namespace and misuse tests. The unknown-URI case depends on kB never being
// bound there.
constexpr std::string_view kA = "urn:test:a";
constexpr std::string_view kB = "urn:test:b";

// An element closed with no content collapses to the self-closing form, as b does. A named
// writeEndElement writes a separate end tag, as c does. An empty attribute value stays as empty
// quotes, and the declaration keeps a space before ?>.
TEST(XMLFileWriter, DeclarationElementsAndEmptyForms) {
  const std::string out = writeXML(
      [](XMLFileWriter& x) {
        x.writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
        x.writeStartElement("a");
        x.writeAttribute("empty", "");
        x.writeStartElement("b");
        x.writeEndElement();
        x.writeStartElement("t");
        x.writeCharacters("x");
        x.writeEndElement();
        x.writeStartElement("c");
        x.writeEndElement("c");  // an explicit end tag even without content
        x.writeEmptyElementWithNamespace({}, "e");
        x.writeEndElement();
      },
      false);
  EXPECT_EQ(out,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>"
            "<a empty=\"\"><b/><t>x</t><c></c><e/></a>");
}

// With nullopt for all three, the declaration still carries version 1.0 and leaves out encoding
// and standalone. The r element, left open, still appears as <r/>.
TEST(XMLFileWriter, DeclarationDefaultsAndOmissions) {
  const std::string out = writeXML(
      [](XMLFileWriter& x) {
        x.writeStartDocumentWithEncodingAndVersion(std::nullopt, std::nullopt, std::nullopt);
        x.writeStartElement("r");
      },
      false);
  EXPECT_EQ(out, "<?xml version=\"1.0\" ?><r/>");
}

// Bindings made before the first start tag are declared on the root in setPrefix order, ahead of
// the root's own attributes. The empty prefix binds the default namespace, so plain has no prefix.
// A prefix bound while the root is open is declared on the next start tag only. Binding it again
// to the same URI is accepted and adds no second declaration.
TEST(XMLFileWriter, NamespacesDeclaredOnceOnTheRootInBindingOrder) {
  const std::string out = writeXML(
      [](XMLFileWriter& x) {
        x.setPrefix("b", kB);
        x.setPrefix("a", kA);
        x.setPrefix("", "urn:test:default");
        x.writeStartElementWithNamespace(kA, "root");
        x.writeAttributeWithNamespace(kB, "at", "1");
        x.writeStartElementWithNamespace(kB, "child");
        x.writeStartElementWithNamespace("urn:test:default", "plain");
        x.writeEndElement();
        x.writeEndElement();
        // Bound inside the root: declared on the next start tag only.
        x.setPrefix("c", "urn:test:c");
        x.writeStartElementWithNamespace("urn:test:c", "inner");
        x.writeEndElement();
        x.setPrefix("c", "urn:test:c");
        x.writeEmptyElementWithNamespace(kA, "last");
        x.writeEndElement();
        // The bindings ended with the root: the prefix may be bound anew.
        x.setPrefix("a", kA);
      },
      false);
  EXPECT_EQ(out,
            "<a:root xmlns:b=\"urn:test:b\" xmlns:a=\"urn:test:a\" xmlns=\"urn:test:default\" b:at=\"1\">"
            "<b:child><plain/></b:child><c:inner xmlns:c=\"urn:test:c\"/><a:last/></a:root>");
}

// With writeXML's default second argument, gl_namespace_xmlns_w already maps to the w prefix, yet
// no xmlns:w attribute appears in the output.
TEST(XMLFileWriter, PushedBindingsAreUsedButNeverDeclared) {
  const std::string out = writeXML([](XMLFileWriter& x) {
    x.writeStartElementWithNamespace(vq::gl_namespace_xmlns_w, "p");
    x.writeEndElement();
  });
  EXPECT_EQ(out, "<w:p/>");
}

// Elements still open at the end are closed innermost first. The empty c becomes <c/>, and b and
// a, which hold content, get full end tags.
TEST(XMLFileWriter, EndDocumentClosesEveryOpenElement) {
  const std::string out = writeXML(
      [](XMLFileWriter& x) {
        x.writeStartElement("a");
        x.writeStartElement("b");
        x.writeCharacters("t");
        x.writeStartElement("c");
      },
      false);
  EXPECT_EQ(out, "<a><b>t<c/></b></a>");
}

// Each case must match in three places: the static escape, an attribute value and text. Only <, >,
// & and the double quote become entities. Tab, newline and carriage return stay, and other control
// bytes go. Ill-formed sequences, surrogate halves and U+FFFE/U+FFFF vanish with no replacement
// character. For example, in "bad\xFF\xC3x" the stray 0xFF and the 0xC3 lead byte followed by
// ASCII x are both removed, giving "badx".
TEST(XMLFileWriter, EscapingKeepsValidCharactersAndDropsTheRest) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"a<b & 'c'", "a&lt;b &amp; 'c'"},
      {"q\"q>", "q&quot;q&gt;"},
      {"tab\there\nlf\rcr", "tab\there\nlf\rcr"},
      {"form\x0c"
       "feed\x01",
       "formfeed"},
      {"emoji \xF0\x9F\x98\x80!", "emoji \xF0\x9F\x98\x80!"},    // kept whole
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // two- and three-byte forms
      {"lone\xED\xA0\x80surrogate", "lonesurrogate"},            // an encoded surrogate half
      {"bad\xFF\xC3"
       "x",
       "badx"},  // stray and truncated bytes
      {"overlong\xC0\xAF", "overlong"},
      {"nonchar\xEF\xBF\xBE\xEF\xBF\xBF.", "nonchar."},  // U+FFFE, U+FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(XMLFileWriter::escape(c.in), c.out);
    const std::string out = writeXML(
        [&](XMLFileWriter& x) {
          x.writeStartElement("t");
          x.writeAttribute("v", c.in);
          x.writeCharacters(c.in);
        },
        false);
    EXPECT_EQ(out, "<t v=\"" + c.out + "\">" + c.out + "</t>");
  }
}

// writeCloseElement(false) finishes body's start tag, so write can append markup without escaping.
// Even so, the trailing 0xFF byte is removed, and an empty write adds nothing.
TEST(XMLFileWriter, RawWriteAndCloseElement) {
  const std::string out = writeXML(
      [](XMLFileWriter& x) {
        x.writeStartElement("body");
        x.writeCloseElement(false);
        x.write("<p>already &amp; markup</p>\xFF");
        x.write("");
        x.writeEndElement("body");
      },
      false);
  EXPECT_EQ(out, "<body><p>already &amp; markup</p></body>");
}

// The line break comes before every start tag, including the first, and before the end tag of an
// element that has children. Text stays inline, so </b> directly follows t. Each depth adds one
// indentation unit.
TEST(XMLFileWriter, LineBreaksAndIndentationWhenAsked) {
  const std::string out = writeXML(
      [](XMLFileWriter& x) {
        x.setLineBreak("\n");
        x.setIndentation("  ");
        x.writeStartElement("a");
        x.writeStartElement("b");
        x.writeCharacters("t");
        x.writeEndElement();
        x.writeEndElement();
      },
      false);
  EXPECT_EQ(out, "\n<a>\n  <b>t</b>\n</a>");
}

// Each case runs on a fresh file writer and must throw XMLWriterException whose what() text
// matches exactly. Attributes need a still-open start tag, and the declaration may be written
// once. A prefix, a URI and the default namespace may each be bound once, and neither side of a
// binding may be nullopt. Namespaced elements need a bound URI, and end tags, named or not, cannot
// outnumber start tags.
TEST(XMLFileWriter, MisuseThrowsWithItsReason) {
  struct Case {
    const char* name;
    std::function<void(XMLFileWriter&)> misuse;
    std::string reason;
  };
  const Case cases[] = {
      {"attribute after text",
       [](XMLFileWriter& x) {
         x.writeStartElement("a");
         x.writeCharacters("t");
         x.writeAttribute("k", "v");
       },
       "No open start element"},
      {"attribute after end",
       [](XMLFileWriter& x) {
         x.writeStartElement("a");
         x.writeStartElement("b");
         x.writeEndElement();
         x.writeAttribute("k", "v");
       },
       "No open start element"},
      {"second declaration",
       [](XMLFileWriter& x) {
         x.writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
         x.writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
       },
       "Document has already been started"},
      {"URI bound twice",
       [](XMLFileWriter& x) {
         x.setPrefix("a", kA);
         x.setPrefix("other", kA);
       },
       "Name namespace urn:test:a has already been set"},
      {"prefix bound twice",
       [](XMLFileWriter& x) {
         x.setPrefix("a", kA);
         x.setPrefix("a", kB);
       },
       "Prefix a has already been set"},
      {"default bound twice",
       [](XMLFileWriter& x) {
         x.setPrefix("", kA);
         x.setPrefix("", kB);
       },
       "Default namespace has already been set"},
      {"no URI", [](XMLFileWriter& x) { x.setPrefix("a", std::nullopt); }, "Namespace cannot be NULL"},
      {"no prefix", [](XMLFileWriter& x) { x.setPrefix(std::nullopt, kA); }, "Prefix cannot be NULL"},
      {"unknown URI", [](XMLFileWriter& x) { x.writeStartElementWithNamespace(kB, "a"); },
       "Unknown namespace URI urn:test:b"},
      {"too many ends", [](XMLFileWriter& x) { x.writeEndElement(); },
       "Cannot write more end elements than start elements."},
      {"too many named ends", [](XMLFileWriter& x) { x.writeEndElement("a"); },
       "Cannot write more end elements than start elements."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vqtest::ScratchDir dir;
    auto writer = XMLFileWriter::initWithPath((dir / "m.xml").string());
    ASSERT_TRUE(writer);
    try {
      c.misuse(*writer);
      ADD_FAILURE() << "no exception";
    } catch (const XMLWriterException& e) {
      EXPECT_EQ(std::string(e.what()), c.reason);
    }
  }
}

// initWithPath returns null when the file cannot be created. After writeEndDocument, raw writes
// and new elements neither throw nor change the file.
TEST(XMLFileWriter, UncreatableFileGivesNoWriterAndWritesAfterCloseAreIgnored) {
  EXPECT_EQ(XMLFileWriter::initWithPath("/nonexistent-folder/x.xml"), nullptr);
  vqtest::ScratchDir dir;
  const auto path = dir / "c.xml";
  auto writer = XMLFileWriter::initWithPath(path.string());
  writer->writeStartElement("a");
  writer->writeEndDocument();
  writer->write("<late/>");
  writer->writeStartElement("late");
  EXPECT_EQ(vqtest::readFile(path), "<a/>");
}

// Each body runs through the file-backed helper and on an in-memory writer, and both texts must
// match byte for byte. isOpen turns false at writeEndDocument, and later writes are dropped. Text
// passed to another writer's writeWrittenText is copied in without being escaped again.
TEST(XMLFileWriter, InMemoryWriterWritesWhatAFileWriterWrites) {
  const std::function<void(XMLFileWriter&)> bodies[] = {
      [](XMLFileWriter& x) {
        x.writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
        x.setPrefix("a", kA);
        x.writeStartElementWithNamespace(kA, "root");
        x.writeAttribute("v", "q\"<&\x01\xFF");
        x.writeCharacters("caf\xC3\xA9 \xED\xA0\x80!");
        x.writeEmptyElementWithNamespace(kA, "e");
      },
      [](XMLFileWriter& x) {
        x.setPrefix("w", vq::gl_namespace_xmlns_w);
        x.pushNamespaceStack();
        x.writeStartElementWithNamespace(vq::gl_namespace_xmlns_w, "p");
        x.write("<w:r/>\xC3");
      },
  };
  for (size_t i = 0; i < std::size(bodies); ++i) {
    SCOPED_TRACE(i);
    const std::string fromFile = writeXML(bodies[i], false);
    auto memory = XMLFileWriter::initInMemory();
    ASSERT_TRUE(memory && memory->isOpen());
    bodies[i](*memory);
    memory->writeEndDocument();
    EXPECT_FALSE(memory->isOpen());
    memory->write("<late/>");
    const std::string text = memory->takeText();
    EXPECT_EQ(text, fromFile);
    // Appended into another writer, the text arrives as it is.
    EXPECT_EQ(writeXML([&](XMLFileWriter& x) { x.writeWrittenText(text); }, false), fromFile);
  }
}

// Pieces are gathered before they reach the file or the text: a document
// of many small pieces and one larger than any gathering arrives whole, in
// order, either way, and an in-memory text taken in its blocks (several for
// a long one) is the same text once they are joined.
TEST(XMLFileWriter, LongDocumentsArriveWhole) {
  const std::string big(150000, 'x');
  // The expected text is built separately from the same pieces, so any loss, doubling or
  // reordering shows up.
  std::string expected = "<r>";
  for (int k = 0; k < 3000; ++k) expected += "<e n=\"" + std::to_string(k) + "\"/>";
  expected += big + "</r>";
  const auto body = [&](XMLFileWriter& x) {
    x.write("<r>");
    for (int k = 0; k < 3000; ++k) x.write("<e n=\"" + std::to_string(k) + "\"/>");
    x.write(big);
    x.write("</r>");
  };
  EXPECT_EQ(writeXML(body, false), expected);
  auto memory = XMLFileWriter::initInMemory();
  body(*memory);
  memory->writeEndDocument();
  EXPECT_EQ(memory->takeText(), expected);

  auto inBlocks = XMLFileWriter::initInMemory();
  body(*inBlocks);
  inBlocks->writeEndDocument();
  const std::vector<std::string> blocks = inBlocks->takeTextBlocks();
  // The text is roughly 188000 bytes: 3000 elements of 10 to 13 bytes plus 150000 x characters. At
  // least three blocks are required for it.
  EXPECT_GE(blocks.size(), 3u);
  std::string joined;
  for (const auto& block : blocks) joined += block;
  EXPECT_EQ(joined, expected);
  EXPECT_TRUE(inBlocks->takeTextBlocks().empty()) << "the writer gave its text up";
}

// The pre-existing, longer content must be gone after closeFile, so opening the file cuts it to
// the new length.
TEST(XMLFileWriter, ExistingFileIsTruncated) {
  vqtest::ScratchDir dir;
  const auto path = dir / "t.xml";
  { std::ofstream(path) << "old content that is longer"; }
  auto writer = XMLFileWriter::initWithPath(path.string());
  writer->writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");  // offset 0: no throw
  writer->closeFile();
  EXPECT_EQ(vqtest::readFile(path), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>");
}

}  // namespace
