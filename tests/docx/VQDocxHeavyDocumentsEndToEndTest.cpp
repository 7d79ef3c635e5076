// Documents that are heavy to lay out, made at test time from the sources in
// sources/: a long report set by pdflatex (chapters, footnotes, floating
// figures, links, a bibliography), a manual set by pdflatex (big initials in
// boxes of their own, blocks of small print) and a newsletter printed by
// Chromium (forty stories in columns around floating pictures). Their DOCX
// opens in LibreOffice and is laid out on the PDF's pages (how fast:
// bench/docx-layout-time).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "docx/DocxConversionSupport.h"
#include "office/docx/DocxTestSupport.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const std::string& program) { return vqtest::runCommand("command -v " + program + " > /dev/null") == 0; }

fs::path Source(const std::string& name) { return fs::path(VQ_DOCX_SOURCES) / name; }

// The PDF pdflatex sets from a source, set twice so that a report's contents
// and references resolve.
fs::path LaTeXPDF(const vqtest::ScratchDir& dir, const std::string& source) {
  const std::string run = "cd " + vqtest::quoted(dir.path()) +
                          " && " VQTEST_HANG_LIMIT "pdflatex -interaction=nonstopmode -halt-on-error " +
                          vqtest::quoted(Source(source + ".tex")) + " > /dev/null 2>&1";
  vqtest::runCommand(run + " && " + run.substr(run.find("timeout")));
  return dir / (source + ".pdf");
}

fs::path NewsletterPDF(const vqtest::ScratchDir& dir) {
  return vqtest::ChromiumPDF(Source("newsletter.html"), dir / "newsletter.pdf", dir.path());
}

TEST(VQDocxHeavyDocumentsEndToEnd, LibreOfficeLaysOutTheirDocxOnTheirPages) {
  const fs::path program = vqtest::binaryDir() / "cli" / "vqpapyrant";
  if (!fs::exists(program)) GTEST_SKIP() << "the command-line program is not built";
  for (const char* tool : {"soffice", "pdfinfo", "pdflatex", "chromium"})
    if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
  vqtest::ScratchDir dir;
  const std::vector<fs::path> pdfs = {LaTeXPDF(dir, "long-report"), LaTeXPDF(dir, "manual-initials"),
                                      NewsletterPDF(dir)};
  std::vector<fs::path> documents;
  for (const auto& pdf : pdfs) {
    ASSERT_GT(vqtest::pdfPageCount(pdf), 10) << pdf.filename() << " was not made";
    documents.push_back(dir / (pdf.stem().string() + ".docx"));
    std::string out;
    ASSERT_EQ(vqtest::runCommand(VQTEST_HANG_LIMIT + vqtest::quoted(program) + " -i " + vqtest::quoted(pdf) +
                                     " -f docx -o " + vqtest::quoted(documents.back()) + " 2>&1",
                                 &out),
              0)
        << out;
  }
  const std::vector<int> pages = vqtest::libreOfficePageCounts(documents, dir.path());
  for (size_t i = 0; i < documents.size(); ++i) {
    EXPECT_GT(pages[i], 0) << documents[i].filename() << " was not laid out";
    EXPECT_EQ(pages[i], vqtest::pdfPageCount(pdfs[i])) << documents[i].filename() << " keeps its pages";
  }
}

}  // namespace
