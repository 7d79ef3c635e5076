// Prose that pdfLaTeX sets in the faces TeX brings along (Utopia and
// Bitstream Charter, installed here as Type 1 programs alone; Latin Modern at
// 12 points, whose optical sizes are installed as OpenType faces), converted
// to DOCX and laid out again by LibreOffice. Word processors show no Type 1
// face: a run named in one is shown in some other face, wider or narrower
// than the text was fitted to, and each page's lines wrap anew and run onto
// another page (twelve pages of Utopia came back as twenty-four). The DOCX
// must name only faces fontconfig lists as TrueType or OpenType (or none at
// all, which a reader shows in the face the name is an alias of), the cut of
// Latin Modern the PDF uses, and lay out on as many pages as the PDF has.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "Producers.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Case {
  const char* name;
  const char* package;     // the LaTeX package that sets the face
  const char* options;     // the document class's options
  const char* written;     // a face the DOCX must name, or nullptr
  const char* notWritten;  // a face it must not name, or nullptr
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"utopia", "utopia", "10pt", nullptr, "Utopia"},
    {"charter", "charter", "10pt", nullptr, "Bitstream Charter"},
    // Latin Modern's family gathers its optical sizes: asked for by it, a
    // reader shows the 10 pt cut, wider than the 12 pt one at 12 points.
    {"lmodern12", "lmodern", "12pt", "LM Roman 12", "Latin Modern Roman"},
};

// Three pages of justified prose with headings, its words drawn from a short
// list in an order fixed by a seed: every line full, so that a face set
// wider than the PDF's runs each page over onto the next.
std::string Source(const Case& c) {
  static const char* const words[] = {"harbour",  "survey",   "measured",  "eastern",   "pier",
                                      "tide",     "mudflats", "pewter",    "committee", "budget",
                                      "approved", "crane",    "warehouse", "quay",      "repairs"};
  std::mt19937 random(4);
  std::string tex = fmt::format(
      "\\documentclass[{}]{{article}}\n\\usepackage[T1]{{fontenc}}\n\\usepackage{{{}}}\n"
      "\\usepackage[margin=2cm]{{geometry}}\n\\begin{{document}}\n",
      c.options, c.package);
  for (int section = 1; section <= 3; ++section) {
    tex += fmt::format("\\section{{Chapter {}}}\n", section);
    for (int paragraph = 0; paragraph < 4; ++paragraph) {
      for (int sentence = 0; sentence < 12; ++sentence) {
        const int count = 8 + static_cast<int>(random() % 13);
        for (int w = 0; w < count; ++w) tex += std::string(w ? " " : "") + words[random() % std::size(words)];
        tex += ". ";
      }
      tex += "\n\n";
    }
  }
  return tex + "\\end{document}\n";
}

// The fonts fontconfig lists under a family name, each by its format.
std::set<std::string> FormatsOf(const std::string& family) {
  std::string out;
  vqtest::runCommand("fc-list " + rtest::Quoted(family) + " fontformat 2> /dev/null", &out);
  std::set<std::string> formats;
  for (size_t at = 0; (at = out.find("fontformat=", at)) != std::string::npos;) {
    at += 11;
    formats.insert(out.substr(at, out.find('\n', at) - at));
  }
  return formats;
}

class TeXFacesEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(TeXFacesEndToEnd, NamesFacesAReaderShowsAndKeepsThePages) {
  const Case& c = GetParam();
  if (!rtest::Installed("pdflatex")) GTEST_SKIP() << "pdflatex is not installed";
  std::string found;
  vqtest::runCommand(fmt::format("kpsewhich {}.sty 2> /dev/null", c.package), &found);
  if (found.empty()) GTEST_SKIP() << c.package << ".sty is not installed";
  vqtest::ScratchDir dir;
  const fs::path tex = dir / (std::string(c.name) + ".tex");
  { std::ofstream(tex) << Source(c); }
  const fs::path pdf = rtest::PdfLatexPDF(tex, dir);
  ASSERT_TRUE(fs::exists(pdf)) << "pdfLaTeX made no PDF";
  const fs::path docx = dir / (std::string(c.name) + ".docx");
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(vqtest::ZipParts(docx).at("word/document.xml").c_str()));
  std::set<std::string> named;
  for (const auto& fonts : doc.select_nodes("//w:r/w:rPr/w:rFonts"))
    named.insert(fonts.node().attribute("w:ascii").as_string());
  for (const auto& face : named) {
    const std::set<std::string> formats = FormatsOf(face);
    const bool shown = formats.empty() || formats.count("TrueType") || formats.count("CFF");
    EXPECT_TRUE(shown) << "\"" << face << "\" is installed only as " << *formats.begin();
  }
  if (c.written) {
    EXPECT_TRUE(named.count(c.written)) << "no run is named " << c.written;
  }
  if (c.notWritten) {
    EXPECT_FALSE(named.count(c.notWritten)) << "runs are named " << c.notWritten;
  }

  if (!rtest::Installed("soffice")) GTEST_SKIP() << "soffice is not installed: the pages were not laid out";
  const std::vector<int> pages = vqtest::libreOfficePageCounts({docx}, dir / "lo");
  EXPECT_EQ(pages.at(0), vqtest::pdfPageCount(pdf));
}

INSTANTIATE_TEST_SUITE_P(Faces, TeXFacesEndToEnd, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
