#include "office/docx/VQDocxDocument.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/VQPDFPathUtilities.h"
#include "common/VQRandomString.h"
#include "common/VQResources.h"
#include "office/VQNumberFormat.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "office/docx/VQDocxDocumentPage.h"
#include "office/docx/VQDocxUtilities.h"
#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/files/VQSaveStop.h"

namespace vq {

std::atomic<int64_t> gl_wordVersion{2006};

namespace {

namespace fs = std::filesystem;

std::string lastPathComponent(const std::string& path) { return fs::path(path).filename().string(); }

// A page's part file is read back this much at a time.
constexpr size_t kPartFileBlock = 64 * 1024;

// Removes a page's part file; nothing for none.
void removePartFile(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  fs::remove(path, ec);
}

std::unique_ptr<XMLFileWriter> openPart(const std::string& path) {
  auto writer = XMLFileWriter::initWithPath(path);
  if (!writer) throw VQDocxDocumentException(fmt::format("Can't create the package part {}", path));
  return writer;
}

// The file of the part the archive names `entry` in the work folder. The
// parts lie side by side there, their folders in their file names: the
// folders a package names would be made for a few small files each and
// taken down again, which costs the file system more than the files.
std::string partFileIn(const std::string& workFolder, std::string_view entry) {
  std::string name(entry);
  std::replace(name.begin(), name.end(), '/', '!');
  return workFolder + "/" + name;
}

// The template file of a part that is the same in every package, zipped
// where it lies: copied into the work folder first, each cost the file
// system a file made, renamed and removed.
std::string templateFile(const std::string& templateName) {
  const auto source = VQDocxDocument::pathForDocxTemplatesResources(templateName);
  if (!source) throw VQDocxDocumentException(fmt::format("The DOCX template \"{}\" is missing", templateName));
  std::error_code ec;
  if (!fs::is_regular_file(*source, ec) || fs::file_size(*source, ec) == 0 || ec)
    throw VQDocxDocumentException(fmt::format("Can't read the DOCX template {}", *source));
  return *source;
}

void startPart(XMLFileWriter& writer) { writer.writeStartDocumentWithEncodingAndVersion("UTF-8", "1.0", "yes"); }

// A relationship Id is an XML ID: keep letters, digits, '_', '-' and '.'.
std::string idSafe(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
    if (!ok) c = '_';
  }
  return out;
}

void textElement(XMLFileWriter& writer, std::string_view name, std::string_view text) {
  writer.writeStartElement(name);
  writer.writeCharacters(text);
  writer.writeEndElement();
}

void valElement(XMLFileWriter& writer, std::string_view name, std::string_view attribute, std::string_view value) {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, name);
  writer.writeAttributeWithNamespace(gl_namespace_xmlns_w, attribute, value);
  writer.writeEndElement();
}

bool hasStylesWithEffects() { return gl_wordVersion.load() >= 2009; }

// A document view as WordprocessingML names it; the page view is "print"
// (print layout).
std::string_view settingsView(std::string_view view) {
  for (std::string_view known : {"none", "print", "outline", "masterPages", "normal", "web"})
    if (view == known) return known;
  return "print";
}

}  // namespace

std::shared_ptr<VQDocxDocument> VQDocxDocument::initWithPath(const std::string& path, int64_t toTotalPages) {
  // The work folder is the fresh "Temp-" folder itself, its parts beside the
  // pages' part files: a folder of its own would be one more to make and
  // take down. The parts are named by their entries, never after the
  // destination, whose name may be ".." or as long as a name can be.
  const std::string tempFolder = VQPDFPathUtilities::tempFolder();
  if (!VQPDFPathUtilities::createFolderIfNeed(tempFolder)) {
    std::error_code ec;
    fs::remove_all(tempFolder, ec);
    throw VQDocxDocumentException(fmt::format("Can't create the work folder {}", tempFolder));
  }
  return std::shared_ptr<VQDocxDocument>(new VQDocxDocument(path, tempFolder, tempFolder, toTotalPages));
}

VQDocxDocument::VQDocxDocument(std::string path, std::string tempFolder, std::string workFolder, int64_t total)
    : savedFilePath_(std::move(path)),
      savedWorkFolder_(std::move(workFolder)),
      savedTempFolder_(std::move(tempFolder)),
      pendingWork_(savedTempFolder_, VQPendingPath::Kind::Work),
      totalNumOfPages_(total) {
  std::snprintf(docxProperty_.view, sizeof docxProperty_.view, "%s", "page");
  docxProperty_.zoom = 120;
}

VQDocxDocument::~VQDocxDocument() {
  fileWriter_.reset();
  removeWorkFolder();
}

void VQDocxDocument::removeWorkFolder() {
  std::vector<std::string> media;
  {
    std::lock_guard lock(mutex_);
    media = docxMediaCollection_;
  }
  std::error_code ec;
  // Collected images belong to this document (the package reads them
  // where they are).
  for (const auto& path : media) fs::remove(path, ec);
  if (!savedTempFolder_.empty()) VQRemoveTree(savedTempFolder_);
  savedTempFolder_.clear();
  pendingWork_.release();
}

void VQDocxDocument::setDocumentWriterDefaults(XMLFileWriter& writer) {
  writer.setPrefix("w", gl_namespace_xmlns_w);
  writer.setPrefix("v", gl_namespace_xmlns_v);
  writer.setPrefix("r", gl_namespace_xmlns_r);
  writer.setPrefix("o", gl_namespace_xmlns_o);
  writer.setPrefix("wp", gl_namespace_xmlns_wp);
  writer.setPrefix("w10", gl_namespace_xmlns_w10);
  writer.setPrefix("ve", gl_namespace_xmlns_ve);
  writer.setPrefix("m", gl_namespace_xmlns_m);
  writer.setPrefix("wne", gl_namespace_xmlns_wne);
}

std::optional<std::string> VQDocxDocument::pathForDocxTemplatesResources(const std::string& name) {
  return VQResourcePath("VQVellumate", "Docx XML Templates/" + name);
}

void VQDocxDocument::writeDocumentBegin() {
  gl_wordVersion = 2006;
  writePagesCountTemp_ = 1;
  // The character set is a two-digit hexadecimal byte in WordprocessingML
  // ("00", ANSI); a single digit is not a valid value.
  docxFontTable_ = {{"Times New Roman", "00", "roman", "variable"}, {"Arial", "00", "swiss", "variable"}};
  {
    std::lock_guard lock(mutex_);
    writePagesCount_ = 1;
    for (const auto& [position, pending] : pendingPages_) removePartFile(pending.path);
    pendingPages_.clear();
    skippedPages_.clear();
    docxMediaCollection_.clear();
    docxRelationships_.clear();
    auto add = [&](std::string_view type, const char* target) {
      docxRelationships_.push_back(
          {fmt::format("rId{}", docxRelationships_.size() + 1), std::string(type), std::string(target)});
    };
    add(gl_relType_styles, "styles.xml");
    add(gl_relType_fontTable, "fontTable.xml");
    add(gl_relType_theme, "theme/theme1.xml");
    add(gl_relType_settings, "settings.xml");
    add(gl_relType_webSettings, "webSettings.xml");
    if (hasStylesWithEffects()) add(gl_relType_stylesWithEffects, "stylesWithEffects.xml");
  }

  fileWriter_.reset();
  fileWriter_ = openPart(partPath("word/document.xml"));
  setDocumentWriterDefaults(*fileWriter_);
  startPart(*fileWriter_);
  fileWriter_->writeStartElementWithNamespace(gl_namespace_xmlns_w, "document");
  fileWriter_->writeAttributeWithNamespace(gl_namespace_xml, "space", "preserve");
  fileWriter_->writeStartElementWithNamespace(gl_namespace_xmlns_w, "body");
  // The body's start tag stays open until the first page or the end.
  bodyStartTagOpen_ = true;
}

bool VQDocxDocument::writeDocumentPageTemp(const std::shared_ptr<VQDocxDocumentPage>& page) {
  if (!page) return false;
  const int64_t position = page->wordPageIndex();
  // A page that others before it still hold back goes into a part file of
  // its own beside the work folder: a page's markup is many times the size
  // of its model, and held in memory it would wait there, page after page,
  // for the pages before it on other threads. The next page in order is
  // appended as soon as it is written, so it stays in memory, as every page
  // does with one page thread: making a file for it would only cost time.
  // Where no file can be made the markup waits in memory.
  PendingPage pending;
  std::unique_ptr<XMLFileWriter> writer;
  if (position != writePagesCountTemp_.load()) {
    pending.path = fmt::format("{}/page-{}.xml", savedTempFolder_, position);
    writer = XMLFileWriter::initWithPath(pending.path);
  }
  if (!writer) {
    pending.path.clear();
    writer = XMLFileWriter::initInMemory();
  }
  try {
    setDocumentWriterDefaults(*writer);
    // The page's markup uses the prefixes declared on word/document.xml.
    writer->pushNamespaceStack();
    page->writePageBegin();
    try {
      page->writePageWithXMLWriter(*writer);
    } catch (...) {
      page->writePageEnd();
      throw;
    }
    page->writePageEnd();
    writer->writeEndDocument();
  } catch (const XMLWriterException& e) {
    // The markup is incomplete: the page counts as not converted.
    VQDiagnose(VQDiagnosticCategory::Output, fmt::format("Can't write the DOCX page {}: {}", position, e.what()));
    writer.reset();
    removePartFile(pending.path);
    return false;
  } catch (...) {
    writer.reset();
    removePartFile(pending.path);
    throw;
  }
  // Recorded only now that the markup is whole, so the appending never takes
  // a half-written page.
  if (pending.path.empty()) pending.markup = writer->takeTextBlocks();
  writer.reset();
  std::lock_guard lock(mutex_);
  ++writePagesCount_;
  // A position written again replaces what it had.
  if (auto found = pendingPages_.find(position); found != pendingPages_.end() && found->second.path != pending.path)
    removePartFile(found->second.path);
  pendingPages_[position] = std::move(pending);
  return true;
}

void VQDocxDocument::skipDocumentPage(int64_t position) {
  std::lock_guard lock(mutex_);
  skippedPages_.insert(position);
}

void VQDocxDocument::finishBodyStartTagIfNeeded() {
  if (!bodyStartTagOpen_) return;
  fileWriter_->writeCloseElement(false);
  bodyStartTagOpen_ = false;
}

bool VQDocxDocument::appendReadyPages(bool final) {
  bool appended = false;
  int64_t n = writePagesCountTemp_;
  while (n <= totalNumOfPages_) {
    std::optional<PendingPage> page;
    bool skipped = false;
    {
      std::lock_guard lock(mutex_);
      if (auto found = pendingPages_.find(n); found != pendingPages_.end()) {
        page = std::move(found->second);
        pendingPages_.erase(found);
      }
      skipped = skippedPages_.count(n) > 0;
    }
    if (!page) {
      if (!skipped && !final) break;  // the next page in order is still being converted
      if (!skipped) VQDiagnose(VQDiagnosticCategory::Output, fmt::format("The DOCX page {} never arrived", n));
      ++n;
      continue;
    }
    if (page->path.empty()) {
      finishBodyStartTagIfNeeded();
      for (const auto& block : page->markup) fileWriter_->writeWrittenText(block);
      appended = true;
    } else if (appendPartFile(page->path)) {
      appended = true;
    } else {
      VQDiagnose(VQDiagnosticCategory::Output, fmt::format("Can't read the DOCX part file of page {}", n));
    }
    ++n;
  }
  writePagesCountTemp_ = n;
  return appended;
}

bool VQDocxDocument::appendPartFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    removePartFile(path);
    return false;
  }
  finishBodyStartTagIfNeeded();
  // What a page writer wrote is already cleaned: it is copied as it is, a
  // block at a time.
  std::string block(kPartFileBlock, '\0');
  bool failed = false;
  for (;;) {
    const size_t n = std::fread(block.data(), 1, block.size(), file);
    if (n > 0) fileWriter_->writeWrittenText(std::string_view(block.data(), n));
    if (n < block.size()) {
      failed = std::ferror(file) != 0;
      break;
    }
  }
  std::fclose(file);
  removePartFile(path);
  // Part of the page is in the main part already: the document cannot be
  // finished whole.
  if (failed) throw VQDocxDocumentException(fmt::format("Can't read the DOCX part file {}", path));
  return true;
}

bool VQDocxDocument::writeDocumentPageTempInOrderIfReady() {
  if (!fileWriter_ || writePagesCountTemp_ > totalNumOfPages_) return false;
  return appendReadyPages(false);
}

void VQDocxDocument::writeDocumentEnd() {
  if (!fileWriter_) throw VQDocxDocumentException("The DOCX main part is not open");
  appendReadyPages(true);
  XMLFileWriter& w = *fileWriter_;
  // The view and zoom go to word/settings.xml: WordprocessingML allows only
  // block content and the section properties in the body, and Word refuses a
  // main part that carries anything else there. Ending the body finishes its
  // start tag when no page came.
  bodyStartTagOpen_ = false;
  w.writeEndElement();  // body
  w.writeEndElement();  // document
  w.writeEndDocument();
  fileWriter_.reset();
}

std::string VQDocxDocument::collectImageWithPath(const std::string& imagePath) {
  const std::string name = lastPathComponent(imagePath);
  const std::string target = "media/" + name;
  std::lock_guard lock(mutex_);
  if (std::find(docxMediaCollection_.begin(), docxMediaCollection_.end(), imagePath) != docxMediaCollection_.end()) {
    for (const auto& rel : docxRelationships_)
      if (rel.Target == target && !rel.relastionID.empty()) return rel.relastionID;
  }
  docxMediaCollection_.push_back(imagePath);
  const std::string id = "rId_" + idSafe(fs::path(name).stem().string());
  docxRelationships_.push_back({id, std::string(gl_relType_image), target});
  return id;
}

void VQDocxDocument::removeCollectedImageWithRunImages(const std::vector<std::string>& imagePaths) {
  if (imagePaths.empty()) return;
  std::lock_guard lock(mutex_);
  for (const auto& path : imagePaths) {
    std::erase(docxMediaCollection_, path);
    const std::string target = "media/" + lastPathComponent(path);
    auto rel = std::find_if(docxRelationships_.begin(), docxRelationships_.end(),
                            [&](const VQDocxRelationship& r) { return r.Target == target; });
    if (rel != docxRelationships_.end()) docxRelationships_.erase(rel);
  }
}

void VQDocxDocument::setOutline(std::shared_ptr<const VQPDFOutLineManager> outline) {
  std::lock_guard lock(mutex_);
  outline_ = std::move(outline);
}

std::shared_ptr<const VQPDFOutLineManager> VQDocxDocument::outline() const {
  std::lock_guard lock(mutex_);
  return outline_;
}

int64_t VQDocxDocument::writePagesCount() const {
  std::lock_guard lock(mutex_);
  return writePagesCount_;
}

std::vector<VQDocxRelationship> VQDocxDocument::docxRelationships() const {
  std::lock_guard lock(mutex_);
  return docxRelationships_;
}

std::vector<std::string> VQDocxDocument::docxMediaCollection() const {
  std::lock_guard lock(mutex_);
  return docxMediaCollection_;
}

// ---- Package parts ----

void VQDocxDocument::packetZipFileIfNeed() {
  const std::string& wf = savedWorkFolder_;
  // The package's parts, in the order they are written; a stop is heard
  // between any two (and while they are zipped), and then nothing replaces
  // the destination.
  const std::function<void()> steps[] = {
      [&] {
        if (fileWriter_) throw VQDocxDocumentException("The DOCX main part is still open");
      },
      [&] { _docxWrite_Rels(wf); },
      [&] { _docxWrite_DocProps_app(wf); },
      [&] { _docxWrite_DocProps_core(wf); },
      [&] { _docxWrite_ContentTypes(wf); },
      [&] { _docxWrite_Word_Media(wf); },
      [&] { _docxWrite_Word_Rels(wf); },
      [&] { _docxWrite_Word_FontTable(wf); },
      [&] { _docxWrite_Word_Settings(wf); },
      [&] {
        if (!CreateZipFileFromParts(savedFilePath_, packageParts()))
          throw VQDocxDocumentException(
              fmt::format("Can't write the DOCX package {}: {}", savedFilePath_, LastFailure()));
      },
  };
  try {
    for (const auto& step : steps) {
      VQSaveStop::throwIfRequested();
      step();
    }
  } catch (...) {
    removeWorkFolder();
    throw;
  }
  removeWorkFolder();
}

void VQDocxDocument::_docxWrite_Rels(const std::string& folder) const {
  auto w = openPart(partFileIn(folder, "_rels/.rels"));
  startPart(*w);
  w->writeStartElement("Relationships");
  w->writeAttribute("xmlns", VQOpenXMLNameSpace::nameSpace_Rels());
  const std::pair<std::string_view, const char*> rels[] = {{gl_relType_extendedProperties, "docProps/app.xml"},
                                                           {gl_relType_coreProperties, "docProps/core.xml"},
                                                           {gl_relType_officeDocument, "word/document.xml"}};
  int id = 0;
  for (const auto& [type, target] : rels) {
    w->writeStartElement("Relationship");
    w->writeAttribute("Id", fmt::format("rId{}", ++id));
    w->writeAttribute("Type", type);
    w->writeAttribute("Target", target);
    w->writeEndElement();
  }
  w->writeEndDocument();
}

void VQDocxDocument::_docxWrite_DocProps_app(const std::string& folder) const {
  auto w = openPart(partFileIn(folder, "docProps/app.xml"));
  w->setPrefix("vt", VQOpenXMLNameSpace::nameSpace_vt());
  startPart(*w);
  w->writeStartElement("Properties");
  w->writeAttribute("xmlns", gl_namespace_extendedProperties);
  textElement(*w, "Template", "Normal.dotm");
  textElement(*w, "TotalTime", "0");
  textElement(*w, "Application", "Microsoft Office Word");
  textElement(*w, "DocSecurity", "0");
  textElement(*w, "ScaleCrop", "false");
  textElement(*w, "Company", "Converted by VQPapyrant");
  textElement(*w, "LinksUpToDate", "false");
  textElement(*w, "SharedDoc", "false");
  textElement(*w, "HyperlinksChanged", "false");
  w->writeEndDocument();
}

void VQDocxDocument::_docxWrite_DocProps_core(const std::string& folder) const {
  auto w = openPart(partFileIn(folder, "docProps/core.xml"));
  w->setPrefix("cp", VQOpenXMLNameSpace::nameSpace_cp());
  w->setPrefix("dc", VQOpenXMLNameSpace::nameSpace_dc());
  w->setPrefix("dcterms", VQOpenXMLNameSpace::nameSpace_dcterms());
  w->setPrefix("dcmitype", VQOpenXMLNameSpace::nameSpace_dcmitype());
  w->setPrefix("xsi", VQOpenXMLNameSpace::nameSpace_xsi());
  startPart(*w);
  w->writeStartElementWithNamespace(VQOpenXMLNameSpace::nameSpace_cp(), "coreProperties");
  w->writeEndElement();
  w->writeEndDocument();
}

void VQDocxDocument::_docxWrite_ContentTypes(const std::string& folder) const {
  auto w = openPart(partFileIn(folder, "[Content_Types].xml"));
  startPart(*w);
  w->writeStartElement("Types");
  w->writeAttribute("xmlns", gl_namespace_contentTypes);
  auto def = [&](std::string_view extension, std::string_view type) {
    w->writeStartElement("Default");
    w->writeAttribute("Extension", extension);
    w->writeAttribute("ContentType", type);
    w->writeEndElement();
  };
  auto over = [&](std::string_view part, std::string_view type) {
    w->writeStartElement("Override");
    w->writeAttribute("PartName", part);
    w->writeAttribute("ContentType", type);
    w->writeEndElement();
  };
  def("rels", gl_contentType_relationships);
  def("xml", gl_contentType_xml);
  over("/docProps/app.xml", gl_contentType_extendedProperties);
  over("/docProps/core.xml", gl_contentType_coreProperties);
  over("/word/document.xml", gl_contentType_wordDocument);
  over("/word/styles.xml", gl_contentType_wordStyles);
  over("/word/settings.xml", gl_contentType_wordSettings);
  over("/word/theme/theme1.xml", gl_contentType_theme);
  over("/word/fontTable.xml", gl_contentType_wordFontTable);
  over("/word/webSettings.xml", gl_contentType_wordWebSettings);
  if (hasStylesWithEffects()) over("/word/stylesWithEffects.xml", gl_contentType_wordStylesWithEffects);
  def("jpg", "image/jpg");
  def("jpeg", "image/jpeg");
  def("jp2", "image/jp2");
  def("png", "image/png");
  w->writeEndDocument();
}

void VQDocxDocument::_docxWrite_Word_Media(const std::string&) {
  // The package reads the images where they are.
  for (const auto& source : docxMediaCollection()) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
      throw VQDocxDocumentException(fmt::format("The image {} for the package is missing", source));
  }
}

std::string VQDocxDocument::partPath(std::string_view entry) const { return partFileIn(savedWorkFolder_, entry); }

std::vector<VQOutputWriter::PackagePart> VQDocxDocument::packageParts() const {
  const auto part = [this](std::string_view entry) { return PackagePart{std::string(entry), partPath(entry), false}; };
  const auto fixed = [](std::string_view entry, const std::string& templateName) {
    return PackagePart{std::string(entry), templateFile(templateName), false};
  };
  std::vector<PackagePart> parts = {part("_rels/.rels"), part("[Content_Types].xml"), part("docProps/app.xml"),
                                    part("docProps/core.xml")};
  // The parts under "word" in the order of their names, as a folder's
  // items are zipped.
  std::vector<PackagePart> word = {part("word/_rels/document.xml.rels"),
                                   part("word/document.xml"),
                                   part("word/fontTable.xml"),
                                   part("word/settings.xml"),
                                   fixed("word/styles.xml", "docx-template-styles-2006.xml"),
                                   fixed("word/theme/theme1.xml", "docx-template-theme1-2006.xml"),
                                   fixed("word/webSettings.xml", "docx-template-webSettings-2006.xml")};
  if (hasStylesWithEffects())
    word.push_back(fixed("word/stylesWithEffects.xml", "docx-template-stylesWithEffects-2010.xml"));
  // Images of one name are one part, the last collected; with none the
  // media folder is an empty folder entry.
  std::vector<PackagePart> media;
  for (const auto& source : docxMediaCollection()) {
    PackagePart image{"word/media/" + lastPathComponent(source), source, false};
    const auto same = std::find_if(media.begin(), media.end(), [&](const auto& p) { return p.name == image.name; });
    if (same != media.end()) *same = std::move(image);
    else media.push_back(std::move(image));
  }
  if (media.empty()) media.push_back({"word/media", {}, true});
  word.insert(word.end(), std::make_move_iterator(media.begin()), std::make_move_iterator(media.end()));
  std::sort(word.begin(), word.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  parts.insert(parts.end(), std::make_move_iterator(word.begin()), std::make_move_iterator(word.end()));
  return parts;
}

void VQDocxDocument::_docxWrite_Word_Rels(const std::string& folder) const {
  auto w = openPart(partFileIn(folder, "word/_rels/document.xml.rels"));
  startPart(*w);
  w->writeStartElement("Relationships");
  w->writeAttribute("xmlns", VQOpenXMLNameSpace::nameSpace_Rels());
  for (const auto& rel : docxRelationships()) {
    w->writeStartElement("Relationship");
    w->writeAttribute("Id", rel.relastionID);
    w->writeAttribute("Type", rel.Type);
    w->writeAttribute("Target", rel.Target);
    w->writeEndElement();
  }
  w->writeEndDocument();
}

void VQDocxDocument::_docxWrite_Word_FontTable(const std::string& folder) const {
  auto w = openPart(partFileIn(folder, "word/fontTable.xml"));
  w->setPrefix("r", gl_namespace_xmlns_r);
  w->setPrefix("w", gl_namespace_xmlns_w);
  startPart(*w);
  w->writeStartElementWithNamespace(gl_namespace_xmlns_w, "fonts");
  for (const auto& font : docxFontTable_) {
    w->writeStartElementWithNamespace(gl_namespace_xmlns_w, "font");
    w->writeAttributeWithNamespace(gl_namespace_xmlns_w, "name", font.altName);
    valElement(*w, "altName", "val", font.altName);
    valElement(*w, "charset", "val", font.charset);
    valElement(*w, "family", "val", font.family);
    valElement(*w, "pitch", "val", font.pitch);
    w->writeEndElement();
  }
  w->writeEndDocument();
}

void VQDocxDocument::_docxWrite_Word_Settings(const std::string& folder) const {
  auto w = openPart(partFileIn(folder, "word/settings.xml"));
  w->setPrefix("o", gl_namespace_xmlns_o);
  w->setPrefix("r", gl_namespace_xmlns_r);
  w->setPrefix("m", gl_namespace_xmlns_m);
  w->setPrefix("v", gl_namespace_xmlns_v);
  w->setPrefix("w10", gl_namespace_xmlns_w10);
  w->setPrefix("w", gl_namespace_xmlns_w);
  w->setPrefix("sl", gl_namespace_xmlns_sl);
  startPart(*w);
  w->writeStartElementWithNamespace(gl_namespace_xmlns_w, "settings");
  valElement(*w, "view", "val", settingsView(docxProperty_.view));
  valElement(*w, "zoom", "percent", VQFormatFixed(docxProperty_.zoom, 0));
  valElement(*w, "defaultTabStop", "val", "720");
  valElement(*w, "drawingGridHorizontalSpacing", "val", "110");
  valElement(*w, "displayHorizontalDrawingGridEvery", "val", "2");
  valElement(*w, "characterSpacingControl", "val", "doNotCompress");
  w->writeStartElementWithNamespace(gl_namespace_xmlns_w, "compat");
  w->writeEmptyElementWithNamespace(gl_namespace_xmlns_w, "ulTrailSpace");
  w->writeEmptyElementWithNamespace(gl_namespace_xmlns_w, "useFELayout");
  w->writeEndElement();
  w->writeEndDocument();
}

}  // namespace vq
