#pragma once
// The PDF producers the round trips print their sources with, each run as a
// program the way a user would: LibreOffice, Chromium, WeasyPrint,
// wkhtmltopdf, groff, pdfLaTeX, ReportLab (through Debian's python3) and
// pango-view.
#include <filesystem>
#include <string>
#include <vector>

#include "support/PageLikeness.h"
#include "support/TestSupport.h"

namespace rtest {

// Every format the converter writes text to, in the order the tables print them.
inline const std::vector<std::string> kTextFormats = {"txt", "html", "rtf", "docx", "pptx", "xlsx", "csv"};

bool Installed(const std::string& program);
std::string Quoted(const std::filesystem::path& p);
// Converts `pdf` to `format` at `out` with the command-line program, as a
// user runs it; answers its exit status.
int RunConverter(const std::filesystem::path& pdf, const std::string& format, const std::filesystem::path& out);
// The first page of a PDF in grey, as pdftoppm renders it.
using GreyPage = vqtest::GreyImage;
// Renders the first page of `pdf` with pdftoppm's `options` (the size or
// resolution) into `stem`.pgm and reads it; empty (width 0) when it fails.
GreyPage RenderGrey(const std::filesystem::path& pdf, const std::filesystem::path& stem, const std::string& options);
// Where a round trip in `dir` writes `format`: a file, or for CSV the folder
// its tables go into.
std::filesystem::path OutputPath(const vqtest::ScratchDir& dir, const std::string& format);

// The PDFs LibreOffice makes of every source with `extension` in `sources`,
// in one run for them all, made once per test program; the folder holding
// them.
const std::filesystem::path& LibreOfficePDFs(const std::filesystem::path& sources, const std::string& extension);
// The PDF each producer makes of one source, written into `dir`; the path
// it should be at (the file is missing when the producer failed).
std::filesystem::path ChromiumPDF(const std::filesystem::path& source, const vqtest::ScratchDir& dir);
std::filesystem::path WeasyPrintPDF(const std::filesystem::path& source, const vqtest::ScratchDir& dir);
std::filesystem::path GroffPDF(const std::filesystem::path& source, const vqtest::ScratchDir& dir);
std::filesystem::path PdfLatexPDF(const std::filesystem::path& source, const vqtest::ScratchDir& dir);
std::filesystem::path ReportLabPDF(const std::filesystem::path& source, const vqtest::ScratchDir& dir);
std::filesystem::path WkhtmltopdfPDF(const std::filesystem::path& source, const vqtest::ScratchDir& dir);
// pango-view sets a plain text, its paragraphs apart by blank lines, in
// Noto Sans (and the faces fontconfig falls back to for other scripts).
std::filesystem::path PangoViewPDF(const std::filesystem::path& source, const vqtest::ScratchDir& dir,
                                   const std::string& options = "");

// The producers the round trips print their sources with.
enum class Producer { LibreOffice, Chromium, WeasyPrint, Wkhtmltopdf, Groff, PdfLatex, ReportLab, PangoView };
// The program a producer runs, to skip a case where it is not installed.
const char* ProgramOf(Producer producer);
// The PDF `producer` makes of `source` (LibreOffice's made in one run for
// every source of that extension in the source's folder).
std::filesystem::path MakePDF(Producer producer, const std::filesystem::path& source, const vqtest::ScratchDir& dir);
}  // namespace rtest
