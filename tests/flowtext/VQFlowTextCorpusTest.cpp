// Every corpus file through the three flow-text exporters; the plain text is
// compared with pdftotext's, ignoring white space and order.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "FlowTextTestSupport.h"
#include "flowtext/VQFlowTextPDFExporter.h"
#include "platform/pdf/PdfDocument.h"

namespace {

using namespace ftest;

// Picks the user password from the file name alone. "nonascii" is tested first, so a name such as
// "encrypted-aes256-nonascii.pdf" gets the UTF-8 password rather than "user", and any other file
// opens with an empty password.
std::string PasswordFor(const std::string& name) {
  if (name.find("nonascii") != std::string::npos) return "p\xC3\xA4ssw\xC3\xB6rd";
  if (name.rfind("encrypted-", 0) == 0) return "user";
  return "";
}

// Converts all pages; false when the exporter fails (it throws when the
// pages hold no text to write).
bool ConvertAll(const std::filesystem::path& pdf, const std::string& type, const std::filesystem::path& dest) {
  // A document that does not open (for example, with a wrong password) makes the conversion count
  // as failed before any exporter is made.
  auto document = vq::pdf::Document::open(pdf.string(), PasswordFor(pdf.filename().string()));
  if (!document) return false;
  auto exporter = vq::VQFlowTextNewExporter(type, dest.string(), vq::VQPDFOptions());
  // The page total is set before convertPDFBegin, and pages are numbered from 1 through pageCount
  // inclusive.
  exporter->toTotalPages = static_cast<uint64_t>(document->pageCount());
  exporter->convertPDFBegin(dest.string(), document);
  for (int p = 1; p <= document->pageCount(); ++p) {
    // The first failed page returns at once, so convertPDFEnd runs only after every page has
    // succeeded.
    if (!exporter->convertPDFPage(document->page(p), p, document->pageCount())) return false;
  }
  exporter->convertPDFEnd(document);
  return true;
}

std::map<char32_t, long> CharCounts(const std::string& text) {
  std::map<char32_t, long> counts;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = VQFlowTextNextCodePoint(text, i);
    // White space, no-break space, form feed and ideographic space are dropped, so the counts
    // compare which characters appear, not their spacing or order.
    if (c <= 0x20 || c == 0xA0 || c == 0x0C || c == 0x3000) continue;
    ++counts[c];
  }
  return counts;
}

TEST(VQFlowTextCorpus, PlainTextAgreesWithPdftotext) {
  vqtest::ScratchDir dir;
  // Without pdftotext, each file is still converted and its output file checked, but no agreement
  // is measured.
  const bool haveReference = vqtest::runCommand("command -v pdftotext > /dev/null") == 0;
  long shared = 0, referenceTotal = 0, ourTotal = 0;
  for (const auto& pdf : vqtest::corpusFiles()) {
    const std::string name = pdf.filename().string();
    SCOPED_TRACE(name);
    const auto dest = dir / (name + ".txt");
    bool noText = false;
    try {
      ASSERT_TRUE(ConvertAll(pdf, "txt", dest));
    } catch (const std::runtime_error& e) {
      // Only the exporter's "No text was found" error is accepted; any other runtime_error fails
      // the test with its message.
      ASSERT_NE(std::string(e.what()).find("No text was found"), std::string::npos) << e.what();
      noText = true;
    }
    // The output file must exist exactly when the conversion found text.
    ASSERT_NE(std::filesystem::exists(dest), noText);
    if (!haveReference) continue;
    const auto ref = dir / (name + ".ref.txt");
    const std::string password = PasswordFor(name);
    std::string command = "pdftotext -enc UTF-8 ";
    if (!password.empty()) command += "-upw '" + password + "' ";
    command += "'" + pdf.string() + "' '" + ref.string() + "' 2> /dev/null";
    // A file pdftotext cannot read is left out of the totals.
    if (vqtest::runCommand(command) != 0) continue;
    auto ours = noText ? std::map<char32_t, long>() : CharCounts(vqtest::readFile(dest));
    auto theirs = CharCounts(vqtest::readFile(ref));
    // Only a file without text may end without an output.
    if (noText) {
      EXPECT_TRUE(theirs.empty());
    }
    long s = 0, r = 0, o = 0;
    // Shared characters are the smaller count for each code point. For example, 5 'a' in the
    // reference and 3 in ours add 3 to s and 5 to r.
    for (const auto& [c, n] : theirs) {
      r += n;
      auto it = ours.find(c);
      if (it != ours.end()) s += std::min(n, it->second);
    }
    for (const auto& [c, n] : ours) o += n;
    shared += s, referenceTotal += r, ourTotal += o;
    std::printf("  %-32s reference %7ld  ours %7ld  agreement %6.2f%%\n", name.c_str(), r, o,
                r ? 100.0 * s / r : 100.0);
  }
  // The threshold is checked on corpus-wide totals, so files with more characters weigh more; if
  // no reference had any character, nothing is asserted.
  if (referenceTotal > 0) {
    const double agreement = 100.0 * shared / referenceTotal;
    std::printf("  corpus: reference %ld, ours %ld, agreement %.2f%%\n", referenceTotal, ourTotal, agreement);
    EXPECT_GE(agreement, 95.0);
  }
}

// Unescaped braces of an RTF file balance to zero and never go below it.
bool BracesBalance(const std::string& rtf) {
  long depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    // A backslash skips the character after it, so "\{" and "\}" are not counted. For example,
    // "{a\}}" reaches depth 1, skips the escaped brace, and ends at 0.
    if (rtf[i] == '\\') {
      ++i;
      continue;
    }
    if (rtf[i] == '{') ++depth;
    if (rtf[i] == '}' && --depth < 0) return false;
  }
  return depth == 0;
}

TEST(VQFlowTextCorpus, HtmlAndRtfOfEveryFile) {
  vqtest::ScratchDir dir;
  for (const auto& pdf : vqtest::corpusFiles()) {
    const std::string name = pdf.filename().string();
    SCOPED_TRACE(name);
    const auto html = dir / (name + ".html");
    const auto rtf = dir / (name + ".rtf");
    ASSERT_TRUE(ConvertAll(pdf, "html", html));
    ASSERT_TRUE(ConvertAll(pdf, "rtf", rtf));
    const std::string h = vqtest::readFile(html);
    // rfind at position 0 is a prefix test: the HTML must start with the doctype.
    EXPECT_EQ(h.rfind("<!DOCTYPE", 0), 0u);
    // The last seven characters must be the closing tag, so nothing may follow it, not even a
    // newline.
    EXPECT_EQ(h.substr(h.size() - 7), "</html>");
    const std::string r = vqtest::readFile(rtf);
    EXPECT_EQ(r.rfind("{\\rtf1", 0), 0u);
    EXPECT_TRUE(BracesBalance(r));
  }
}

// LibreOffice reads our RTF back to the same text as our plain-text output.
TEST(VQFlowTextCorpus, RtfOpensInLibreOffice) {
  if (vqtest::runCommand("command -v soffice > /dev/null") != 0) GTEST_SKIP() << "soffice is not installed";
  vqtest::ScratchDir dir;
  const auto pdf = vqtest::corpusFile("text-distiller.pdf");
  ASSERT_TRUE(ConvertAll(pdf, "rtf", dir / "doc.rtf"));
  ASSERT_TRUE(ConvertAll(pdf, "txt", dir / "ours.txt"));
  // HOME points into the scratch directory, so soffice writes its profile there.
  std::filesystem::create_directories(dir / "home");
  std::filesystem::create_directories(dir / "out");
  // soffice exits 0 even when it fails, so the converted file is what counts.
  vqtest::runCommand("HOME='" + (dir / "home").string() +
                     "' " VQTEST_HANG_LIMIT "soffice --headless --convert-to txt:Text --outdir '" +
                     (dir / "out").string() + "' '" + (dir / "doc.rtf").string() + "' > /dev/null 2>&1");
  ASSERT_TRUE(std::filesystem::exists(dir / "out" / "doc.txt"));
  auto read = CharCounts(vqtest::readFile(dir / "out" / "doc.txt"));
  auto ours = CharCounts(vqtest::readFile(dir / "ours.txt"));
  // A byte-order mark in the text read back is not counted as a character.
  read.erase(0xFEFF);
  long shared = 0, total = 0;
  // Coverage is measured over our plain text: the share of our characters that LibreOffice's text
  // also holds.
  for (const auto& [c, n] : ours) {
    total += n;
    if (auto it = read.find(c); it != read.end()) shared += std::min(n, it->second);
  }
  // An empty plain-text output fails here rather than dividing by zero.
  ASSERT_GT(total, 0);
  EXPECT_GE(100.0 * shared / total, 99.0);
}

}  // namespace
