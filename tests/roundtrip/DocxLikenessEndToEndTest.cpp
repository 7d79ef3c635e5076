// DOCX pages must look like the PDF's pages. Documents printed by the
// producers (prose, columns, tables, lists, Chinese and Japanese, Hebrew
// and Arabic) are converted to DOCX, LibreOffice lays the DOCX out again,
// and both PDFs are rendered in grey at 50 dots per inch: each page's
// structural similarity, scored against a white page's, must stay above a
// floor a little under what the converter scores today. A text-only check
// misses what users see first: lines set to the wrong measure, spacing
// lost, a table's rows drifting down the page. The paragraphs' full lines
// must also keep the PDF's measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>
#include <string_view>

#include <unicode/unistr.h>

#include <fmt/format.h>

#include "Producers.h"
#include "support/OutputText.h"
#include "support/PageLikeness.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;
using rtest::Quoted;

enum class Folder { Sources, Reading, Layouts, Tables };

fs::path PathOf(Folder folder, const char* name) {
  switch (folder) {
    case Folder::Sources:
      return fs::path(VQ_ROUNDTRIP_SOURCES) / name;
    case Folder::Reading:
      return fs::path(VQ_ROUNDTRIP_READING) / name;
    case Folder::Layouts:
      return fs::path(VQ_ROUNDTRIP_LAYOUTS) / name;
    case Folder::Tables:
      return fs::path(VQ_ROUNDTRIP_TABLES) / name;
  }
  return {};
}

struct Document {
  const char* name;
  Producer producer;
  Folder folder;
  const char* source;
  double floor;  // the least mean gain over the pages
  // Its justified lines are stretched at their blanks: the words keep their
  // letters' own spacing.
  bool justified = false;
  // Its lines are read back one for one: each starts and ends where the
  // PDF's does.
  bool lineEnds = false;
};

void PrintTo(const Document& document, std::ostream* os) { *os << document.name; }

// The PDF the producer makes of the document.
fs::path Printed(const Document& document, const vqtest::ScratchDir& dir) {
  const fs::path source = PathOf(document.folder, document.source);
  // LibreOffice prints this one source, not every source of its folder.
  if (document.producer == Producer::LibreOffice) {
    vqtest::libreOfficePageCounts({source}, dir / "printed");
    return dir / "printed" / "out" / (source.stem().string() + ".pdf");
  }
  return rtest::MakePDF(document.producer, source, dir);
}

// The measure of a page's paragraphs: the median width of the lines that
// pdftotext finds in blocks of several lines, each block's last line left
// out (it may stop anywhere); 0 when fewer than four such lines stand on
// the page.
double ParagraphMeasure(const fs::path& pdf, int page) {
  std::string layout;
  vqtest::runCommand(fmt::format("pdftotext -bbox-layout -f {0} -l {0} {1} - 2> /dev/null", page, Quoted(pdf)),
                     &layout);
  static const std::regex tag(R"re(<line xMin="([^"]+)" yMin="[^"]+" xMax="([^"]+)"|</block>)re");
  std::vector<double> full, block;
  for (auto it = std::sregex_iterator(layout.begin(), layout.end(), tag); it != std::sregex_iterator(); ++it) {
    if ((*it)[1].matched) {
      block.push_back(std::stod((*it)[2]) - std::stod((*it)[1]));
      continue;
    }
    if (block.size() > 1) full.insert(full.end(), block.begin(), block.end() - 1);
    block.clear();
  }
  if (full.size() < 4) return 0;
  std::nth_element(full.begin(), full.begin() + full.size() / 2, full.end());
  return full[full.size() / 2];
}

// Where each line of a page starts and ends, as pdftotext finds them.
std::vector<std::pair<double, double>> LineSpans(const fs::path& pdf, int page) {
  std::string layout;
  vqtest::runCommand(fmt::format("pdftotext -bbox-layout -f {0} -l {0} {1} - 2> /dev/null", page, Quoted(pdf)),
                     &layout);
  static const std::regex tag(R"re(<line xMin="([^"]+)" yMin="[^"]+" xMax="([^"]+)")re");
  std::vector<std::pair<double, double>> spans;
  for (auto it = std::sregex_iterator(layout.begin(), layout.end(), tag); it != std::sregex_iterator(); ++it)
    spans.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
  return spans;
}

// The words of two letters or more in the justified paragraphs of a DOCX
// main part that are written spread, by more than half a point a letter: a
// justified line's stretch belongs to its blanks, and a reader spreads a
// word's letters apart where it stands in the word's spacing.
std::vector<std::string> SpreadJustifiedWords(const std::string& documentXml) {
  // The parts between `open` and `close` in `xml`, searched plainly: a
  // page's paragraphs are too long for a lazy regex.
  const auto between = [](const std::string& xml, std::string_view open, std::string_view close) {
    std::vector<std::string> found;
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
      const size_t end = xml.find(close, at);
      if (end == std::string::npos) break;
      found.push_back(xml.substr(at + open.size(), end - at - open.size()));
      at = end + close.size();
    }
    return found;
  };
  static const std::regex spacing(R"x(<w:spacing w:val="(-?\d+)")x"), text(R"x(<w:t[^>]*>([^<]*)</w:t>)x");
  std::vector<std::string> spread;
  for (const std::string& paragraph : between(documentXml, "<w:p>", "</w:p>")) {
    if (paragraph.find(R"(<w:jc w:val="both"/>)") == std::string::npos) continue;
    for (const std::string& run : between(paragraph, "<w:r>", "</w:r>")) {
      std::smatch s, t;
      const std::string properties = run.substr(0, run.find("</w:rPr>"));
      if (!std::regex_search(properties, s, spacing) || !std::regex_search(run, t, text)) continue;
      std::string word = t[1];
      while (!word.empty() && word.back() == ' ') word.pop_back();
      while (!word.empty() && word.front() == ' ') word.erase(word.begin());
      if (icu::UnicodeString::fromUTF8(word).countChar32() >= 2 && std::stoi(s[1]) > 10) spread.push_back(word);
    }
  }
  return spread;
}

class DocxLikenessEndToEnd : public testing::TestWithParam<Document> {};

TEST_P(DocxLikenessEndToEnd, PagesLookLikeThePdf) {
  const Document& document = GetParam();
  for (const char* program : {rtest::ProgramOf(document.producer), "soffice", "pdftoppm", "pdftotext"})
    if (!rtest::Installed(program)) GTEST_SKIP() << program << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = Printed(document, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << "the producer made no PDF of " << document.source;
  const fs::path docx = dir / "converted.docx";
  ASSERT_EQ(rtest::RunConverter(pdf, "docx", docx), 0);
  if (document.justified) {
    const std::vector<std::string> spread = SpreadJustifiedWords(vqtest::ZipParts(docx).at("word/document.xml"));
    EXPECT_TRUE(spread.empty()) << spread.size() << " justified words spread, the first " << spread.front();
  }
  ASSERT_GT(vqtest::libreOfficePageCounts({docx}, dir / "laid-out").front(), 0) << "LibreOffice laid out no page";
  const fs::path laidOut = dir / "laid-out" / "out" / "converted.pdf";

  const std::vector<vqtest::GreyImage> want = vqtest::RenderGreyPages(pdf, dir / "pdf", 50);
  const std::vector<vqtest::GreyImage> got = vqtest::RenderGreyPages(laidOut, dir / "docx", 50);
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(got.size(), want.size()) << "pages";
  double sum = 0;
  int counted = 0;
  std::string pages;
  for (size_t k = 0; k < std::min(want.size(), got.size()); ++k) {
    const vqtest::PageLikeness likeness = vqtest::ComparePages(want[k], got[k]);
    const int page = static_cast<int>(k) + 1;
    const double measure = ParagraphMeasure(pdf, page), laidMeasure = ParagraphMeasure(laidOut, page);
    pages += fmt::format("  p{} gain {:.3f} (ssim {:.3f}, blank {:.3f}) measure {:.0f}/{:.0f}", page, likeness.gain,
                         likeness.similarity, likeness.blank, laidMeasure, measure);
    if (!std::isnan(likeness.gain)) {
      sum += likeness.gain;
      ++counted;
    }
    // A paragraph set to another measure wraps its lines elsewhere: its full
    // lines come out longer or shorter than the PDF's.
    if (measure > 0) {
      EXPECT_NEAR(laidMeasure / measure, 1.0, 0.1) << "page " << page << " paragraph measure";
    }
    // A ragged line whose words each sit where the page has them ends where
    // the page's line ends: words drawn off their places add up along the
    // line (a line a few points short of the paragraph's edge once lost
    // all of its shortfall by its end). The reader may widen a line far
    // short of the edge by a little, so that it takes no word of the next.
    if (document.lineEnds) {
      const auto want = LineSpans(pdf, page), got = LineSpans(laidOut, page);
      ASSERT_EQ(got.size(), want.size()) << "page " << page << " lines";
      for (size_t l = 0; l < want.size(); ++l) {
        EXPECT_NEAR(got[l].first, want[l].first, 1.0) << "page " << page << " line " << l + 1 << " start";
        EXPECT_NEAR(got[l].second, want[l].second, 4.0) << "page " << page << " line " << l + 1 << " end";
      }
    }
  }
  ASSERT_GT(counted, 0);
  const double gain = sum / counted;
  std::printf("  %-28s gain %.3f floor %.2f%s\n", document.name, gain, document.floor, pages.c_str());
  EXPECT_GE(gain, document.floor) << pages;
}

// Each floor sits about 0.1 under the gain measured when it was set (the
// comment after it), through LibreOffice 7.4.
INSTANTIATE_TEST_SUITE_P(
    Documents, DocxLikenessEndToEnd,
    testing::Values(
        // Prose: headings, justified and ragged paragraphs.
        Document{"writer_prose", Producer::LibreOffice, Folder::Sources, "writer-prose.fodt", 0.80, false,
                 true},  // 0.907
        Document{"pango_prose", Producer::PangoView, Folder::Sources, "producers-latin.txt", 0.68, false,
                 true},  // 0.781
        // Columns.
        Document{"writer_columns", Producer::LibreOffice, Folder::Sources, "writer-columns.fodt", 0.85, false,
                 true},                                                                                 // 0.949
        Document{"latex_twocolumn", Producer::PdfLatex, Folder::Reading, "latex-twocolumn.tex", 0.72},  // 0.826
        Document{"groff_columns", Producer::Groff, Folder::Reading, "groff-columns.ms", 0.78},          // 0.878
        Document{"weasyprint_newsletter", Producer::WeasyPrint, Folder::Reading, "weasyprint-newsletter.html",
                 0.80},  // 0.907
        // A story in two columns beside a sidebar: the sidebar goes into a
        // text box and the page is laid out again; its justified lines
        // must not spread their letters.
        Document{"chromium_newsletter_sidebar", Producer::Chromium, Folder::Layouts, "newsletter-sidebar.html", 0.77,
                 true},  // 0.871
        Document{"weasyprint_newsletter_sidebar", Producer::WeasyPrint, Folder::Layouts, "newsletter-sidebar.html",
                 0.79, true},  // 0.887
        // Tables.
        Document{"writer_table", Producer::LibreOffice, Folder::Sources, "writer-table.fodt", 0.83},   // 0.933
        Document{"reportlab_ruled_rows", Producer::ReportLab, Folder::Tables, "ruled-rows.py", 0.56},  // 0.661
        Document{"wkhtmltopdf_glossary", Producer::Wkhtmltopdf, Folder::Tables, "unruled-glossary.html",
                 0.83},  // 0.935
        // Lists.
        Document{"writer_lists", Producer::LibreOffice, Folder::Sources, "writer-lists.fodt", 0.87},  // 0.974
        // Chinese, Japanese and Korean; Hebrew and Arabic.
        Document{"chromium_cjk_newsletter", Producer::Chromium, Folder::Layouts, "newsletter-cjk.html", 0.67},  // 0.770
        Document{"chromium_rtl_newsletter", Producer::Chromium, Folder::Layouts, "newsletter-rtl.html",
                 0.40}),  // 0.498
    [](const testing::TestParamInfo<Document>& info) { return std::string(info.param.name); });

// The measure itself: a page is its own likeness, a white page gains
// nothing, and the same page moved down by a line gains far less.
TEST(PageLikeness, ScoresPagesAgainstAWhitePage) {
  vqtest::GreyImage page{400, 520, std::vector<double>(400 * 520, 255.0)};
  // Lines of "words": dark bars of varying length, 12 pixels apart.
  for (int line = 0; line < 30; ++line)
    for (int x = 40; x < 360 - (line % 4) * 30; ++x)
      if ((x / 23 + line) % 5 != 0)
        for (int y = 40 + line * 12; y < 46 + line * 12; ++y) page.pixels[static_cast<size_t>(y) * 400 + x] = 20;
  const vqtest::GreyImage white{400, 520, std::vector<double>(400 * 520, 255.0)};
  vqtest::GreyImage moved = white;
  for (int y = 0; y + 6 < 520; ++y)
    for (int x = 0; x < 400; ++x) moved.pixels[static_cast<size_t>(y + 6) * 400 + x] = page.at(x, y);

  const vqtest::PageLikeness self = vqtest::ComparePages(page, page);
  EXPECT_NEAR(self.similarity, 1.0, 1e-9);
  EXPECT_NEAR(self.gain, 1.0, 1e-9);
  EXPECT_LT(self.blank, 0.9);
  EXPECT_NEAR(vqtest::ComparePages(page, white).gain, 0.0, 1e-9);
  const double shifted = vqtest::ComparePages(page, moved).gain;
  EXPECT_LT(shifted, 0.5);
  // The output is brought to the source page's size: twice as large is
  // nearly the same page.
  EXPECT_GT(vqtest::ComparePages(page, vqtest::Resized(page, 800, 1040)).gain, 0.95);
  EXPECT_TRUE(std::isnan(vqtest::ComparePages(white, page).gain));
}

}  // namespace
