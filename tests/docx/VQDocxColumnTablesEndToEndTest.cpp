// A ruled table that opens the second of two columns, as pdfLaTeX's multicol
// and Chromium's CSS columns set it (sources/column-head-table.*), stands in
// that column's flow in DOCX: after the column break, before the column's
// text, read after the first column's text. Written before the break it
// stood at the foot of the first column; written in a box it read before
// the first column.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "docx/DocxConversionSupport.h"
#include "office/docx/DocxTestSupport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const std::string& program) { return vqtest::runCommand("command -v " + program + " > /dev/null") == 0; }

fs::path Source(const std::string& name) { return fs::path(VQ_DOCX_SOURCES) / name; }

fs::path LaTeXPDF(const vqtest::ScratchDir& dir) {
  vqtest::runCommand("cd " + vqtest::quoted(dir.path()) +
                     " && " VQTEST_HANG_LIMIT "pdflatex -interaction=nonstopmode -halt-on-error " +
                     vqtest::quoted(Source("column-head-table.tex")) + " > /dev/null 2>&1");
  return dir / "column-head-table.pdf";
}

fs::path ChromiumPDF(const vqtest::ScratchDir& dir) {
  return vqtest::ChromiumPDF(Source("column-head-table.html"), dir / "column-head-table.pdf", dir.path());
}

// One element of the body: a paragraph (its text, without that of boxes
// anchored in it, and whether it breaks the column) or a table.
struct Item {
  bool table = false;
  bool columnBreak = false;
  std::string text;
};

void CollectText(const pugi::xml_node& node, std::string& text) {
  for (const auto& child : node.children()) {
    const std::string name = child.name();
    if (name == "w:txbxContent") continue;
    if (name == "w:t") text += child.text().get();
    else CollectText(child, text);
  }
}

std::vector<Item> BodyItems(const pugi::xml_document& doc) {
  std::vector<Item> items;
  for (const auto& node : doc.child("w:document").child("w:body").children()) {
    const std::string name = node.name();
    if (name == "w:tbl") {
      items.push_back({true, false, {}});
    } else if (name == "w:p") {
      Item item;
      CollectText(node, item.text);
      for (const auto& br : node.select_nodes(".//w:br[@w:type='column']"))
        if (br.node().parent().parent() == node) item.columnBreak = true;
      items.push_back(item);
    }
  }
  return items;
}

// Where pdftotext finds the first word `word` of the first page: its left
// edge and top, in points; NaN when it is not there.
struct Spot {
  double x = NAN, y = NAN;
};

Spot Find(const fs::path& pdf, const std::string& word) {
  std::string out;
  vqtest::runCommand("pdftotext -f 1 -l 1 -bbox " + vqtest::quoted(pdf) + " -", &out);
  const std::regex pattern("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>" + word + "<");
  std::smatch m;
  if (!std::regex_search(out, m, pattern)) return {};
  return {std::stod(m[1]), std::stod(m[2])};
}

TEST(VQDocxColumnTablesEndToEnd, TableOpeningTheSecondColumnFollowsItsBreak) {
  const fs::path program = vqtest::binaryDir() / "cli" / "vqpapyrant";
  if (!fs::exists(program)) GTEST_SKIP() << "the command-line program is not built";
  struct Case {
    const char* producer;
    fs::path (*make)(const vqtest::ScratchDir&);
  };
  int looked = 0;
  for (const Case& c : {Case{"pdflatex", LaTeXPDF}, Case{"chromium", ChromiumPDF}}) {
    SCOPED_TRACE(c.producer);
    if (!Installed(c.producer)) {
      std::printf("  %s is not installed: its page is not looked at\n", c.producer);
      continue;
    }
    ++looked;
    vqtest::ScratchDir dir;
    const fs::path pdf = c.make(dir);
    ASSERT_EQ(vqtest::pdfPageCount(pdf), 1) << "the page was not made";
    const fs::path docx = dir / "column-head-table.docx";
    std::string log;
    ASSERT_EQ(vqtest::ConvertWithProgram(pdf, docx, &log), 0) << log;
    std::string mainPart;
    vqtest::runCommand("unzip -p " + vqtest::quoted(docx) + " word/document.xml", &mainPart);
    EXPECT_EQ(vqtest::SchemaProblems(mainPart, dir.path()), "");
    pugi::xml_document doc;
    // Word gaps may be runs of their own, text of a blank alone.
    ASSERT_TRUE(doc.load_string(mainPart.c_str(), pugi::parse_default | pugi::parse_ws_pcdata));
    EXPECT_EQ(doc.select_nodes("//w:tbl").size(), 1u);
    EXPECT_TRUE(doc.select_nodes("//w:txbxContent//w:tbl").empty()) << "the table stands in the flow";

    // The first column's text, the column break, the table with nothing
    // shown between it and the break, then the second column's text.
    const std::vector<Item> items = BodyItems(doc);
    size_t table = items.size(), lastBreak = items.size(), left = items.size(), right = items.size();
    for (size_t k = 0; k < items.size(); ++k) {
      if (items[k].table) table = k;
      if (items[k].columnBreak && table == items.size()) lastBreak = k;
      if (items[k].text.find("The left column") != std::string::npos) left = k;
      if (items[k].text.find("The right column") != std::string::npos) right = k;
    }
    ASSERT_LT(table, items.size());
    ASSERT_LT(lastBreak, table) << "the column break comes before the table";
    for (size_t k = lastBreak + 1; k < table; ++k)
      EXPECT_EQ(items[k].text.find_first_not_of(' '), std::string::npos) << "text between the break and the table";
    EXPECT_LT(left, lastBreak);
    EXPECT_GT(right, table);
    EXPECT_LT(right, items.size());

    // Laid out by a word processor, the table's first cell stands in the
    // second column, where the page has it.
    if (!vqtest::haveSoffice() || !Installed("pdftotext")) continue;
    ASSERT_EQ(vqtest::libreOfficePageCounts({docx}, dir.path()), std::vector<int>{1});
    const Spot page = Find(pdf, "Item");
    const Spot laid = Find(dir / "out" / "column-head-table.pdf", "Item");
    EXPECT_NEAR(laid.x, page.x, 6);
    EXPECT_NEAR(laid.y, page.y, 4);
  }
  if (looked == 0) GTEST_SKIP() << "neither pdflatex nor chromium is installed";
}

}  // namespace
