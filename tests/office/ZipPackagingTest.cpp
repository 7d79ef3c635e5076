/*
 * Tests the ZIP packaging of office documents end to end. Archives are built from real trees in
 * scratch folders, then checked by decoding their central directory bytes and by running unzip,
 * xmllint, soffice and pdfinfo. The tests fix entry order, names, flags, timestamps, compression
 * methods and Unix attributes. Output must be byte-identical across repeated runs, between folder
 * lists and named parts, and between one and four deflating lanes. On failure or a stop, the
 * destination keeps its earlier content and no stray files remain beside it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "OfficeTestSupport.h"
#include "office/VQOutputWriter.h"
#include "office/ZipArchive.h"
#include "office/docx/VQDocxUtilities.h"
#include "platform/files/VQSaveStop.h"

using namespace vq;
namespace fs = std::filesystem;

namespace {

// One central-directory record, read straight from the archive bytes.
struct CentralEntry {
  std::string name;
  // Only the fields the tests compare are kept. All are little-endian in the archive.
  unsigned versionMadeBy = 0, flags = 0, method = 0;
  uint32_t dosDateTime = 0, externalAttributes = 0, compressedSize = 0;
};

// Finds each PK\x01\x02 signature and reads the fixed 46-byte header that follows it. The offsets
// are: version made by at 4, flags at 8, method at 10, DOS time and date at 12, compressed size at
// 20, name length at 28 and external attributes at 38. The name starts right after the header. A
// match with fewer than 46 bytes left ends the scan.
std::vector<CentralEntry> centralDirectory(const std::string& zip) {
  // Bytes pass through uint8_t first, so values above 0x7F are not sign-extended into the result.
  auto u16 = [&](size_t at) { return unsigned(uint8_t(zip[at])) | unsigned(uint8_t(zip[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  std::vector<CentralEntry> entries;
  const std::string signature("PK\x01\x02", 4);
  for (size_t at = zip.find(signature); at != std::string::npos && at + 46 <= zip.size();
       at = zip.find(signature, at + 46)) {
    CentralEntry e;
    e.versionMadeBy = u16(at + 4);
    e.flags = u16(at + 8);
    e.method = u16(at + 10);
    e.dosDateTime = u32(at + 12);
    e.compressedSize = u32(at + 20);
    e.externalAttributes = u32(at + 38);
    e.name = zip.substr(at + 46, u16(at + 28));
    entries.push_back(e);
  }
  return entries;
}

// Creates missing parent folders so a tree can be laid out by path alone. Binary mode keeps the
// bytes as given.
void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names(const std::vector<CentralEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

// Lists what sits directly in a folder, so a test can prove a failed or stopped run left no other
// file there.
std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& item : fs::directory_iterator(folder)) out.push_back(item.path().filename().string());
  return out;
}

// Entries follow the list order, and each listed folder is named from its own folder name
// downward. Files within a folder are sorted by path, so app.xml comes before core.xml and media
// before theme. The empty folder becomes a single empty/ entry.
TEST(VQOutputWriterEndToEnd, PackageTreeEntriesAttributesAndReproducibility) {
  vqtest::ScratchDir dir;
  const fs::path work = dir / "work";
  writeText(work / "_rels/.rels", "<r/>");
  writeText(work / "[Content_Types].xml", "<t/>");
  writeText(work / "docProps/core.xml", "<c/>");
  writeText(work / "docProps/app.xml", std::string(100000, 'a'));
  writeText(work / "word/document.xml", "<d/>");
  writeText(work / "word/theme/theme1.xml", "<th/>");
  // Pictures are compressed already: stored as they are, whatever the case
  // of their extension; a name that only holds ".png" is deflated.
  const std::string pictureBytes(50000, 'p');
  writeText(work / "word/media/a.png", pictureBytes);
  writeText(work / "word/media/b.JPEG", pictureBytes);
  writeText(work / "word/media/c.jpg", pictureBytes);
  writeText(work / "word/media/d.png.xml", pictureBytes);
  fs::create_directories(dir / "empty");
  const std::vector<std::string> list = {(work / "_rels").string(), (work / "[Content_Types].xml").string(),
                                         (work / "docProps").string(), (work / "word").string(),
                                         (dir / "empty").string()};
  const fs::path out = dir / "out.docx";
  ASSERT_TRUE(VQOutputWriter::CreateZipFileAtPath(out.string(), list));

  const std::string bytes = vqtest::readFile(out);
  const auto entries = centralDirectory(bytes);
  EXPECT_EQ(names(entries),
            (std::vector<std::string>{"_rels/.rels", "[Content_Types].xml", "docProps/app.xml", "docProps/core.xml",
                                      "word/document.xml", "word/media/a.png", "word/media/b.JPEG", "word/media/c.jpg",
                                      "word/media/d.png.xml", "word/theme/theme1.xml", "empty/"}));
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.versionMadeBy >> 8, 3u);  // Unix
    // Bit 11 marks the names as UTF-8.
    EXPECT_EQ(e.flags & 0x0800u, 0x0800u);
    // Every entry carries the same fixed DOS date and time instead of the files' own, which is
    // what keeps repeated runs byte-identical.
    EXPECT_EQ(e.dosDateTime, 0x00210000u);
    const bool folder = e.name.back() == '/';
    const bool picture = e.name.starts_with("word/media/") && !e.name.ends_with(".xml");
    // Method 0 means stored and 8 means deflated. Folders and pictures are stored; d.png.xml ends
    // in .xml, so it counts as text.
    EXPECT_EQ(e.method, folder || picture ? 0u : 8u);
    if (picture) {
      EXPECT_EQ(e.compressedSize, pictureBytes.size());
    }
    // The upper 16 bits hold the Unix mode: directory 0755 for folders, regular file 0644 for
    // files.
    EXPECT_EQ(e.externalAttributes >> 16, folder ? (S_IFDIR | 0755u) : (S_IFREG | 0644u));
  }
  // Entry 2 is docProps/app.xml, the 100000-byte run.
  EXPECT_LT(entries[2].compressedSize, 1000u);  // 100000 times "a" deflated

  std::string report;
  EXPECT_EQ(vqtest::runCommand("unzip -t '" + out.string() + "' 2>&1", &report), 0) << report;
  std::string unpacked;
  EXPECT_EQ(vqtest::runCommand("unzip -p '" + out.string() + "' word/media/b.JPEG", &unpacked), 0);
  EXPECT_TRUE(unpacked == pictureBytes);

  // The same tree zips to the same bytes.
  const fs::path again = dir / "again.docx";
  ASSERT_TRUE(VQOutputWriter::CreateZipFileAtPath(again.string(), list));
  EXPECT_EQ(vqtest::readFile(again), bytes);

  // The same parts named one by one, from files under other names in one
  // folder, and the empty folder as a folder entry alone: the same bytes.
  std::vector<VQOutputWriter::PackagePart> parts;
  // Rebuilds the package as explicit parts in central-directory order. Each file is copied to a
  // flat name with ! in place of /, and each folder entry becomes a folder part with its trailing
  // slash dropped and no source.
  for (const auto& e : entries) {
    if (e.name.back() == '/') {
      parts.push_back({e.name.substr(0, e.name.size() - 1), {}, true});
      continue;
    }
    std::string flat = e.name;
    std::replace(flat.begin(), flat.end(), '/', '!');
    fs::copy_file(work / e.name, dir / flat);
    parts.push_back({e.name, (dir / flat).string(), false});
  }
  // Removing the tree means the parts can only be read from the flat copies.
  fs::remove_all(work);
  fs::remove(dir / "empty");
  const fs::path fromParts = dir / "parts.docx";
  ASSERT_TRUE(VQOutputWriter::CreateZipFileFromParts(fromParts.string(), parts));
  EXPECT_EQ(vqtest::readFile(fromParts), bytes);
  // A part whose file is missing fails, and the destination stays.
  parts.push_back({"word/missing.xml", (dir / "missing.xml").string(), false});
  EXPECT_FALSE(VQOutputWriter::CreateZipFileFromParts(fromParts.string(), parts));
  EXPECT_EQ(VQOutputWriter::LastFailure(), "a part of the package is missing");
  EXPECT_EQ(vqtest::readFile(fromParts), bytes);
}

// Parts deflated ahead on several threads enter the archive as the same
// bytes as parts deflated one by one: an empty part, parts that end on the
// reading buffer's boundary or beside it, and a part too large to be held
// ahead, which is streamed in its turn between the others.
TEST(VQOutputWriterEndToEnd, PartsDeflatedOnSeveralThreadsZipToTheSameBytes) {
  vqtest::ScratchDir dir;
  const fs::path work = dir / "work";
  std::string text;
  // About 70000 bytes of varied lines give deflate real work. Two of its prefixes are exactly
  // 16384 and 49157 bytes long.
  for (int i = 0; text.size() < 70000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + " of the part\n";
  writeText(work / "a/empty.xml", "");
  writeText(work / "a/one.xml", "<x/>");
  writeText(work / "b/boundary.xml", text.substr(0, 16384));
  writeText(work / "b/longer.xml", text.substr(0, 3 * 16384 + 5));
  // (16 << 20) + 1 is 16777217 bytes.
  writeText(work / "c/large.bin", std::string((size_t{16} << 20) + 1, 'q'));
  writeText(work / "d/text.xml", text);
  writeText(work / "d/picture.png", text);
  fs::create_directories(work / "e/empty-folder");
  // Part i is the text with its first i*997 bytes cut, so part11 starts 10967 bytes in.
  for (int i = 0; i < 12; ++i) writeText(work / "f" / ("part" + std::to_string(i) + ".xml"), text.substr(i * 997));
  const std::vector<std::string> list = {work.string()};
  ASSERT_TRUE(VQOutputWriter::CreateZipFileAtPath((dir / "one.zip").string(), list));
  {
    // Only the archive made inside this block exists while PackageLanes(4) does, and its bytes
    // must equal the earlier one-lane archive.
    const VQOutputWriter::PackageLanes lanes(4);
    ASSERT_TRUE(VQOutputWriter::CreateZipFileAtPath((dir / "four.zip").string(), list));
  }
  const std::string one = vqtest::readFile(dir / "one.zip");
  // 19 files, including the empty one, plus the empty folder.
  EXPECT_EQ(centralDirectory(one).size(), 20u);
  EXPECT_TRUE(vqtest::readFile(dir / "four.zip") == one);
  std::string report;
  EXPECT_EQ(vqtest::runCommand("unzip -t '" + (dir / "four.zip").string() + "' 2>&1", &report), 0) << report;
}

// The archive is created inside the folder being zipped, yet only a.txt enters it.
TEST(VQOutputWriter, ArchiveInsideAListedFolderDoesNotEnterItself) {
  vqtest::ScratchDir dir;
  writeText(dir / "pkg/a.txt", "a");
  const fs::path out = dir / "pkg/self.zip";
  ASSERT_TRUE(VQOutputWriter::CreateZipFileAtPath(out.string(), {(dir / "pkg").string()}));
  EXPECT_EQ(names(centralDirectory(vqtest::readFile(out))), std::vector<std::string>{"pkg/a.txt"});
  // A listed file enters under its own name, without its folders.
  ASSERT_TRUE(VQOutputWriter::CreateZipFileAtPath((dir / "one.zip").string(), {(dir / "pkg/a.txt").string()}));
  EXPECT_EQ(names(centralDirectory(vqtest::readFile(dir / "one.zip"))), std::vector<std::string>{"a.txt"});
}

TEST(VQOutputWriter, FailedPackageLeavesNothingAtTheDestination) {
  vqtest::ScratchDir dir;
  writeText(dir / "pkg/a.txt", "a");
  ASSERT_EQ(mkfifo((dir / "fifo/pipe").string().c_str(), 0644), -1);  // folder missing: made below
  fs::create_directories(dir / "fifo");
  // A named pipe inside a listed folder is not a regular file, so the whole package must fail.
  ASSERT_EQ(mkfifo((dir / "fifo/pipe").string().c_str(), 0644), 0);

  struct Case {
    const char* name;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {"missing listed path", {(dir / "pkg").string(), (dir / "nothing-here").string()}},
      {"item that is not a regular file", {(dir / "pkg").string(), (dir / "fifo").string()}},
  };
  // With parts deflated ahead on several threads too.
  for (const size_t lanes : {1, 4})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + std::string(" on lanes: ") + std::to_string(lanes));
      const VQOutputWriter::PackageLanes scope(lanes);
      const fs::path out = dir / "out.docx";
      writeText(out, "previous");
      EXPECT_FALSE(VQOutputWriter::CreateZipFileAtPath(out.string(), c.list));
      EXPECT_EQ(vqtest::readFile(out), "previous");
      fs::remove(out);
    }
  EXPECT_FALSE(VQOutputWriter::CreateZipFileAtPath((dir / "no/such/folder/x.zip").string(), {(dir / "pkg").string()}));
  // A FIFO (or a device) at the destination is refused, never renamed over.
  EXPECT_FALSE(VQOutputWriter::CreateZipFileAtPath((dir / "fifo/pipe").string(), {(dir / "pkg").string()}));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo/pipe"));
  // Only the test's own two folders remain: out.docx was removed after each case, and no temporary
  // file was left.
  std::vector<std::string> left = leftovers(dir.path());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"fifo", "pkg"}));
}

// A stop heard at any moment before the archive takes its place leaves the
// destination as it was and nothing beside it: before the first entry,
// between entries, within a large entry, and after the last one.
TEST(VQOutputWriter, AStopBeforeTheArchiveIsInPlaceLeavesTheDestination) {
  vqtest::ScratchDir dir;
  writeText(dir / "pkg/a.txt", "a");
  // Larger than what is deflated ahead: read and written in pieces.
  writeText(dir / "pkg/b.bin", std::string(20u << 20, 'b'));
  writeText(dir / "pkg/c.txt", "c");
  struct Case {
    const char* name;
    size_t stopAfterEntries;  // as the progress report counts them; 0: stopped before
  };
  // There are three files, so a stop at 3 comes after every entry has been written but before the
  // archive replaces the destination.
  const Case cases[] = {{"before", 0}, {"between entries", 1}, {"after the last entry", 3}};
  for (const size_t lanes : {1, 4})
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name + std::string(" on lanes: ") + std::to_string(lanes));
      const VQOutputWriter::PackageLanes scope(lanes);
      const fs::path out = dir / "out.pptx";
      writeText(out, "previous");
      // With a count of 0 the flag starts set. Otherwise the progress callback sets it when its
      // first argument reaches the case's count.
      std::atomic<bool> stop{c.stopAfterEntries == 0};
      const vq::VQSaveStop saving(stop);
      EXPECT_FALSE(VQOutputWriter::CreateZipFileAtPath(out.string(), {(dir / "pkg").string()}, true, -1, std::nullopt,
                                                       false, [&](size_t written, size_t) {
                                                         if (written == c.stopAfterEntries) stop = true;
                                                       }));
      EXPECT_TRUE(saving.gaveWay());
      EXPECT_EQ(VQOutputWriter::LastFailure(), "the conversion was stopped");
      EXPECT_EQ(vqtest::readFile(out), "previous");
      std::vector<std::string> left = leftovers(dir.path());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"out.pptx", "pkg"}));
    }
  // Within an entry: the stop comes while the large part is read.
  std::atomic<bool> stop{false};
  const vq::VQSaveStop saving(stop);
  // The flag is already set when this single entry is written, so writeFileAtPath must give up
  // while reading the 20 MiB part. The archive, once closed, stays under 1 MiB.
  ZipArchive archive((dir / "direct.zip").string());
  ASSERT_TRUE(archive.open());
  stop = true;
  EXPECT_FALSE(archive.writeFileAtPath((dir / "pkg/b.bin").string(), "b.bin", -1));
  archive.close();
  EXPECT_LT(fs::file_size(dir / "direct.zip"), 1u << 20);
}

// writeFileAtPath fails before open, on a missing source and when given a fourth argument.
// writeFolderAtPath fails on a regular file, and close succeeds only once. Only the one good entry
// reaches the central directory, named after its file when no name is given.
TEST(ZipArchive, EntryFailuresAreReported) {
  vqtest::ScratchDir dir;
  writeText(dir / "a.txt", "a");
  ZipArchive zip((dir / "z.zip").string());
  EXPECT_FALSE(zip.writeFileAtPath((dir / "a.txt").string(), std::nullopt, -1));  // not open
  ASSERT_TRUE(zip.open());
  EXPECT_TRUE(zip.writeFileAtPath((dir / "a.txt").string(), std::nullopt, -1));
  EXPECT_FALSE(zip.writeFileAtPath((dir / "missing.txt").string(), std::nullopt, -1));
  EXPECT_FALSE(zip.writeFileAtPath((dir / "a.txt").string(), "b.txt", -1, std::string("secret")));
  EXPECT_FALSE(zip.writeFolderAtPath((dir / "a.txt").string(), "notafolder"));
  EXPECT_TRUE(zip.close());
  EXPECT_FALSE(zip.close());
  EXPECT_EQ(names(centralDirectory(vqtest::readFile(dir / "z.zip"))), std::vector<std::string>{"a.txt"});
}

// A minimal word-processing package made from the writer and the property
// serialisers; LibreOffice must open it.
void writeMinimalDocx(const fs::path& work) {
  // Each part gets its own writer in its own block, and writeEndDocument closes whatever elements
  // are still open.
  fs::create_directories(work / "_rels");
  fs::create_directories(work / "word");
  {
    auto x = XMLFileWriter::initWithPath((work / "[Content_Types].xml").string());
    x->writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
    x->writeStartElement("Types");
    // xmlns is written as a plain attribute instead of bound with setPrefix, so Types carries the
    // default namespace unprefixed.
    x->writeAttribute("xmlns", gl_namespace_contentTypes);
    x->writeStartElement("Default");
    x->writeAttribute("Extension", "rels");
    x->writeAttribute("ContentType", gl_contentType_relationships);
    x->writeEndElement();
    x->writeStartElement("Default");
    x->writeAttribute("Extension", "xml");
    x->writeAttribute("ContentType", gl_contentType_xml);
    x->writeEndElement();
    x->writeStartElement("Override");
    x->writeAttribute("PartName", "/word/document.xml");
    x->writeAttribute("ContentType", gl_contentType_wordDocument);
    x->writeEndDocument();
  }
  {
    auto x = XMLFileWriter::initWithPath((work / "_rels/.rels").string());
    x->writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
    x->writeStartElement("Relationships");
    x->writeAttribute("xmlns", VQOpenXMLNameSpace::nameSpace_Rels());
    x->writeStartElement("Relationship");
    x->writeAttribute("Id", "rId1");
    x->writeAttribute("Type", gl_relType_officeDocument);
    x->writeAttribute("Target", "word/document.xml");
    x->writeEndDocument();
  }
  {
    auto x = XMLFileWriter::initWithPath((work / "word/document.xml").string());
    // Both prefixes are bound before the first start tag, so both are declared on w:document.
    x->setPrefix("w", gl_namespace_xmlns_w);
    x->setPrefix("r", gl_namespace_xmlns_r);
    x->writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
    x->writeStartElementWithNamespace(gl_namespace_xmlns_w, "document");
    x->writeAttributeWithNamespace(gl_namespace_xml, "space", "preserve");
    x->writeStartElementWithNamespace(gl_namespace_xmlns_w, "body");
    x->writeStartElementWithNamespace(gl_namespace_xmlns_w, "p");
    // The same section goes into the paragraph properties and, after a page size and margins are
    // set, is written again to close the body.
    VQDocx_SectPr section = VQDocxUtilities::defaultSectPropertyHiden();
    VQDocxUtilities::WritePProperty(VQDocxUtilities::defaultPProperty(), VQDocxUtilities::defaultRProperty(), section,
                                    VQDocxUtilities::defaultTabsProperty(), *x);
    x->writeStartElementWithNamespace(gl_namespace_xmlns_w, "r");
    VQDocx_RPr run = VQDocxUtilities::defaultRProperty();
    run.b = 1;
    VQDocxUtilities::WriteRProperty(run, *x);
    x->writeStartElementWithNamespace(gl_namespace_xmlns_w, "t");
    x->writeCharacters("Hello <package> & \xF0\x9F\x98\x80");
    x->writeEndElement();
    x->writeEndElement();
    x->writeEndElement();
    section.pgSz = {612, 792};
    section.pgMar = {72, 72, 72, 72, 36, 36, 0};
    VQDocxUtilities::WriteSectProperty(section, *x);
    x->writeEndDocument();
  }
}

// unzip and, if it is installed, xmllint must pass. Without soffice, the test is skipped after
// those checks.
TEST(VQOutputWriterEndToEnd, HandBuiltDocxOpensInLibreOffice) {
  vqtest::ScratchDir dir;
  const fs::path work = dir / "work";
  writeMinimalDocx(work);
  const fs::path docx = dir / "hello.docx";
  ASSERT_TRUE(VQOutputWriter::CreateZipFileAtPath(
      docx.string(), {(work / "_rels").string(), (work / "[Content_Types].xml").string(), (work / "word").string()}));
  std::string report;
  ASSERT_EQ(vqtest::runCommand("unzip -t '" + docx.string() + "' 2>&1", &report), 0) << report;
  if (vqtest::runCommand("command -v xmllint >/dev/null 2>&1") == 0) {
    EXPECT_EQ(vqtest::runCommand("xmllint --noout '" + (work / "word/document.xml").string() + "' 2>&1", &report), 0)
        << report;
  }

  if (vqtest::runCommand("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "pdf");
  // soffice exits 0 even when it fails to convert: the PDF is the proof.
  vqtest::runCommand("HOME='" + (dir / "home").string() +
                     "' " VQTEST_HANG_LIMIT "soffice --headless --convert-to pdf --outdir '" + (dir / "pdf").string() +
                     "' '" + docx.string() + "' >/dev/null 2>&1");
  const fs::path pdf = dir / "pdf/hello.pdf";
  ASSERT_TRUE(fs::exists(pdf)) << "LibreOffice did not convert the package";
  std::string info;
  ASSERT_EQ(vqtest::runCommand("pdfinfo '" + pdf.string() + "'", &info), 0);
  const size_t pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  // Reads the number after the six characters of "Pages:" and requires exactly one page.
  EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 1) << info;
  std::string text;
  vqtest::runCommand("pdftotext '" + pdf.string() + "' -", &text);
  // The escaped markup characters must come back from the PDF as written.
  EXPECT_NE(text.find("Hello <package> &"), std::string::npos) << text;
}

}  // namespace
