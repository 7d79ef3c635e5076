/*
 * Assembles one spreadsheet conversion in a temporary work folder and then publishes it.
 * writeDocumentBegin lists the workbook's relationships. writePage is called from worker threads:
 * it writes each page's worksheet, hands it to the all-in-one sheet in page order, or writes it as
 * a UTF-16 CSV table. writeDocumentPageTempInOrderIfReady reports progress. packetZipFileIfNeed
 * comes last: it writes the remaining package parts and zips them into the destination, or moves
 * the folder of tables into place, and removes the work folder in every case. Two mutexes guard
 * the shared state: lock_ covers the counters, the relationship list and the page error, and
 * aiosLock_ covers the pages waiting for the single sheet.
 */
#include "xlsx/VQExcelDocument.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>

#include "common/VQPDFPathUtilities.h"
#include "common/VQResources.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/VQOutputWriter.h"
#include "office/XMLFileWriter.h"
#include "pdf/docinfo/VQPDFInfo.h"
#include "platform/files/VQSaveStop.h"
#include "platform/files/VQTemporarySibling.h"
#include "platform/text/Utf8.h"
#include "xlsx/VQExcelPage.h"

namespace vq {

namespace fs = std::filesystem;

namespace {
// Relationship and namespace URIs of the Open Packaging Conventions and SpreadsheetML parts that
// this file writes itself.
constexpr std::string_view kRelTheme = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
constexpr std::string_view kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
constexpr std::string_view kRelSharedStrings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
constexpr std::string_view kRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
constexpr std::string_view kRelCore =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
constexpr std::string_view kRelExtended =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties";
constexpr std::string_view kNsContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
constexpr std::string_view kNsExtended = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";

// The theme comes from the resource bundle and may be absent. writeDocumentBegin,
// writeContentTypes and writePackageParts each ask again, so the relationship, the content type
// and the copied file either all appear or none does.
std::optional<std::string> themeResource() { return VQResourcePath("VQTabulette", "theme1.xml"); }

// Writes a part; false when the file cannot be made or written.
template <typename F>
bool writePart(const std::string& path, F&& body) {
  // The parent folder is made first so that nested parts such as "docProps/core.xml" or
  // "xl/_rels/..." can be opened on a fresh work folder.
  VQPDFPathUtilities::createFolderIfNeed(fs::path(path).parent_path().string());
  auto w = XMLFileWriter::initWithPath(path);
  if (!w) return false;
  // An exception thrown by the writer or by `body` becomes a false result, so callers only need to
  // check the bool.
  try {
    w->writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes");
    body(*w);
    w->writeEndDocument();
    w->closeFile();
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Writes `<name>text</name>` in the current default namespace.
void element(XMLFileWriter& w, std::string_view name, std::string_view text) {
  w.writeStartElement(name);
  w.writeCharacters(text);
  w.writeEndElement();
}

// The same as the overload above, but the element is qualified by `ns`, whose prefix must already
// have been set with setPrefix.
void element(XMLFileWriter& w, std::string_view ns, std::string_view name, std::string_view text) {
  w.writeStartElementWithNamespace(ns, name);
  w.writeCharacters(text);
  w.writeEndElement();
}

// Encodes UTF-8 as UTF-16 little-endian behind an FF FE byte-order mark. Code points from U+10000
// up become surrogate pairs. For example, U+1F600 gives v = 0xF600, a high unit of 0xD800 + 0x3D =
// 0xD83D and a low unit of 0xDC00 + 0x200 = 0xDE00.
std::string toUtf16LE(std::string_view text) {
  std::string out = "\xFF\xFE";  // byte-order mark
  // Each 16-bit unit is written low byte first, which is what makes the output little-endian.
  auto put = [&out](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  for (char32_t c : text::utf8ToCodePoints(text)) {
    if (c >= 0x10000) {
      const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
      put(0xD800 + (v >> 10));
      put(0xDC00 + (v & 0x3FF));
    } else {
      put(static_cast<uint32_t>(c));
    }
  }
  return out;
}

// The package's relationships: the workbook and the two property parts.
bool WritePackageRelationships(const std::string& root) {
  return writePart(root + "/_rels/.rels", [](XMLFileWriter& w) {
    w.setPrefix("", VQOpenXMLNameSpace::nameSpace_Rels());
    w.writeStartElementWithNamespace(VQOpenXMLNameSpace::nameSpace_Rels(), "Relationships");
    const std::pair<std::string_view, std::string_view> rels[] = {
        {kRelOfficeDocument, "xl/workbook.xml"}, {kRelCore, "docProps/core.xml"}, {kRelExtended, "docProps/app.xml"}};
    // The ids are positional: rId1 is the workbook, rId2 the core properties and rId3 the app
    // properties.
    int id = 1;
    for (const auto& [type, target] : rels) {
      w.writeStartElement("Relationship");
      w.writeAttribute("Id", fmt::format("rId{}", id++));
      w.writeAttribute("Type", type);
      w.writeAttribute("Target", target);
      w.writeEndElement();
    }
  });
}

bool WriteCoreProperties(const std::string& root, const VQPDFInfo* info) {
  return writePart(root + "/docProps/core.xml", [&](XMLFileWriter& w) {
    const auto cp = VQOpenXMLNameSpace::nameSpace_cp(), dc = VQOpenXMLNameSpace::nameSpace_dc(),
               dcterms = VQOpenXMLNameSpace::nameSpace_dcterms(), xsi = VQOpenXMLNameSpace::nameSpace_xsi();
    w.setPrefix("cp", cp);
    w.setPrefix("dc", dc);
    w.setPrefix("dcterms", dcterms);
    w.setPrefix("dcmitype", VQOpenXMLNameSpace::nameSpace_dcmitype());
    w.setPrefix("xsi", xsi);
    w.writeStartElementWithNamespace(cp, "coreProperties");
    // With no document info, every descriptive field is written as an empty element instead of
    // being left out. The creator is also empty when the info has no author.
    element(w, dc, "title", info ? info->title : "");
    element(w, dc, "subject", info ? info->subject : "");
    element(w, dc, "creator", info && info->author ? *info->author : "");
    element(w, cp, "keywords", info ? info->keywords : "");
    element(w, dc, "description", info ? info->note : "");
    element(w, cp, "lastModifiedBy", "Tabulette");
    // The time is taken once, so "created" and "modified" always carry the same UTC timestamp in
    // W3CDTF form.
    const std::string now = VQExcelDocument::formatedDate(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    for (const char* name : {"created", "modified"}) {
      w.writeStartElementWithNamespace(dcterms, name);
      w.writeAttributeWithNamespace(xsi, "type", "dcterms:W3CDTF");
      w.writeCharacters(now);
      w.writeEndElement();
    }
  });
}

}  // namespace

// Makes a new temporary root for the work folder and registers it as pending work. It also creates
// the worksheets folder up front for workbooks. With the all-in-one sheet enabled,
// totalSheetPages_ is forced to 1, so only one worksheet is listed whatever the page count.
VQExcelDocument::VQExcelDocument(const std::string& destPath, uint64_t totalPages, const VQExcelOptions& options,
                                 bool isExcel)
    : manager_(options), savedFilePath_(destPath), totalSheetPages_(totalPages), isExcel_(isExcel) {
  tempRoot_ = VQPDFPathUtilities::tempFolder();
  pendingWork_ = VQPendingPath(tempRoot_, VQPendingPath::Kind::Work);
  // Named for itself, not after the destination (which may be ".." or a
  // name as long as names go): the folder it lies in is new.
  savedWorkFolder_ = tempRoot_ + "/Tables";
  VQPDFPathUtilities::createFolderIfNeed(isExcel_ ? savedWorkFolder_ + "/xl/worksheets" : savedWorkFolder_);
  if (manager_.isAllInOneSheetEnabled()) totalSheetPages_ = 1;
  // Both writers share the work folder with the package parts, and the shared strings are told
  // whether this is a workbook or a CSV conversion.
  aiosWriter_ = std::make_unique<VQExcelAIOSWriter>(savedWorkFolder_);
  sharedStrings_ = std::make_unique<VQExcelSharedStrings>(savedWorkFolder_, manager_, isExcel_);
}

// A document that was never saved takes its work folder with it.
VQExcelDocument::~VQExcelDocument() { removeWorkFolder(); }

bool VQExcelDocument::isExcelConvert() const { return isExcel_; }

int64_t VQExcelDocument::writePagesCount() const {
  std::lock_guard g(lock_);
  return writePagesCount_;
}

// Must run before any page is written. The worksheets take the first ids, then the theme (when
// bundled), styles and shared strings. With three sheets that gives rId1 to rId3 for the sheets,
// rId4 for the theme, rId5 for styles and rId6 for shared strings.
void VQExcelDocument::writeDocumentBegin() {
  std::lock_guard g(lock_);
  excelRelationships_.clear();
  for (uint64_t i = 1; i <= totalSheetPages_; ++i)
    excelRelationships_.emplace_back(VQOpenXMLNameSpace::nameSpace_Rels_WorkSheet(),
                                     fmt::format("worksheets/sheet{}.xml", i));
  // A package names its theme only when the bundle has one to copy.
  if (themeResource()) excelRelationships_.emplace_back(kRelTheme, "theme/theme1.xml");
  excelRelationships_.emplace_back(kRelStyles, "styles.xml");
  excelRelationships_.emplace_back(kRelSharedStrings, "sharedStrings.xml");
  // Both counters start equal, so the first progress call after this reports nothing new until a
  // page has been written.
  writePagesCount_ = 1;
  reportedPagesCount_ = 1;
}

// The count goes up under lock_ before the work is done, so progress counts a page even if writing
// it then fails.
void VQExcelDocument::writePage(VQExcelPage& page) {
  {
    std::lock_guard g(lock_);
    ++writePagesCount_;
  }
  if (isExcelConvert()) {
    page.creatSheet();
    // The page's columns, rows and merged cells are moved into the pending map, so the page object
    // no longer holds them after this call.
    if (manager_.isAllInOneSheetEnabled()) {
      {
        std::lock_guard g(aiosLock_);
        aiosPending_[page.pageNumber()] =
            VQExcelAIOSPage{std::move(page.columns), std::move(page.sheetRows), std::move(page.mergeCells)};
      }
      collectAIOSPagesInOrder(false);
    } else if (!page.writeSheetXML()) {
      std::lock_guard g(lock_);
      pageWriteError_ = fmt::format("Can't write the worksheet of page {}", page.pageNumber());
    }
    return;
  }
  // A page without text still gets its (empty) table: the folder shows one
  // table per page converted.
  const std::string text = page.creatCSV().value_or("");
  const std::string path = fmt::format("{}/Table {}.csv", savedWorkFolder_, page.pageNumber());
  // The table is written as UTF-16LE with a byte-order mark, one "Table N.csv" per page, named by
  // page number.
  if (!VQPDFPathUtilities::writeFileAtomically(path, toUtf16LE(text))) {
    std::lock_guard g(lock_);
    pageWriteError_ = "Can't write the table " + path;
  }
}

// This only matters for the all-in-one sheet. There it inserts an empty page so that
// collectAIOSPagesInOrder can move past the gap. emplace leaves an entry alone if one is already
// there for this page.
void VQExcelDocument::skipPage(uint64_t pageNumber) {
  if (!manager_.isAllInOneSheetEnabled()) return;
  {
    std::lock_guard g(aiosLock_);
    aiosPending_.emplace(pageNumber, VQExcelAIOSPage{});
  }
  collectAIOSPagesInOrder(false);
}

void VQExcelDocument::collectAIOSPagesInOrder(bool all) {
  std::lock_guard g(aiosLock_);
  // Pages are taken in ascending key order while the smallest waiting page is at most aiosNext_.
  // For example, with aiosNext_ = 2 and pages {3, 4} waiting, nothing moves until page 2 arrives
  // or is skipped. After that, pages 2, 3 and 4 go in one pass.
  while (!aiosPending_.empty() && (all || aiosPending_.begin()->first <= aiosNext_)) {
    auto node = aiosPending_.extract(aiosPending_.begin());
    if (manager_.isAllInOneSheetAddToRow()) aiosWriter_->collectPageXMLToRow(node.mapped());
    else aiosWriter_->collectPageXMLToColumn(node.mapped());
    // std::max stops a page numbered below aiosNext_ from moving the cursor backwards.
    aiosNext_ = std::max(aiosNext_, node.key() + 1);
  }
}

// Returns true when the shared strings flushed something, or when more pages were written since
// the last call. It then remembers the current count, so each page is reported once.
bool VQExcelDocument::writeDocumentPageTempInOrderIfReady() {
  const bool flushed = sharedStrings_->writeInOrderIfReady();
  // Pages that add no shared string (tables, pages without text) are progress too.
  std::lock_guard g(lock_);
  const bool more = writePagesCount_ != reportedPagesCount_;
  reportedPagesCount_ = writePagesCount_;
  return flushed || more;
}

// Converts to UTC with gmtime_r. tm_year counts from 1900 and tm_mon from 0, hence the +1900 and
// +1. Zero seconds gives "1970-01-01T00:00:00Z".
std::string VQExcelDocument::formatedDate(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// The defaults cover parts by extension. The overrides name each fixed part and one worksheet for
// each of sheet1 to sheetN, where N is totalSheetPages_, matching the relationships written by
// writeDocumentBegin.
bool VQExcelDocument::writeContentTypes(const std::string& root, bool hasTheme) const {
  return writePart(root + "/[Content_Types].xml", [&](XMLFileWriter& w) {
    w.setPrefix("", kNsContentTypes);
    w.writeStartElementWithNamespace(kNsContentTypes, "Types");
    const std::pair<std::string_view, std::string_view> defaults[] = {
        {"xml", "application/xml"},
        {"jpeg", "image/jpeg"},
        {"png", "image/png"},
        {"rels", "application/vnd.openxmlformats-package.relationships+xml"}};
    for (const auto& [ext, type] : defaults) {
      w.writeStartElement("Default");
      w.writeAttribute("Extension", ext);
      w.writeAttribute("ContentType", type);
      w.writeEndElement();
    }
    std::vector<std::pair<std::string, std::string>> overrides = {
        {"/xl/sharedStrings.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"},
        {"/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"}};
    if (hasTheme)
      overrides.emplace_back("/xl/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml");
    overrides.emplace_back("/xl/workbook.xml",
                           "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    overrides.emplace_back("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    overrides.emplace_back("/docProps/app.xml",
                           "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    for (uint64_t i = 1; i <= totalSheetPages_; ++i)
      overrides.emplace_back(fmt::format("/xl/worksheets/sheet{}.xml", i),
                             "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    for (const auto& [part, type] : overrides) {
      w.writeStartElement("Override");
      w.writeAttribute("PartName", part);
      w.writeAttribute("ContentType", type);
      w.writeEndElement();
    }
  });
}

// HeadingPairs says there is one "worksheet" group holding totalSheetPages_ sheets. TitlesOfParts
// then lists that many "Sheet N" names, so the two counts agree.
bool VQExcelDocument::writeAppProperties(const std::string& root, const VQPDFInfo* info) const {
  return writePart(root + "/docProps/app.xml", [&](XMLFileWriter& w) {
    const auto vt = VQOpenXMLNameSpace::nameSpace_vt();
    w.setPrefix("vt", vt);
    w.setPrefix("", kNsExtended);
    w.writeStartElementWithNamespace(kNsExtended, "Properties");
    element(w, "Application", "Microsoft Excel");
    element(w, "DocSecurity", "0");
    element(w, "ScaleCrop", "false");
    w.writeStartElement("HeadingPairs");
    w.writeStartElementWithNamespace(vt, "vector");
    w.writeAttribute("size", "2");
    w.writeAttribute("baseType", "variant");
    w.writeStartElementWithNamespace(vt, "variant");
    element(w, vt, "lpstr", "worksheet");
    w.writeEndElement();
    w.writeStartElementWithNamespace(vt, "variant");
    element(w, vt, "i4", fmt::format("{}", totalSheetPages_));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement("TitlesOfParts");
    w.writeStartElementWithNamespace(vt, "vector");
    w.writeAttribute("size", fmt::format("{}", totalSheetPages_));
    w.writeAttribute("baseType", "lpstr");
    for (uint64_t i = 1; i <= totalSheetPages_; ++i) element(w, vt, "lpstr", fmt::format("Sheet {}", i));
    w.writeEndElement();
    w.writeEndElement();
    // The extended properties reuse the document info: its creator goes in Company and its
    // producer in Manager, and both are empty without info.
    element(w, "Company", info && info->creator ? *info->creator : "");
    element(w, "Manager", info ? info->producer : "");
    element(w, "LinksUpToDate", "false");
    element(w, "SharedDoc", "false");
    element(w, "HyperlinksChanged", "false");
    element(w, "AppVersion", "12.0000");
  });
}

// Must run before writeWorkbook. It refills sheetIdsList_ with the ids given to worksheet
// relationships, in order, and the workbook's sheet entries refer to them.
bool VQExcelDocument::writeWorkbookRelationships(const std::string& root) {
  return writePart(root + "/xl/_rels/workbook.xml.rels", [&](XMLFileWriter& w) {
    sheetIdsList_.clear();
    w.setPrefix("", VQOpenXMLNameSpace::nameSpace_Rels());
    w.writeStartElementWithNamespace(VQOpenXMLNameSpace::nameSpace_Rels(), "Relationships");
    size_t k = 1;
    for (const auto& [type, target] : excelRelationships_) {
      const std::string id = fmt::format("rId{}", k++);
      w.writeStartElement("Relationship");
      w.writeAttribute("Id", id);
      w.writeAttribute("Type", type);
      w.writeAttribute("Target", target);
      w.writeEndElement();
      if (type == VQOpenXMLNameSpace::nameSpace_Rels_WorkSheet()) sheetIdsList_.push_back(id);
    }
  });
}

bool VQExcelDocument::writeWorkbook(const std::string& root) const {
  return writePart(root + "/xl/workbook.xml", [&](XMLFileWriter& w) {
    const auto main = VQOpenXMLNameSpace::nameSpace_SpreadSheetml2006Main();
    const auto r = VQOpenXMLNameSpace::nameSpace_r();
    w.setPrefix("r", r);
    w.setPrefix("", main);
    w.writeStartElementWithNamespace(main, "workbook");
    w.writeStartElement("fileVersion");
    w.writeAttribute("appName", "xl");
    w.writeAttribute("lastEdited", "4");
    w.writeAttribute("lowestEdited", "4");
    w.writeAttribute("rupBuild", "4506");
    w.writeEndElement();
    w.writeStartElement("workbookPr");
    w.writeAttribute("defaultThemeVersion", "124226");
    w.writeEndElement();
    w.writeStartElement("bookViews");
    w.writeStartElement("workbookView");
    for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{{"xWindow", "240"},
                                                                                         {"yWindow", "15"},
                                                                                         {"windowWidth", "11670"},
                                                                                         {"windowHeight", "9480"},
                                                                                         {"activeTab", "0"}})
      w.writeAttribute(k, v);
    w.writeEndElement();
    w.writeEndElement();
    w.writeStartElement("sheets");
    // Sheet names and sheetIds are numbered from 1 in relationship order. The i-th entry of
    // sheetIdsList_ ties each sheet to its part.
    for (size_t i = 0; i < sheetIdsList_.size(); ++i) {
      w.writeStartElement("sheet");
      w.writeAttribute("name", fmt::format("Sheet {}", i + 1));
      w.writeAttribute("sheetId", fmt::format("{}", i + 1));
      w.writeAttributeWithNamespace(r, "id", sheetIdsList_[i]);
      w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement("calcPr");
    w.writeAttribute("calcId", "125725");
    w.writeEndElement();
  });
}

// Writes the parts in a fixed order: package relationships, content types, properties, workbook
// relationships, shared strings, styles, theme, workbook, then the sheets. The workbook needs the
// ids collected by writeWorkbookRelationships. Each step runs only while nothing has failed and no
// stop has been asked for.
bool VQExcelDocument::writePackageParts(const std::shared_ptr<const pdf::Document>& document) {
  const std::string& root = savedWorkFolder_;
  const auto info = VQPDFInfo::initWithCGPDFDocument(document);
  const auto theme = themeResource();
  bool ok = true;
  // Whether to go on to the next part: not after a failure, nor once the
  // conversion was stopped (the package then replaces nothing).
  const auto next = [&] { return ok && !VQSaveStop::requested(); };
  ok = next() && WritePackageRelationships(root);
  ok = next() && writeContentTypes(root, theme.has_value());
  ok = next() && writeAppProperties(root, info.get());
  ok = next() && WriteCoreProperties(root, info.get());
  ok = next() && writeWorkbookRelationships(root);

  // The shared strings are always closed, even after a failure or a stop, and their own result is
  // combined with the earlier ones.
  ok = sharedStrings_->writeStringItemsEnd() && ok;
  ok = next() && excelStyle_.writeStyleTo(root, manager_);
  if (next() && theme) {
    VQPDFPathUtilities::createFolderIfNeed(root + "/xl/theme");
    std::error_code ec;
    // A failed copy sets ok to false. Without a theme resource there is nothing to copy, and the
    // theme is not listed anywhere either.
    fs::copy_file(*theme, root + "/xl/theme/theme1.xml", fs::copy_options::overwrite_existing, ec);
    ok = !ec;
  }

  ok = next() && writeWorkbook(root);

  if (next() && manager_.isAllInOneSheetEnabled()) {
    // With `all`, pages that are still waiting go into the single sheet whatever gaps remain,
    // before the sheet is written.
    collectAIOSPagesInOrder(true);
    ok = aiosWriter_->writeSheetXML(manager_);
  }
  // Every listed worksheet must exist: a page that never arrived gets an empty one.
  for (uint64_t i = 1; next() && i <= totalSheetPages_; ++i) {
    const std::string sheet = fmt::format("{}/xl/worksheets/sheet{}.xml", root, i);
    // Empty columns, rows and merged cells produce a valid empty worksheet in place of the missing
    // page.
    if (!fs::exists(sheet)) ok = VQExcelPage::WriteWorksheet(sheet, {}, {}, {}, manager_);
  }
  // A stop asked for after the last part still makes the result false, so nothing replaces the
  // destination.
  return next();
}

// Takes one of three paths: a recorded page error fails at once, CSV moves the folder of tables
// into place, and a workbook writes its parts and zips them. The work folder is removed whichever
// path is taken.
bool VQExcelDocument::packetZipFileIfNeed(const std::shared_ptr<const pdf::Document>& document, std::string* error) {
  VQPDFPathUtilities::createFolderIfNeed(savedWorkFolder_);
  bool ok = true;
  std::error_code ec;
  std::string pageError;
  {
    std::lock_guard g(lock_);
    pageError = pageWriteError_;
  }
  if (!pageError.empty()) {
    // A page whose part could not be written would be missing from the output.
    sharedStrings_->writeStringItemsEnd();
    if (error) *error = pageError;
    ok = false;
  } else if (!isExcelConvert()) {
    sharedStrings_->writeStringItemsEnd();
    // The destination becomes the folder of tables. It replaces a file, or
    // the tables of an earlier conversion, once they are all written; a
    // folder holding anything else is left alone.
    if (!VQExcelDocument::IsReplaceableTablesDestination(savedFilePath_)) {
      if (error) *error = "Can't save the tables: a folder of other files exists at " + savedFilePath_;
      ok = false;
    } else if (!VQSaveStop::requested()) {
      // Moved (or copied, from another file system) beside the destination
      // first, so the last step is a rename there.
      auto fresh = VQTemporarySibling::folder(savedFilePath_);
      // Each entry is renamed into a fresh folder beside the destination. When the rename fails,
      // for example across file systems, the entry is copied recursively. The loop stops at the
      // first error or as soon as a stop is requested.
      for (fs::directory_iterator it(savedWorkFolder_, ec), end; fresh && !ec && it != end; it.increment(ec)) {
        const fs::path to = fs::path(fresh->path()) / it->path().filename();
        fs::rename(it->path(), to, ec);
        if (ec) fs::copy(it->path(), to, fs::copy_options::recursive, ec);
        if (ec || VQSaveStop::requested()) break;
      }
      // The destination is only replaced after every entry has moved, the commit has begun and no
      // stop has come. On any failure it keeps its earlier content.
      if (!fresh || ec || VQSaveStop::requested() || !fresh->beginCommit() ||
          !VQPDFPathUtilities::replaceWith(fresh->path(), savedFilePath_)) {
        if (error) *error = "Can't save the tables at " + savedFilePath_;
        ok = false;
      } else {
        fresh->committed();
      }
    } else {
      ok = false;
    }
  } else {
    ok = writePackageParts(document);
    if (!ok) {
      if (error) *error = "Can't write the parts of " + savedFilePath_;
    } else {
      // Only these four top-level entries are zipped, so nothing else that may be in the work
      // folder goes into the package.
      const std::vector<std::string> paths = {savedWorkFolder_ + "/_rels", savedWorkFolder_ + "/[Content_Types].xml",
                                              savedWorkFolder_ + "/docProps", savedWorkFolder_ + "/xl"};
      ok = !VQSaveStop::requested() && VQOutputWriter::CreateZipFileAtPath(savedFilePath_, paths);
      if (!ok && error) *error = "Can't write the file " + savedFilePath_ + ": " + VQOutputWriter::LastFailure();
    }
  }
  removeWorkFolder();
  return ok;
}

// symlink_status does not follow links, so a symbolic link counts as neither a folder nor a
// regular file and is refused. A missing path, or an empty folder, can be replaced. A folder
// holding "Table 1.csv" and "notes.txt" cannot.
bool VQExcelDocument::IsReplaceableTablesDestination(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (!fs::exists(status)) return true;
  if (!fs::is_directory(status)) return fs::is_regular_file(status);
  for (const auto& entry : fs::directory_iterator(path, ec)) {
    const std::string name = entry.path().filename().string();
    // Every entry must be a regular file whose name starts with "Table " and ends in ".csv". A
    // subfolder, or a file of any other name, refuses the whole folder.
    if (!entry.is_regular_file(ec) || name.rfind("Table ", 0) != 0 || entry.path().extension() != ".csv") return false;
  }
  return !ec;
}

// Removes the whole temporary root, not just the Tables folder, and then releases the pending-work
// registration for it.
void VQExcelDocument::removeWorkFolder() {
  VQRemoveTree(tempRoot_);
  tempRoot_.clear();
  pendingWork_.release();
}

}  // namespace vq
