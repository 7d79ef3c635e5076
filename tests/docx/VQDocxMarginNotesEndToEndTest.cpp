// A note that pdflatex sets in the margin (\marginpar) shares its base line
// with a middle line of the paragraph beside it. The note is no part of that
// line: the paragraph stays one paragraph that reads whole and in order, and
// the note stands once, in a box of its own where the page has it. So does a
// note that reaches back over the words of a paragraph's first line.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "docx/DocxConversionSupport.h"
#include "office/docx/DocxTestSupport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const std::string& program) { return vqtest::runCommand("command -v " + program + " > /dev/null") == 0; }

// The words of a text one blank apart, with TeX's closing quote as the
// source's apostrophe and without the soft hyphens of words broken at a
// line's end.
std::string Words(std::string text) {
  for (size_t at; (at = text.find("\u2019")) != std::string::npos;) text.replace(at, 3, "'");
  for (size_t at; (at = text.find("\u00AD")) != std::string::npos;) text.erase(at, 2);
  std::istringstream in(text);
  std::string joined;
  for (std::string word; in >> word;) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

// The text of each body paragraph that has some, without the text of the
// boxes anchored in it; and every box's text.
struct Written {
  std::vector<std::string> paragraphs, boxes;
};

void CollectText(const pugi::xml_node& node, std::string& text, std::vector<std::string>& boxes) {
  for (const auto& child : node.children()) {
    const std::string name = child.name();
    if (name == "w:txbxContent") {
      std::string inner;
      for (const auto& t : child.select_nodes(".//w:t")) inner += std::string(t.node().text().get()) + " ";
      boxes.push_back(Words(inner));
    } else if (name == "w:t") {
      text += child.text().get();
    } else {
      CollectText(child, text, boxes);
    }
  }
}

Written WrittenText(const std::string& documentXML) {
  pugi::xml_document doc;
  Written out;
  if (!doc.load_string(documentXML.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return out;
  for (const auto& p : doc.child("w:document").child("w:body").children("w:p")) {
    std::string text;
    CollectText(p, text, out.boxes);
    if (!Words(text).empty()) out.paragraphs.push_back(Words(text));
  }
  return out;
}

// Why the programs a test needs are missing, or empty when they are there.
std::string MissingTools() {
  if (!fs::exists(vqtest::binaryDir() / "cli" / "vqpapyrant")) return "the command-line program is not built";
  for (const char* tool : {"pdflatex", "unzip"})
    if (!Installed(tool)) return std::string(tool) + " is not installed";
  return {};
}

// Sets the source `name`.tex of the test sources with pdflatex in `dir` and
// converts the PDF to `name`.docx there; the text it writes.
Written SetAndConvert(const std::string& name, const vqtest::ScratchDir& dir) {
  const fs::path source = fs::path(VQ_DOCX_SOURCES) / (name + ".tex");
  vqtest::runCommand("cd " + vqtest::quoted(dir.path()) +
                     " && " VQTEST_HANG_LIMIT "pdflatex -interaction=nonstopmode -halt-on-error " +
                     vqtest::quoted(source) + " > /dev/null 2>&1");
  const fs::path pdf = dir / (name + ".pdf");
  EXPECT_TRUE(fs::exists(pdf)) << "pdflatex made no PDF";
  const fs::path docx = dir / (name + ".docx");
  std::string out;
  EXPECT_EQ(vqtest::ConvertWithProgram(pdf, docx, &out), 0) << out;
  EXPECT_TRUE(vqtest::unzipTo(docx, dir / "package"));
  return WrittenText(vqtest::readFile(dir / "package" / "word" / "document.xml"));
}

TEST(VQDocxMarginNotesEndToEnd, ParagraphStaysWholeAndTheNoteStandsApart) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  vqtest::ScratchDir dir;
  const Written written = SetAndConvert("margin-note", dir);
  const fs::path docx = dir / "margin-note.docx";

  const std::vector<std::string> expected = {
      "Options are given to the class in its optional argument, each by its name and a value after an equals "
      "sign. The class reads them in the order given, and a later option overrides an earlier one of the same "
      "kind, so that the document's preamble has the last word. Options set after the class was loaded go "
      "through a command of their own, which takes the same names and values and may be given anywhere in the "
      "preamble or the document itself.",
      "A second paragraph follows the first one and holds no note at all, so that it keeps to the column alone."};
  EXPECT_EQ(written.paragraphs, expected);
  EXPECT_EQ(written.boxes, std::vector<std::string>{"v3.00"});

  // Laid out by a word processor, the note stands in the margin beside the
  // line it was set beside.
  if (!vqtest::haveSoffice() || !Installed("pdftotext"))
    GTEST_SKIP() << "the word-processor layout needs soffice and pdftotext";
  ASSERT_EQ(vqtest::libreOfficePageCounts({docx}, dir.path()), std::vector<int>{1});
  std::string text;
  vqtest::runCommand("pdftotext -layout -enc UTF-8 " + vqtest::quoted(dir / "out" / "margin-note.pdf") + " -", &text);
  std::istringstream lines(text);
  std::string beside;
  for (std::string line; std::getline(lines, line);)
    if (line.find("v3.00") != std::string::npos) beside = Words(line);
  EXPECT_EQ(beside, "document's preamble has the last word. Options set v3.00") << text;
}

}  // namespace

// A note set into the margin that reaches back over the end of a paragraph's
// first line is drawn over words of that line: it leaves the line, which
// reads whole, and stands in a box of its own, read where it starts among
// the line's words.
TEST(VQDocxMarginNotesEndToEnd, NoteDrawnOverTheFirstLineLeavesIt) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  vqtest::ScratchDir dir;
  const Written written = SetAndConvert("margin-note-over-text", dir);
  const std::vector<std::string> expected = {
      "If the first mark is empty we assume that it was never set at all. This is not strictly correct, as we lose "
      "the ability to have marks that are explicitly empty, but for the documents we know of it is sufficient, and "
      "the value is stored again by the output routine.",
      "A second paragraph follows the first one and holds no note at all."};
  EXPECT_EQ(written.paragraphs, expected);
  // The backslash and the name are set in two faces: two runs of the box.
  EXPECT_EQ(written.boxes, std::vector<std::string>{"\\ remove@discardable@items"});
  const std::string main = vqtest::readFile(dir / "package" / "word" / "document.xml");
  // The words either side of the box end and start their runs (a word and
  // its blank may share one).
  const auto either = [&](const char* a, const char* b) { return std::min(main.find(a), main.find(b)); };
  const size_t that = either("that</w:t>", "that </w:t>"), box = main.find("remove@discardable@items"),
               it = either(">it<", ">it ");
  ASSERT_NE(box, std::string::npos);
  EXPECT_LT(that, box);
  EXPECT_LT(box, it);
  // It stands after the blank that parts the two words: read as a word of
  // its own, not joined to the one before it.
  const size_t before = main.rfind("</w:t>", main.rfind("<w:pict>", box));
  ASSERT_NE(before, std::string::npos);
  EXPECT_EQ(main[before - 1], ' ') << main.substr(before - 80, 200);
}

// A note set at the start of a line of the right-hand column that reaches
// back over the end of a line of the left-hand column stands on the right
// line's base line, a little below the left one's, and would join the two
// columns' lines into one line across the page. It leaves the line it was
// set in: each column reads whole, and the note stands in a box of its own.
TEST(VQDocxMarginNotesEndToEnd, NoteOverTheColumnBesideLeavesBothColumnsWhole) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  vqtest::ScratchDir dir;
  const Written written = SetAndConvert("margin-note-next-column", dir);
  const std::vector<std::string> expected = {
      "The box containing the columns has a large height and thus will always result in using a skip of its own "
      "if the normal calculations are used. We therefore better cancel that process at once, before anything else "
      "is set. As mentioned earlier we want the reference point of the box we put on the page to be at the base "
      "line of the last line of the columns.",
      "The colour of the rule between the columns can be changed by the user of the package, who may want another "
      "one.",
      "By default the vertical rule between columns will be set in the normal colour of the text around it."};
  EXPECT_EQ(written.paragraphs, expected);
  EXPECT_EQ(written.boxes, std::vector<std::string>{"\\ columnseprulecolor"});
}

// The same note set in the typewriter face of a listing's line beside it,
// drawn over the end of that line's one long word: no column's line sets its
// words over another's, so it is a note, whatever its face. The listing's
// line, the text under it and the right-hand column read whole.
TEST(VQDocxMarginNotesEndToEnd, NoteOverTheEndOfAListingsWordLeavesTheColumnsWhole) {
  if (const std::string missing = MissingTools(); !missing.empty()) GTEST_SKIP() << missing;
  vqtest::ScratchDir dir;
  const Written written = SetAndConvert("margin-note-over-listing", dir);
  const std::vector<std::string> expected = {
      "\\moveright\\leftmargin",
      "The box containing the columns has a large height and thus will always result in using a skip of its own "
      "if the normal calculations are used.",
      "Before we tackle the bigger output routines we define just one more macro which will help us to find our "
      "way through the mysteries later."};
  EXPECT_EQ(written.paragraphs, expected);
  EXPECT_EQ(written.boxes, std::vector<std::string>{"\\ reinsert@footnotes"});
}
