// Layouts where reading order and word breaks go wrong, printed by the
// producers that make them and converted to every text format: newsletters
// in columns with headings across them, pull quotes and captioned pictures
// (Chromium, WeasyPrint and wkhtmltopdf from one web page, Writer sections of
// three and two columns), an Impress slide of text boxes side by side in
// seven scripts, a pdfLaTeX two-column article with its title and
// abstract across the page, footnotes and a figure spanning the columns, a
// groff ms report in two columns with footnotes, and pages whose fonts make
// no word space of code 32: pdfLaTeX's T1 and T2A fonts (code 32 a visible
// space; Latin Modern's on a page justified tight), a ReportLab page set word by word in two justified columns (its
// font subset holds no blank), and pages built here whose word spaces are
// positioning alone, in a font whose code 32 is a letter (a Type 3 font with
// Greek and Cyrillic, a standard font with a changed encoding). Latin, Greek, Cyrillic, Chinese
// and Japanese stand in those layouts. More columns: a right-to-left
// newsletter of Hebrew and Arabic articles from Chromium and from Writer
// sections (columns run from the right), a Chinese, Japanese and Korean one
// from Chromium and WeasyPrint, a pdfLaTeX two-column article in Russian and
// English with a float in a column, multicol's unbalanced columns on a small
// page, and ReportLab frames side by side under a frame across the page, three
// of them of unequal widths on another. A groff ms report switching between
// one column and two in mid-page, and pango-view's wrapped Greek and Cyrillic
// lines. A newsletter whose story runs in two columns beside a boxed sidebar,
// a quote spanning the story's columns in mid-story (Chromium, WeasyPrint),
// Writer sections of unequal columns with a framed box beside a paragraph,
// and a journal-like pdfLaTeX paper with displayed equations, a footnote
// under each column and a table across both. A one-column page with a
// bordered box floating beside a paragraph (Chromium, WeasyPrint).
//
// Every word of the source must come back once, not glued to a neighbour
// and not split, in reading order: in text, HTML, RTF and DOCX as one
// stream; in slides, spreadsheet cells and CSV fields each run of text in the
// source's order (the runs stand where the page has them).
#include <gtest/gtest.h>

#include <unicode/unistr.h>

#include <cstdio>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "Producers.h"
#include "WordCheck.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using rtest::Producer;

fs::path LayoutsDir() { return fs::path(VQ_ROUNDTRIP_LAYOUTS); }

// ---- pages built here, whose fonts make no word space of code 32 ----

// How a built page's font draws its letters.
enum class BuiltFont {
  // A Type 3 font of box glyphs with a ToUnicode map, its codes given to the
  // page's letters from 32 up: code 32 is the most common letter, a wide one.
  Type3Letters,
  // Helvetica with an encoding whose code 32 draws "e" (and code 101 the
  // blank, never used): no map to text but the glyph names.
  HelveticaSwapped,
};

// Every glyph is this wide (thousandths of an em), but code 32's, which is
// wider than a word space would be, and Helvetica's blank (never shown).
constexpr int kLetterWidth = 556, kCode32Width = 833, kBlankWidth = 278;
// A word space, as TJ positioning, and a kern inside a word.
constexpr int kWordSpace = 250, kKern = 60;

struct BuiltLine {
  double x, y, size;
  std::string text;  // UTF-8
};

std::u32string CodePoints(const std::string& utf8) {
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
  std::u32string out;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) out += static_cast<char32_t>(u.char32At(i));
  return out;
}

// The codes of a built page's font: each character its code, code 32 for
// the most common letter.
struct BuiltCodes {
  std::map<char32_t, int> code;
  std::vector<char32_t> byCode;  // from code 32
  int widthOf(int code) const { return code == 32 ? kCode32Width : kLetterWidth; }
};

BuiltCodes CodesOf(const std::vector<BuiltLine>& lines, BuiltFont font) {
  BuiltCodes codes;
  if (font == BuiltFont::HelveticaSwapped) {
    for (int c = 33; c < 127; ++c) codes.code[static_cast<char32_t>(c)] = c;
    codes.code[U'e'] = 32;
    codes.code.erase(U' ');
    return codes;
  }
  std::map<char32_t, int> count;
  for (const auto& l : lines)
    for (char32_t c : CodePoints(l.text))
      if (c != U' ') ++count[c];
  char32_t common = 0;
  for (const auto& [c, n] : count)
    if (!common || n > count[common]) common = c;
  codes.byCode.push_back(common);
  for (const auto& [c, n] : count)
    if (c != common) codes.byCode.push_back(c);
  for (size_t k = 0; k < codes.byCode.size(); ++k) codes.code[codes.byCode[k]] = static_cast<int>(32 + k);
  return codes;
}

// A line as one TJ: its words apart by positioning alone, every third pair
// of letters kerned a little closer.
std::string ShowLine(const BuiltLine& line, const BuiltCodes& codes) {
  std::string ops = fmt::format("BT /F1 {} Tf {:.2f} {:.2f} Td [(", line.size, line.x, line.y);
  size_t inWord = 0;
  for (char32_t c : CodePoints(line.text)) {
    if (c == U' ') {
      ops += fmt::format(") -{} (", kWordSpace);
      inWord = 0;
      continue;
    }
    if (inWord > 0 && inWord % 3 == 0) ops += fmt::format(") {} (", kKern);
    ops += fmt::format("\\{:03o}", codes.code.at(c));
    ++inWord;
  }
  return ops + ")] TJ ET\n";
}

std::string ToUnicode(const BuiltCodes& codes) {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Built def "
      "1 begincodespacerange <00> <FF> endcodespacerange\n";
  cmap += fmt::format("{} beginbfchar\n", codes.byCode.size());
  for (size_t k = 0; k < codes.byCode.size(); ++k)
    cmap += fmt::format("<{:02X}> <{:04X}>\n", 32 + k, static_cast<unsigned>(codes.byCode[k]));
  return cmap + "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end";
}

std::string BuiltPDF(const std::vector<BuiltLine>& lines, BuiltFont font) {
  const BuiltCodes codes = CodesOf(lines, font);
  std::string content;
  for (const auto& l : lines) content += ShowLine(l, codes);
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 5 0 R >> >> "
      "/Contents 4 0 R >>",
      vqtest::PDFStream(content),
  };
  if (font == BuiltFont::HelveticaSwapped) {
    std::string widths;
    for (int c = 32; c < 127; ++c) widths += fmt::format("{} ", c == 101 ? kBlankWidth : codes.widthOf(c));
    objects.push_back(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [" + widths +
        "] /Encoding << /Type /Encoding /BaseEncoding /WinAnsiEncoding /Differences [32 /e 101 /space] >> >>");
    return vqtest::BuildPDF(objects);
  }
  // Type 3: a box per glyph, its procedure an object of its own after the
  // font and its map.
  const size_t first = objects.size() + 3;
  std::string procs, names, widths;
  for (size_t k = 0; k < codes.byCode.size(); ++k) {
    procs += fmt::format("/g{} {} 0 R ", 32 + k, first + k);
    names += fmt::format("/g{} ", 32 + k);
    widths += fmt::format("{} ", codes.widthOf(static_cast<int>(32 + k)));
  }
  objects.push_back(
      fmt::format("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                  "/CharProcs << {}>> /Encoding << /Type /Encoding /Differences [32 {}] >> /FirstChar 32 /LastChar {} "
                  "/Widths [{}] /ToUnicode 6 0 R /Resources << >> >>",
                  procs, names, 31 + codes.byCode.size(), widths));
  objects.push_back(vqtest::PDFStream(ToUnicode(codes)));
  for (size_t k = 0; k < codes.byCode.size(); ++k) {
    const int w = codes.widthOf(static_cast<int>(32 + k));
    objects.push_back(vqtest::PDFStream(fmt::format("{} 0 0 0 {} 700 d1 {} 0 {} 700 re f", w, w, w / 10, w * 8 / 10)));
  }
  return vqtest::BuildPDF(objects);
}

// A heading across the page over two columns of lines, read left column
// first.
std::vector<BuiltLine> TwoColumnPage(const std::string& heading, const std::vector<std::string>& left,
                                     const std::vector<std::string>& right) {
  std::vector<BuiltLine> lines = {{72, 720, 16, heading}};
  double y = 690;
  for (const auto& l : left) lines.push_back({72, y, 10, l}), y -= 13;
  y = 690;
  for (const auto& l : right) lines.push_back({320, y, 10, l}), y -= 13;
  return lines;
}

std::vector<BuiltLine> EuropeanPage() {
  return TwoColumnPage("Letters from three countries",
                       {"The letters were sent from three", "countries over forty years and",
                        "tell of harvests, weddings and", "journeys between the villages.", "Τα γράμματα στάλθηκαν από",
                        "τρεις χώρες μέσα σε σαράντα", "χρόνια και μιλούν για γάμους."},
                       {"Письма были отправлены из", "трёх стран за сорок лет и", "рассказывают о свадьбах и",
                        "урожаях в деревнях долины.", "The last letter arrived in the", "spring after the war, with a",
                        "photograph of the new school."});
}

std::vector<BuiltLine> EnglishPage() {
  return TwoColumnPage("Seven green trees",
                       {"The seven green trees beside", "the ever flowing stream were", "planted eleven years ago",
                        "when the new bridge opened", "between the two meadows."},
                       {"Every evening the geese settle", "there between the trees and", "the reeds, where the keeper",
                        "leaves them seed before he", "sees to the sheep."});
}

// A built page's text, a line at a time.
std::string Text(const std::vector<BuiltLine>& lines) {
  std::string out;
  for (const auto& l : lines) out += l.text + "\n";
  return out;
}

// ---- the cases ----

struct Case {
  const char* name;
  Producer producer;   // the page's maker; none for a page built here
  const char* source;  // in layouts/; none for a page built here
  std::vector<BuiltLine> (*built)() = nullptr;
  BuiltFont font = BuiltFont::Type3Letters;
  // The formats that still get this page wrong ("*" for all), each with
  // the kinds of fault it shows and why: shown in the table, not failed.
  std::map<std::string, rtest::KnownFault> knownFaults = {};
  // Small coloured squares added in the top margin of a copy of an HTML
  // source: a page drawn with many shapes besides its text.
  int marks = 0;
  // A TeX package the source loads, which the TeX installation may lack.
  const char* texPackage = nullptr;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Lines beside a picture at the top of a column fill too little of it for
// the column to count as running text while the band starts with one of
// them (WeasyPrint sets the paragraph's first line there): the text formats
// read that line with the first column's first line, and the heading
// spanning the columns as a line of the first column, which is read whole,
// the part under the heading too, before the second.
const rtest::KnownFault kBesidePicture = {
    rtest::kOutOfOrder,
    "the first line beside the picture at the top of the second column is read with the first column's first line, "
    "and the heading spanning the columns as a line of the first column"};
const std::map<std::string, rtest::KnownFault> kBesidePictureFaults = {
    {"txt", kBesidePicture}, {"html", kBesidePicture}, {"rtf", kBesidePicture}};
// A boxed table at the top of the second column, its rows level with the
// first column's lines, is no part of a band of two columns: the text
// formats read the first column's first lines, the table, then the first
// column's lines beside it line by line with the second column's.
const rtest::KnownFault kTableAtColumnTop = {
    rtest::kOutOfOrder,
    "the table at the top of the second column is read in the middle of the first column, whose last lines are "
    "then read beside the second column's"};

// Chromium sets the first line of a paragraph that a bordered box floats
// beside a little higher than the box's first line: the text formats read
// that line, then the box, then the paragraph's other lines.
const rtest::KnownFault kFirstLineOverBox = {
    rtest::kOutOfOrder, "the paragraph's first line beside the floating box is read before the box"};

std::vector<Case> Cases() {
  return {
      {"chromium_newsletter", Producer::Chromium, "newsletter-columns.html"},
      {"weasyprint_newsletter", Producer::WeasyPrint, "newsletter-columns.html"},
      // wkhtmltopdf's engine sets no CSS columns: one column, small type.
      {"wkhtmltopdf_newsletter", Producer::Wkhtmltopdf, "newsletter-columns.html"},
      {"writer_sections", Producer::LibreOffice, "writer-sections.fodt"},
      // Text boxes side by side in seven scripts on an Impress slide, the
      // Chinese and Japanese lines wrapped, Hebrew and Arabic right to left.
      {"impress_script_boxes", Producer::LibreOffice, "impress-script-boxes.fodp"},
      {"pdflatex_twocolumn_floats", Producer::PdfLatex, "latex-twocolumn-floats.tex"},
      {"groff_twocolumn_notes", Producer::Groff, "groff-twocolumn-notes.ms"},
      {"pdflatex_code32_visible_space", Producer::PdfLatex, "latex-code32.tex"},
      // A diagram of the picture environment between two paragraphs: its
      // line, circle and arrowhead glyphs read as no words.
      {"pdflatex_picture", Producer::PdfLatex, "latex-picture.tex"},
      // Columns of a right-to-left page run from the right.
      {"chromium_newsletter_rtl", Producer::Chromium, "newsletter-rtl.html"},
      {"chromium_newsletter_cjk", Producer::Chromium, "newsletter-cjk.html"},
      {"weasyprint_newsletter_cjk", Producer::WeasyPrint, "newsletter-cjk.html"},
      // Writer stretches justified Arabic lines with kashidas, each a glyph
      // its font maps to no text; the Arabic section, in three columns, holds
      // text in its right-hand one alone, under the Hebrew section's.
      {"writer_rtl_sections", Producer::LibreOffice, "writer-rtl-sections.fodt"},
      {"pdflatex_twocolumn_russian", Producer::PdfLatex, "latex-twocolumn-russian.tex"},
      {"pdflatex_multicol_unbalanced", Producer::PdfLatex, "latex-multicol-unbalanced.tex"},
      {"reportlab_frames", Producer::ReportLab, "reportlab-frames.py"},
      {"reportlab_positioned_words", Producer::ReportLab, "reportlab-positioned-words.py"},
      // A story in two columns beside a boxed sidebar, a quote spanning
      // both columns in mid-story, pictures with captions in the columns,
      // then a heading across the page and three new columns.
      {"chromium_newsletter_sidebar", Producer::Chromium, "newsletter-sidebar.html", nullptr, BuiltFont::Type3Letters},
      {"weasyprint_newsletter_sidebar", Producer::WeasyPrint, "newsletter-sidebar.html"},
      // The same page with forty small coloured marks in its top margin:
      // drawn shapes so many that a DOCX may turn them into pictures, which
      // keeps the glyphs joined into words counted until then; the page laid
      // out again without its sidebar must not read them twice.
      {"weasyprint_newsletter_sidebar_marks",
       Producer::WeasyPrint,
       "newsletter-sidebar.html",
       nullptr,
       BuiltFont::Type3Letters,
       {},
       40},
      // Sections of unequal columns, a framed box floating at the start of a
      // paragraph with the paragraph's lines beside it: the box is read
      // first.
      {"writer_frame_unequal_columns", Producer::LibreOffice, "writer-frame-columns.fodt"},
      // A journal-like paper: numbered sections, displayed equations, a
      // footnote at the foot of each column, a table across both columns.
      {"pdflatex_twocolumn_equations", Producer::PdfLatex, "latex-twocolumn-equations.tex"},
      // One column, two started in mid-page, one again, two again, a
      // footnote at the foot of each column.
      {"groff_column_switch", Producer::Groff, "groff-column-switch.ms"},
      {"reportlab_three_unequal_frames", Producer::ReportLab, "reportlab-three-frames.py"},
      {"pango_wrapped_greek_cyrillic", Producer::PangoView, "pango-wrapped-greek-cyrillic.txt"},
      // A story in two columns that a heading spanning both breaks in
      // mid-page, a picture floating at the start of a paragraph in a column
      // (Chromium sets it at the top of the second column, the paragraph's
      // last lines beside it).
      {"chromium_span_heading_float", Producer::Chromium, "newsletter-span-float.html"},
      {"weasyprint_span_heading_float", Producer::WeasyPrint, "newsletter-span-float.html", nullptr,
       BuiltFont::Type3Letters, kBesidePictureFaults},
      // Greek and Russian in three narrow justified columns under headings
      // across them.
      {"weasyprint_three_columns_greek_cyrillic", Producer::WeasyPrint, "newsletter-three-columns-greek-cyrillic.html"},
      {"chromium_three_columns_greek_cyrillic", Producer::Chromium, "newsletter-three-columns-greek-cyrillic.html"},
      // A boxed table that does not fit under the first column's
      // paragraphs, set at the top of the second column.
      {"groff_twocolumn_table",
       Producer::Groff,
       "groff-twocolumn-table.ms",
       nullptr,
       BuiltFont::Type3Letters,
       {{"txt", kTableAtColumnTop}, {"html", kTableAtColumnTop}, {"rtf", kTableAtColumnTop}}},
      // A figure at the top of the second column, and one spanning both
      // columns at the top of the next page, the columns going on under it
      // with a footnote.
      {"pdflatex_twocolumn_float_tops", Producer::PdfLatex, "latex-twocolumn-float-tops.tex"},
      // One column, a bordered box floating at the start of a paragraph,
      // the paragraph's lines beside it, then under it across the page: the
      // box's lines fall in one column group with the lines beside them.
      {"chromium_float_box_paragraph",
       Producer::Chromium,
       "float-box-paragraph.html",
       nullptr,
       BuiltFont::Type3Letters,
       {{"txt", kFirstLineOverBox}, {"html", kFirstLineOverBox}, {"rtf", kFirstLineOverBox}}},
      {"weasyprint_float_box_paragraph", Producer::WeasyPrint, "float-box-paragraph.html"},
      {"type3_code32_letter", {}, nullptr, EuropeanPage, BuiltFont::Type3Letters},
      {"type3_code32_letter_english", {}, nullptr, EnglishPage, BuiltFont::Type3Letters},
      {"helvetica_code32_e", {}, nullptr, EnglishPage, BuiltFont::HelveticaSwapped},
      // A manual's page justified tight in Latin Modern's T1 faces, whose
      // code 32 is a visible blank half an em wide: no line's words glued.
      {.name = "pdflatex_lmodern_tight_justified",
       .producer = Producer::PdfLatex,
       .source = "latex-lmodern-justified.tex",
       .texPackage = "lmodern.sty"},
  };
}

// The source's words in reading order: an HTML page's, a Writer
// document's or an Impress slide's own, else those of the text file of the source's name.
std::vector<std::string> SourceWords(const Case& c) {
  if (c.built) return rtest::IdeographWords(Text(c.built()));
  const fs::path source = LayoutsDir() / c.source;
  if (source.extension() == ".html" || source.extension() == ".fodt" || source.extension() == ".fodp") {
    std::string text;
    for (const auto& stream : rtest::SourceStreams(source))
      for (const auto& w : stream) text += w + " ";
    return rtest::IdeographWords(text);
  }
  fs::path words = source;
  return rtest::IdeographWords(vqtest::readFile(words.replace_extension(".txt")));
}

fs::path MakePDF(const Case& c, const vqtest::ScratchDir& dir) {
  if (!c.built && c.marks > 0) {
    std::string html = vqtest::readFile(LayoutsDir() / c.source);
    static const char* const colours[] = {"#c0392b", "#2980b9", "#27ae60", "#f39c12", "#8e44ad"};
    std::string marks;
    for (int k = 0; k < c.marks; ++k)
      marks += fmt::format(
          R"(<div style="position: absolute; left: {}px; top: {}px; width: 8px; height: 8px; background: {}"></div>)",
          k % 20 * 24, -44 + k / 20 * 16, colours[k % 5]);
    html.insert(html.rfind("</body>"), marks);
    const fs::path marked = dir / "marked.html";
    std::ofstream(marked, std::ios::binary) << html;
    return rtest::MakePDF(c.producer, marked, dir);
  }
  if (!c.built) return rtest::MakePDF(c.producer, LayoutsDir() / c.source, dir);
  const fs::path pdf = dir / "built.pdf";
  std::ofstream(pdf, std::ios::binary) << BuiltPDF(c.built(), c.font);
  return pdf;
}

class LayoutSweepEndToEnd : public testing::TestWithParam<Case> {};

TEST_P(LayoutSweepEndToEnd, EveryWordOnceUngluedInOrderInEveryFormat) {
  const Case& c = GetParam();
  if (!c.built && !rtest::Installed(rtest::ProgramOf(c.producer)))
    GTEST_SKIP() << rtest::ProgramOf(c.producer) << " is not installed";
  if (c.texPackage && vqtest::runCommand(std::string("kpsewhich ") + c.texPackage + " >/dev/null 2>&1") != 0)
    GTEST_SKIP() << c.texPackage << " is not installed";
  vqtest::ScratchDir dir;
  const fs::path pdf = MakePDF(c, dir);
  ASSERT_TRUE(fs::exists(pdf) && fs::file_size(pdf) > 0) << c.name << " made no PDF";
  const std::vector<std::string> source = SourceWords(c);
  ASSERT_GT(source.size(), 40u);
  rtest::ExpectWordsInEveryFormat(c.name, pdf, dir, source, c.knownFaults);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutSweepEndToEnd, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
