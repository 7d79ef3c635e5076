/*
 * Runs the external programs the round-trip tests depend on as shell commands. Each producer
 * prints a source into a PDF in a scratch folder, RunConverter turns a PDF into one output format,
 * and RenderGrey rasterises a page for comparison. Most commands discard their output, so a failed
 * run shows only as a nonzero status or a missing file. ProgramOf and MakePDF switch on the same
 * Producer, so a test can first skip when the program is absent and then make its PDF. LibreOffice
 * alone converts every source of one extension in a folder in one run and keeps the results for
 * the whole test program.
 */
#include "Producers.h"

#include <algorithm>
#include <map>
#include <vector>

namespace rtest {

namespace fs = std::filesystem;

// Single quotes keep spaces and shell characters in a path from splitting or expanding the
// command.
std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The converter's output is thrown away, so callers learn of a failure only from this status and
// from the file it leaves.
int RunConverter(const fs::path& pdf, const std::string& format, const fs::path& out) {
  return vqtest::runCommand(Quoted(vqtest::binaryDir() / "cli" / "vqpapyrant") + " -i " + Quoted(pdf) + " -f " +
                            format + " -o " + Quoted(out) + " > /dev/null 2>&1");
}

fs::path OutputPath(const vqtest::ScratchDir& dir, const std::string& format) {
  // CSV writes a file per table, so its target is a folder named "tables"; any other format is one
  // file, such as "out.docx".
  return dir / (format == "csv" ? "tables" : "out." + format);
}

GreyPage RenderGrey(const fs::path& pdf, const fs::path& stem, const std::string& options) {
  // With -singlefile pdftoppm names the image `stem`.pgm without a page suffix, which is the name
  // ReadPGM opens next.
  vqtest::runCommand("pdftoppm -gray -singlefile -f 1 -l 1 " + options + " " + Quoted(pdf) + " " + Quoted(stem));
  return vqtest::ReadPGM(stem.string() + ".pgm");
}

// `command -v` exits 0 only when the shell can find the program.
bool Installed(const std::string& program) { return vqtest::runCommand("command -v " + program + " > /dev/null") == 0; }

const fs::path& LibreOfficePDFs(const fs::path& sources, const std::string& extension) {
  // Both statics outlive every test, so a second call for the same folder and extension reuses the
  // PDFs instead of running soffice again.
  static vqtest::ScratchDir dir;
  static std::map<std::string, fs::path> made;
  const std::string key = (sources / extension).string();
  if (auto it = made.find(key); it != made.end()) return it->second;
  // Each new key takes the next numbered subfolder: the first gets "0", the second "1", so PDFs of
  // sources with one stem in different folders never collide.
  const fs::path out = dir / std::to_string(made.size());
  fs::create_directories(out);
  // HOME and UserInstallation point into the scratch folder, so soffice runs with a profile of its
  // own.
  std::string command = "HOME=" + Quoted(dir.path()) +
                        " " VQTEST_HANG_LIMIT "soffice --headless -env:UserInstallation=file://" +
                        (dir / "lo").string() + " --convert-to pdf --outdir " + Quoted(out);
  // A web page opens as a Writer document: Writer/Web prints it after a
  // blank page, without its first line.
  if (extension == ".html") command += " --infilter='HTML (StarWriter)'";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(sources))
    if (e.path().extension() == extension) files.push_back(e.path());
  // Sorting fixes the order of the files on the command line, since directory_iterator's order is
  // unspecified.
  std::sort(files.begin(), files.end());
  for (const auto& source : files) command += " " + Quoted(source);
  // soffice exits 0 even when a conversion fails: the files are what count.
  vqtest::runCommand(command + " > /dev/null 2>&1");
  // The folder is recorded even if some conversions failed, so callers must still check that each
  // PDF exists.
  return made[key] = out;
}

fs::path ChromiumPDF(const fs::path& source, const vqtest::ScratchDir& dir) {
  // These producers name the PDF after the source's stem: "newsletter.html" becomes
  // `dir`/newsletter.pdf.
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  vqtest::runCommand(VQTEST_HANG_LIMIT
                     "chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
                     "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
                     Quoted(dir / "chromium") + " --no-pdf-header-footer --print-to-pdf=" + Quoted(pdf) + " " +
                     Quoted("file://" + source.string()) + " > /dev/null 2>&1");
  return pdf;
}

fs::path WeasyPrintPDF(const fs::path& source, const vqtest::ScratchDir& dir) {
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  vqtest::runCommand(VQTEST_HANG_LIMIT "weasyprint " + Quoted(source) + " " + Quoted(pdf) + " > /dev/null 2>&1");
  return pdf;
}

fs::path GroffPDF(const fs::path& source, const vqtest::ScratchDir& dir) {
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  // A table source goes through tbl (and preconv, for its Greek); the
  // others are set with the ms macros, their tables through tbl too.
  const std::string options = source.extension() == ".tbl" ? "-k -t" : "-k -t -ms";
  vqtest::runCommand(VQTEST_HANG_LIMIT "groff " + options + " -Tpdf " + Quoted(source) + " > " + Quoted(pdf) +
                     " 2> /dev/null");
  return pdf;
}

fs::path PdfLatexPDF(const fs::path& source, const vqtest::ScratchDir& dir) {
  // Fonts the run makes (bitmap fonts where no scalable one is installed)
  // go into the scratch folder's cache.
  vqtest::runCommand("cd " + Quoted(dir.path()) + " && HOME=" + Quoted(dir.path()) +
                     " " VQTEST_HANG_LIMIT "pdflatex -interaction=batchmode -halt-on-error " + Quoted(source) +
                     " > /dev/null 2>&1");
  return dir / (source.stem().string() + ".pdf");
}

fs::path ReportLabPDF(const fs::path& source, const vqtest::ScratchDir& dir) {
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  // -B: a script that loads a sibling (ruled-across.py its price list) would
  // leave the sibling's compiled form in a __pycache__ of the source tree.
  vqtest::runCommand(VQTEST_HANG_LIMIT "/usr/bin/python3 -B " + Quoted(source) + " " + Quoted(pdf) +
                     " > /dev/null 2>&1");
  return pdf;
}

fs::path WkhtmltopdfPDF(const fs::path& source, const vqtest::ScratchDir& dir) {
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  // Its Qt wants a runtime folder of its own.
  vqtest::runCommand("XDG_RUNTIME_DIR=" + Quoted(dir.path()) + " " VQTEST_HANG_LIMIT "wkhtmltopdf -q " +
                     Quoted(source) + " " + Quoted(pdf) + " > /dev/null 2>&1");
  return pdf;
}

fs::path PangoViewPDF(const fs::path& source, const vqtest::ScratchDir& dir, const std::string& options) {
  const fs::path pdf = dir / (source.stem().string() + ".pdf");
  vqtest::runCommand(VQTEST_HANG_LIMIT "pango-view --no-display --font='Noto Sans 12' --width=450 --wrap=word " +
                     options + " -o " + Quoted(pdf) + " " + Quoted(source) + " > /dev/null 2>&1");
  return pdf;
}

const char* ProgramOf(Producer producer) {
  switch (producer) {
    case Producer::LibreOffice:
      return "soffice";
    case Producer::Chromium:
      return "chromium";
    case Producer::WeasyPrint:
      return "weasyprint";
    case Producer::Groff:
      return "groff";
    case Producer::PdfLatex:
      return "pdflatex";
    case Producer::ReportLab:
      return "/usr/bin/python3";
    case Producer::Wkhtmltopdf:
      return "wkhtmltopdf";
    case Producer::PangoView:
      return "pango-view";
  }
  // Reached only for a value that matches none of the enumerators.
  return "";
}

fs::path MakePDF(Producer producer, const fs::path& source, const vqtest::ScratchDir& dir) {
  switch (producer) {
    case Producer::LibreOffice:
      // `dir` is not used here: the PDF sits in the shared folder under the source's stem, e.g.
      // writer-newsletter.fodt gives writer-newsletter.pdf.
      return LibreOfficePDFs(source.parent_path(), source.extension().string()) / (source.stem().string() + ".pdf");
    case Producer::Chromium:
      return ChromiumPDF(source, dir);
    case Producer::WeasyPrint:
      return WeasyPrintPDF(source, dir);
    case Producer::Groff:
      return GroffPDF(source, dir);
    case Producer::PdfLatex:
      return PdfLatexPDF(source, dir);
    case Producer::ReportLab:
      return ReportLabPDF(source, dir);
    case Producer::Wkhtmltopdf:
      return WkhtmltopdfPDF(source, dir);
    case Producer::PangoView:
      return PangoViewPDF(source, dir);
  }
  return {};
}

}  // namespace rtest
