/*
 * Support for tests: paths of the corpus and build folders taken from compile-time macros,
 * hand-built PDFs whose objects are numbered and cross-referenced byte by byte, a minimal TrueType
 * font assembled table by table, and wrappers that run pdfinfo, qpdf and soffice through a shell
 * and read what they print. BuildPDF, OneHelveticaPagePDF, SlowToDrawPDF and UndrawablePagesPDF
 * all end in BuildNumberedPDF, which computes the offsets its xref table needs while it writes.
 * ScratchDir creates a unique temporary folder and removes it, contents and all, when destroyed.
 */
#include "support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace vqtest {

fs::path corpusDir() { return fs::path(VQ_TEST_CORPUS_DIR); }
fs::path corpusFile(const std::string& name) { return corpusDir() / name; }
fs::path fixturesDir() { return fs::path(VQ_TEST_FIXTURES_DIR); }
fs::path binaryDir() { return fs::path(VQ_TEST_BINARY_DIR); }

std::vector<fs::path> corpusFiles() {
  std::vector<fs::path> files;
  // Only .pdf files, sorted because directory_iterator promises no order, so the tests see the
  // corpus in one order on every run.
  for (const auto& e : fs::directory_iterator(corpusDir()))
    if (e.path().extension() == ".pdf") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string BuildPDF(const std::vector<std::string>& objects) {
  std::vector<std::pair<int64_t, std::string>> numbered;
  // Numbers the objects 1, 2, 3, ... in the order given, so the caller refers to the n-th string
  // as `n 0 R`.
  for (size_t i = 0; i < objects.size(); ++i) numbered.emplace_back(static_cast<int64_t>(i) + 1, objects[i]);
  return BuildNumberedPDF(numbered);
}

std::string BuildNumberedPDF(const std::vector<std::pair<int64_t, std::string>>& objects, int64_t root) {
  std::string pdf = "%PDF-1.4\n";
  // The table's entries, the free head of the list of free objects first.
  std::vector<std::pair<int64_t, std::string>> entries = {{0, "0000000000 65535 f \n"}};
  for (const auto& [number, object] : objects) {
    // The offset is taken just before the object is written; the header is 9 bytes, so object 1
    // starts at 9. Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, n and
    // a two-byte line end.
    entries.emplace_back(number, fmt::format("{:010d} 00000 n \n", pdf.size()));
    pdf += fmt::format("{} 0 obj\n{}\nendobj\n", number, object);
  }
  const size_t xref = pdf.size();
  pdf += "xref\n";
  // Splits the entries into subsections of consecutive numbers: objects 1, 2 and 5 give entries 0,
  // 1, 2, 5 and so the headers `0 3` and `5 1`. Any step that is not +1 starts a new subsection.
  for (size_t start = 0, end = 0; start < entries.size(); start = end) {
    for (end = start + 1; end < entries.size() && entries[end].first == entries[end - 1].first + 1;) ++end;
    pdf += fmt::format("{} {}\n", entries[start].first, end - start);
    for (size_t k = start; k < end; ++k) pdf += entries[k].second;
  }
  pdf +=
      fmt::format("trailer\n<< /Size {} /Root {} 0 R >>\nstartxref\n{}\n%%EOF\n", entries.back().first + 1, root, xref);
  return pdf;
}

std::string PDFStream(const std::string& content) {
  // /Length counts the content plus the newline written before endstream: "/F0 Do" gives 7.
  return fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size() + 1, content);
}

std::string OneHelveticaPagePDF(const std::string& content, const std::string& catalogExtra,
                                const std::vector<std::string>& extraObjects, const std::string& resourcesExtra,
                                double width, double height) {
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 {} {}] /Resources << /Font << /F1 4 0 R >> {} >> "
                  "/Contents 5 0 R >>",
                  width, height, resourcesExtra),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      PDFStream(content),
  };
  // The built objects are 1 catalog, 2 page tree, 3 page, 4 font F1 and 5 contents, so extra
  // objects are numbered from 6 and the catalog and resources extras may refer to them as 6 0 R
  // and on.
  objects.insert(objects.end(), extraObjects.begin(), extraObjects.end());
  return BuildPDF(objects);
}

// Chains kDepth form XObjects, objects 5 to 11. The page draws F0 once and each form but the last
// draws the next ten times with a small shift, so the last form's filled curve is drawn 10^6
// times: the cost grows tenfold per level while the file stays small.
std::string SlowToDrawPDF() {
  constexpr int kDepth = 7;
  std::string forms;
  // One resource dictionary naming F0 to F6 as objects 5 to 11, shared by the page and every form.
  for (int i = 0; i < kDepth; ++i) forms += fmt::format("/F{} {} 0 R ", i, 5 + i);
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << {}>> >> "
                  "/Contents 4 0 R >>",
                  forms),
      PDFStream("/F0 Do"),
  };
  for (int i = 0; i < kDepth; ++i) {
    std::string body;
    if (i + 1 < kDepth) {
      for (int k = 0; k < 10; ++k) body += fmt::format("q 1 0 0 1 {} 0 cm /F{} Do Q ", k * 0.1, i + 1);
    } else {
      body = "0 0 1 rg 10 10 m 100 190 190 10 10 100 c 50 50 l h f";
    }
    objects.push_back(
        fmt::format("<< /Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /XObject << "
                    "{}>> >> /Length {} >>\nstream\n{}\nendstream",
                    forms, body.size(), body));
  }
  return BuildPDF(objects);
}

std::string UndrawablePagesPDF(const std::vector<bool>& undrawable) {
  // Objects 3 and 4 are the font and its CMap, 5 its descendant; each page
  // and its contents follow.
  std::string kids;
  // Page i is object 6 + 2i and its contents 7 + 2i. The CMap, object 4, names itself in /UseCMap,
  // so following it leads back to itself; the other pages fill a 50-point square in red, green or
  // blue by index modulo 3, so page 4 is green.
  for (size_t i = 0; i < undrawable.size(); ++i) kids += fmt::format("{} 0 R ", 6 + 2 * i);
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", kids, undrawable.size()),
      "<< /Type /Font /Subtype /Type0 /BaseFont /Foo /Encoding 4 0 R /DescendantFonts [5 0 R] >>",
      "<< /Type /CMap /CMapName /Loop /UseCMap 4 0 R /Length 0 >>\nstream\n\nendstream",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Foo /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> >>",
  };
  static const char* const kColours[] = {"1 0 0", "0 1 0", "0 0 1"};
  for (size_t i = 0; i < undrawable.size(); ++i) {
    // (Only the undrawable pages have the font among their resources: the
    // renderer is not handed a page that merely lists it either.)
    objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents {} 0 R{} >>",
                                  7 + 2 * i, undrawable[i] ? " /Resources << /Font << /F1 3 0 R >> >>" : ""));
    objects.push_back(PDFStream(undrawable[i] ? "BT /F1 24 Tf 72 100 Td <00410042> Tj ET"
                                              : fmt::format("{} rg 10 10 50 50 re f", kColours[i % 3])));
  }
  return BuildPDF(objects);
}

namespace {

// Big-endian, the byte order of every TrueType field; put32 writes the high half first.
void put16(std::string& out, uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void put32(std::string& out, uint32_t v) {
  put16(out, v >> 16);
  put16(out, v & 0xFFFF);
}

}  // namespace

std::string WithoutTables(std::string program, std::initializer_list<const char*> names) {
  if (program.size() < 12) return program;
  // The table count is bytes 4-5 of the font header, and the table records start at byte 12, 16
  // bytes each, tag first. A matching tag gets its first letter overwritten with 'x', so the table
  // is no longer found under that name while every offset and length stays put. Records running
  // past the end are not examined; fewer than 12 bytes come back unchanged.
  const size_t tables = (static_cast<uint8_t>(program[4]) << 8) | static_cast<uint8_t>(program[5]);
  for (size_t i = 0; i < tables && 12 + 16 * i + 4 <= program.size(); ++i)
    for (const char* name : names)
      if (program.compare(12 + 16 * i, 4, name) == 0) program[12 + 16 * i] = 'x';
  return program;
}

std::string BuildTrueTypeFont(const std::string& family, const std::vector<std::pair<uint32_t, uint16_t>>& advances,
                              const std::vector<std::pair<std::string, std::string>>& moreTables) {
  // Glyph i + 1 is the glyph of the i-th pair's code point and advances by that pair's width, in a
  // 1000-unit em; no glyph has an outline.
  const uint32_t glyphs = static_cast<uint32_t>(advances.size()) + 1;  // glyph 0 is the missing-glyph one
  std::vector<std::pair<std::string, std::string>> tables;             // by tag, in tag order

  std::string cmap;  // one Unicode map (Windows, full repertoire) of format 12
  // Version 0 and one subtable, platform 3 encoding 10 at offset 12; then format 12, whose length
  // is 16 bytes plus 12 per group, 40 for two advances, with one single-code-point group per pair.
  put16(cmap, 0), put16(cmap, 1), put16(cmap, 3), put16(cmap, 10), put32(cmap, 12);
  put16(cmap, 12), put16(cmap, 0), put32(cmap, 16 + 12 * static_cast<uint32_t>(advances.size())), put32(cmap, 0);
  put32(cmap, static_cast<uint32_t>(advances.size()));
  for (size_t i = 0; i < advances.size(); ++i)
    put32(cmap, advances[i].first), put32(cmap, advances[i].first), put32(cmap, static_cast<uint32_t>(i) + 1);
  tables.emplace_back("cmap", cmap);
  tables.emplace_back("glyf", std::string(4, '\0'));

  std::string head;
  put32(head, 0x10000), put32(head, 0x10000), put32(head, 0), put32(head, 0x5F0F3CF5);
  put16(head, 0), put16(head, 1000);  // flags, units per em
  head += std::string(16, '\0');      // created, modified
  // Bounding box 0 0 1000 1000, then mac style 0, smallest readable size 8, direction hint 2,
  // location format 0 and glyph data format 0.
  put16(head, 0), put16(head, 0), put16(head, 1000), put16(head, 1000);
  put16(head, 0), put16(head, 8), put16(head, 2), put16(head, 0), put16(head, 0);  // short offsets
  tables.emplace_back("head", head);

  std::string hhea;
  // Ascender 800 and descender -200, written as 0x10000 - 200 so the low 16 bits hold its two's
  // complement; then line gap 0 and largest advance 1000, and below the caret slope 1 over 0 and a
  // metric count equal to the glyph count, so every glyph has its own hmtx entry.
  put32(hhea, 0x10000), put16(hhea, 800), put16(hhea, 0x10000 - 200), put16(hhea, 0), put16(hhea, 1000);
  put16(hhea, 0), put16(hhea, 0), put16(hhea, 1000), put16(hhea, 1), put16(hhea, 0), put16(hhea, 0);
  hhea += std::string(8, '\0');
  put16(hhea, 0), put16(hhea, glyphs);
  tables.emplace_back("hhea", hhea);

  std::string hmtx;
  // Glyph 0 is 500 units wide; each pair's glyph follows with its width and a left side bearing of
  // 0.
  put16(hmtx, 500), put16(hmtx, 0);
  for (const auto& a : advances) put16(hmtx, a.second), put16(hmtx, 0);
  tables.emplace_back("hmtx", hmtx);

  std::string loca;  // every glyph empty
  // One more short offset than glyphs, all 0, so every glyph's data is empty.
  for (uint32_t i = 0; i <= glyphs; ++i) put16(loca, 0);
  tables.emplace_back("loca", loca);

  std::string maxp;
  // Version 1.0, the glyph count, then zero point and contour limits; the last 16 bytes are the
  // remaining limits, all 0.
  put32(maxp, 0x10000), put16(maxp, glyphs), put16(maxp, 0), put16(maxp, 0), put16(maxp, 0), put16(maxp, 0);
  put16(maxp, 1);  // zones
  maxp += std::string(16, '\0');
  tables.emplace_back("maxp", maxp);

  std::string name;  // the family name, as Windows Unicode
  // One record whose strings start at 18, past the 6-byte header and the 12-byte record: Windows,
  // Unicode BMP, US English, name ID 1. Each byte of `family` becomes one UTF-16 unit, so the
  // length is twice the byte count.
  put16(name, 0), put16(name, 1), put16(name, 18);
  put16(name, 3), put16(name, 1), put16(name, 0x409), put16(name, 1),
      put16(name, 2 * static_cast<uint32_t>(family.size())), put16(name, 0);
  for (unsigned char c : family) put16(name, c);
  tables.emplace_back("name", name);
  tables.insert(tables.end(), moreTables.begin(), moreTables.end());
  // The directory lists tables in tag order; a tag supplied twice stays twice, the two ordered by
  // body.
  std::sort(tables.begin(), tables.end());

  std::string font;
  const uint32_t n = static_cast<uint32_t>(tables.size());
  // searchRange 128, entrySelector 3 and rangeShift n * 16 - 128 are the values for 8 to 15
  // tables; the built font alone has 8.
  put32(font, 0x10000), put16(font, n), put16(font, 128), put16(font, 3), put16(font, n * 16 - 128);
  // Table data starts after the 12-byte header and the 16-byte records: at 140 for the 8 built
  // tables.
  uint32_t offset = 12 + 16 * n;
  std::string data;
  for (auto& [tag, body] : tables) {
    uint32_t sum = 0;
    const auto length = static_cast<uint32_t>(body.size());
    // Padding to a multiple of four keeps each following offset aligned and lets the checksum add
    // whole big-endian words, wrapping modulo 2^32; the record keeps the unpadded length.
    body.resize((body.size() + 3) / 4 * 4, '\0');
    for (size_t i = 0; i < body.size(); i += 4)
      sum += static_cast<uint32_t>(static_cast<unsigned char>(body[i])) << 24 |
             static_cast<uint32_t>(static_cast<unsigned char>(body[i + 1])) << 16 |
             static_cast<uint32_t>(static_cast<unsigned char>(body[i + 2])) << 8 |
             static_cast<unsigned char>(body[i + 3]);
    font += tag;
    put32(font, sum), put32(font, offset + static_cast<uint32_t>(data.size())), put32(font, length);
    data += body;
  }
  return font + data;
}

std::string readFile(const fs::path& path) {
  // Reads the file as raw bytes; a file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects the command's standard output, not its error stream, until end of file. Returns the
// exit status, or -1 when the pipe cannot be opened or the command did not exit normally, as when
// a signal ends it; `output` is set whatever the status.
int runCommand(const std::string& command, std::string* output) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buffer;
  std::string text;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
  int status = pclose(pipe);
  if (output) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {
std::string quotedPath(const fs::path& p) { return "'" + p.string() + "'"; }
}  // namespace

int pdfPageCount(const fs::path& pdf, const std::string& password) {
  std::string out;
  // An empty password adds no -upw option.
  const std::string pw = password.empty() ? "" : "-upw " + quotedPath(password) + " ";
  if (runCommand("pdfinfo " + pw + quotedPath(pdf) + " 2>/dev/null", &out) != 0) return 0;
  const size_t at = out.find("Pages:");
  // The count is the number 6 characters after "Pages:", where atoi skips the spaces; a failing
  // pdfinfo or a missing line gives 0.
  return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + 6);
}

// A file with an empty corpus password is used as it is; otherwise qpdf writes a decrypted copy,
// `<stem>.plain.pdf`, into `dir`, and a failure throws rather than handing the tests an unreadable
// file.
fs::path readableCorpusFile(const fs::path& file, const fs::path& dir) {
  const std::string password = corpusPassword(file.filename().string());
  if (password.empty()) return file;
  const fs::path plain = dir / (file.stem().string() + ".plain.pdf");
  if (runCommand("qpdf --decrypt --password=" + quotedPath(password) + " " + quotedPath(file) + " " +
                 quotedPath(plain)) != 0)
    throw std::runtime_error("qpdf cannot decrypt " + file.string());
  return plain;
}

std::vector<int> libreOfficePageCounts(const std::vector<fs::path>& documents, const fs::path& work) {
  fs::create_directories(work / "out");
  std::string list;
  // Each line is an index and a quoted path; xargs hands them two at a time to render.sh as $1 and
  // $2, three runs at once, and the index names each run's own profile folder so parallel soffice
  // instances never share one user installation.
  for (size_t i = 0; i < documents.size(); ++i) list += fmt::format("{} {}\n", i, quotedPath(documents[i]));
  std::ofstream(work / "list") << list;
  // soffice exits 0 whether or not it converted: the PDF it leaves tells.
  std::ofstream(work / "render.sh") << VQTEST_HANG_LIMIT "soffice --headless -env:UserInstallation=file://"
                                    << work.string() << "/profile-\"$1\" --convert-to pdf --outdir "
                                    << quotedPath(work / "out") << " \"$2\" > /dev/null 2>&1\n";
  runCommand("xargs -P 3 -n 2 sh " + quotedPath(work / "render.sh") + " < " + quotedPath(work / "list"));
  std::vector<int> pages;
  // Counts come back in the order of `documents`, 0 where no PDF of that name was produced.
  for (const auto& document : documents)
    pages.push_back(pdfPageCount(work / "out" / document.filename().replace_extension(".pdf")));
  return pages;
}

ScratchDir::ScratchDir() {
  std::string tmpl = (fs::temp_directory_path() / "vqtest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder, so the
  // template must be a writable string.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // Removes the folder and all it holds; the error code absorbs any failure so the destructor
  // never throws.
  fs::remove_all(path_, ec);
}

}  // namespace vqtest
