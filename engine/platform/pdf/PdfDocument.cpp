#include "platform/pdf/PdfDocument.h"

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/pdf/PdfDocumentImpl.h"
#include "platform/pdf/PdfFileSource.h"
#include "platform/pdf/PdfObjectImpl.h"
#include "platform/pdf/PdfRenderSafety.h"
#include "platform/pdf/PdfRepair.h"

namespace vq::pdf {

namespace {

std::shared_ptr<QPDFLogger> quietLogger() {
  auto logger = QPDFLogger::create();
  logger->setInfo(logger->discard());
  logger->setWarn(logger->discard());
  logger->setError(logger->discard());
  return logger;
}

bool isASCII(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Standard handler revisions 2 to 4 take passwords in PDFDocEncoding; 5 and
// 6 take UTF-8. The caller's UTF-8 is tried first, then its PDFDocEncoding.
std::vector<std::string> passwordCandidates(const std::string& password) {
  std::vector<std::string> out{password};
  if (!isASCII(password)) {
    std::string pdfDoc;
    if (QUtil::utf8_to_pdf_doc(password, pdfDoc, '?') && pdfDoc != password) out.push_back(pdfDoc);
  }
  return out;
}

// Follows /Parent from a page to the root for an inheritable entry; stops at
// a loop. A tree may be legally thousands of nodes deep, so the climb
// counts no depth: direct parents end with the object that holds them.
Object inherited(const Object& page, const std::string& key) {
  std::set<std::pair<int, int>> seen;
  Object node = page;
  while (node.isDictionary()) {
    Object value = node.get(key);
    if (!value.isNull()) return value;
    ObjectId id = node.id();
    if (id.isIndirect() && !seen.insert({id.number, id.generation}).second) break;
    // An ancestor is asked for inherited entries only, never for its kids.
    node = Object::Impl::parentNode(node);
  }
  return Object();
}

// A rectangle array of four numbers, standardised; nullopt otherwise.
std::optional<Rect> rectFromArray(const Object& array) {
  if (!array.isArray() || array.size() != 4) return std::nullopt;
  double v[4];
  for (size_t i = 0; i < 4; ++i) {
    auto n = array.at(i).number();
    if (!n || !std::isfinite(*n)) return std::nullopt;
    v[i] = *n;
  }
  double x0 = std::min(v[0], v[2]), x1 = std::max(v[0], v[2]);
  double y0 = std::min(v[1], v[3]), y1 = std::max(v[1], v[3]);
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}

std::optional<Rect> intersect(const Rect& a, const Rect& b) {
  double x0 = std::max(a.origin.x, b.origin.x);
  double y0 = std::max(a.origin.y, b.origin.y);
  double x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
  double y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return RectMake(x0, y0, x1 - x0, y1 - y0);
}

const char* boxKey(PageBox which) {
  switch (which) {
    case PageBox::Media:
      return "MediaBox";
    case PageBox::Crop:
      return "CropBox";
    case PageBox::Bleed:
      return "BleedBox";
    case PageBox::Trim:
      return "TrimBox";
    case PageBox::Art:
      return "ArtBox";
  }
  return "MediaBox";
}

// Where an object qpdf could not read is read again from (see
// ReadableObject), and where objects are read one at a time, when they can
// be (see ObjectReads).
struct FileBytes {
  const std::string& path;
  const std::string* repaired;
  ObjectReads* reads = nullptr;
  // False where what qpdf reads is taken as it reads it.
  bool mend = true;
  // The document whose instance reads, which keeps the index of the
  // file's objects for all of them; null where the instance reads bytes of
  // its own (while the document opens).
  Document::Impl* document = nullptr;
  // The index, once an object is read again: a tree of pages that qpdf
  // reads as null asks for it once a page.
  mutable std::shared_ptr<const XrefIndex> index = nullptr;

  const XrefIndex& indexOf(QPDF& q) const {
    if (!index) index = reads && reads->index() ? reads->index() : document ? document->indexOf(q) : XrefIndex::of(q);
    return *index;
  }
};

QPDFObjectHandle readable(QPDF& q, QPDFObjectHandle handle, const FileBytes& file) {
  if (file.reads && handle.isIndirect())
    if (auto object = file.reads->read(handle.getObjGen())) return *object;
  if (!file.mend) return handle;
  return ReadableObject(
      q, std::move(handle), [&]() -> const XrefIndex& { return file.indexOf(q); }, file.path, file.repaired);
}

// A kid of a page-tree node: the value as the node lists it (a reference
// names it) and what it reads as.
struct Kid {
  QPDFObjectHandle listed;
  QPDFObjectHandle object;
  bool indirect() const { return listed.isIndirect(); }
  QPDFObjGen id() const { return listed.getObjGen(); }
  // The kid as handed on: its reference where it has one, read again where
  // it is used; else the value itself.
  QPDFObjectHandle handle() const { return listed.isIndirect() ? listed : object; }
};

Kid kidAt(QPDF& q, QPDFObjectHandle kids, int i, const FileBytes& file) {
  QPDFObjectHandle listed = kids.getArrayItem(i);
  return {listed, readable(q, listed, file)};
}

// The root of the page tree.
Kid treeRoot(QPDF& q, const FileBytes& file) {
  QPDFObjectHandle listed = q.getRoot().getKey("/Pages");
  return {listed, readable(q, listed, file)};
}

// Page trees are read on their /Count entries so that opening a long
// document, or reading one of its pages, costs the nodes on the way rather
// than every page object of the file. Whatever the counts do not vouch for
// is left to qpdf, which reads and repairs the whole tree.
constexpr long long kMostPages = 10'000'000;
// The counts are checked, and followed down to a page, this deep at most;
// a deeper tree (legal, if rare) is read once by the walk below, which
// keeps its own stack and so takes any depth.
constexpr int kMostTreeDepth = 64;
// A top level wider than this is not summed kid by kid: qpdf reads it.
constexpr int kMostTopLevelKids = 4096;

std::optional<int> countEntry(QPDFObjectHandle node) {
  QPDFObjectHandle count = node.getKey("/Count");
  if (!count.isInteger()) return std::nullopt;
  const long long n = count.getIntValue();
  if (n < 0 || n > kMostPages) return std::nullopt;
  return static_cast<int>(n);
}

bool isTreeNode(QPDFObjectHandle node) { return node.isDictionary() && node.getKey("/Kids").isArray(); }

// How many pages a kid of a tree node holds: one for a page, its count for
// a node; nullopt for what is neither.
std::optional<int> pagesUnder(QPDFObjectHandle kid) {
  if (!kid.isDictionary()) return std::nullopt;
  return isTreeNode(kid) ? countEntry(kid) : std::optional<int>(1);
}

// Kids read when checking the counts at opening, level after level from the
// root: past them the deeper levels are taken on their counts, lies near
// the top (where a damaged tree's counts stop adding up) being found. A long
// document's tree holds hundreds of nodes, and reading them all cost the
// opening more than its first page does.
constexpr int kMostKidsChecked = 128;

// Whether the tree's nodes hold what their counts say, as far as can be told
// from the nodes alone: a node listing as many kids as its count is taken as
// listing pages without reading them, unless one is a node met before, one
// is listed twice or one is a value other than a dictionary (their
// references tell that); in any other node the kids' own counts (one for a
// page) add up to its count. The nodes are checked a level at a time, each
// node whole; once kMostKidsChecked kids have been read, the nodes left are
// taken on trust.
bool countsHold(QPDF& q, const FileBytes& file, QPDFObjectHandle root, std::set<QPDFObjGen>& nodes,
                std::set<QPDFObjGen>& pages) {
  struct Pending {
    QPDFObjectHandle node;
    int depth;
  };
  std::deque<Pending> pending{{root, 0}};
  int checked = 0;
  while (!pending.empty()) {
    if (checked > kMostKidsChecked) return true;
    QPDFObjectHandle node = pending.front().node;
    const int depth = pending.front().depth;
    pending.pop_front();
    const auto count = countEntry(node);
    if (!count || depth >= kMostTreeDepth) return false;
    QPDFObjectHandle kids = node.getKey("/Kids");
    const int n = kids.getArrayNItems();
    if (n == *count) {
      for (int i = 0; i < n; ++i) {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        if (kid.isIndirect() ? nodes.count(kid.getObjGen()) || !pages.insert(kid.getObjGen()).second
                             : !kid.isDictionary())
          return false;
      }
      continue;
    }
    if (n > kMostTopLevelKids) return false;
    long long sum = 0;
    for (int i = 0; i < n; ++i) {
      ++checked;
      Kid kid = kidAt(q, kids, i, file);
      const auto under = pagesUnder(kid.object);
      if (!under) return false;
      sum += *under;
      if (!isTreeNode(kid.object)) {
        if (kid.indirect() && !pages.insert(kid.id()).second) return false;
        continue;
      }
      if (kid.indirect() && (pages.count(kid.id()) || !nodes.insert(kid.id()).second)) return false;
      pending.push_back({kid.object, depth + 1});
    }
    if (sum != *count) return false;
  }
  return true;
}

// The document's page count as the tree's root states it, when the nodes
// under it agree (see countsHold).
std::optional<int> countFromTreeRoot(QPDF& q, const FileBytes& file) {
  Kid root = treeRoot(q, file);
  if (!isTreeNode(root.object)) return std::nullopt;
  std::set<QPDFObjGen> nodes, pages;
  if (root.indirect()) nodes.insert(root.id());
  if (!countsHold(q, file, root.object, nodes, pages)) return std::nullopt;
  return countEntry(root.object);
}

// The pages of a tree whose root lists as many kids as its count of
// `pageCount`, each a reference: the kids as listed, unread. Null for any
// other tree.
std::shared_ptr<const std::vector<QPDFObjGen>> flatPageIdsOf(QPDF& q, const FileBytes& file, int pageCount) {
  Kid root = treeRoot(q, file);
  if (!isTreeNode(root.object) || countEntry(root.object) != pageCount) return nullptr;
  QPDFObjectHandle kids = root.object.getKey("/Kids");
  if (kids.getArrayNItems() != pageCount) return nullptr;
  std::vector<QPDFObjGen> ids;
  ids.reserve(static_cast<size_t>(pageCount));
  for (int i = 0; i < pageCount; ++i) {
    QPDFObjectHandle kid = kids.getArrayItem(i);
    if (!kid.isIndirect()) return nullptr;
    ids.push_back(kid.getObjGen());
  }
  return std::make_shared<const std::vector<QPDFObjGen>>(std::move(ids));
}

// Page `number` (1-based) found by descending the tree on its counts, or a
// handle that is not initialised where the tree does not lead there. `resolved` counts the
// kids read on the way.
QPDFObjectHandle pageByCounts(QPDF& q, int number, int& resolved, const FileBytes& file) {
  Kid at = treeRoot(q, file);
  QPDFObjectHandle node = at.object;
  std::set<QPDFObjGen> seen;
  int index = number;  // 1-based within `node`
  for (int depth = 0; depth < kMostTreeDepth; ++depth) {
    if (!isTreeNode(node)) return {};
    if (at.indirect() && !seen.insert(at.id()).second) return {};
    const auto count = countEntry(node);
    if (!count || index > *count) return {};
    QPDFObjectHandle kids = node.getKey("/Kids");
    const int n = kids.getArrayNItems();
    // A node listing as many kids as its count holds pages only, when the
    // kid at the index proves to be one.
    if (n == *count) {
      Kid kid = kidAt(q, kids, index - 1, file);
      ++resolved;
      if (kid.object.isDictionary() && !isTreeNode(kid.object)) return kid.handle();
    }
    std::optional<Kid> next;
    for (int i = 0; i < n && !next; ++i) {
      Kid kid = kidAt(q, kids, i, file);
      ++resolved;
      const auto pages = pagesUnder(kid.object);
      if (!pages) return {};
      if (index <= *pages) next = std::move(kid);
      else index -= *pages;
    }
    if (!next) return {};
    // A page reached is the one sought: the index came down to it.
    if (!isTreeNode(next->object)) return next->handle();
    at = std::move(*next);
    node = at.object;
  }
  return {};
}

// Every page of the tree, depth first. A node met again (a /Kids that holds
// its own node, or a cycle through a lower node) is skipped and the rest of
// the tree kept, as are kids that are no dictionaries; a page listed twice
// stays twice.
std::vector<QPDFObjectHandle> pagesOfTree(QPDF& q, const FileBytes& file, uint64_t& read) {
  std::vector<QPDFObjectHandle> pages;
  std::set<QPDFObjGen> nodes;
  struct Step {
    QPDFObjectHandle node;
    int next;
  };
  Kid root = treeRoot(q, file);
  if (!isTreeNode(root.object)) return pages;
  if (root.indirect()) nodes.insert(root.id());
  std::vector<Step> stack{{root.object, 0}};
  while (!stack.empty() && pages.size() < static_cast<size_t>(kMostPages)) {
    Step& top = stack.back();
    QPDFObjectHandle kids = top.node.getKey("/Kids");
    if (top.next >= kids.getArrayNItems()) {
      stack.pop_back();
      continue;
    }
    Kid kid = kidAt(q, kids, top.next++, file);
    ++read;
    if (!kid.object.isDictionary()) continue;
    if (!isTreeNode(kid.object)) {
      pages.push_back(kid.handle());
      continue;
    }
    if (kid.indirect() && !nodes.insert(kid.id()).second) continue;
    stack.push_back({kid.object, 0});
  }
  return pages;
}

// The object numbers of `pages`, 0 0 for a page that is no indirect object.
std::vector<QPDFObjGen> idsOf(const std::vector<QPDFObjectHandle>& pages) {
  std::vector<QPDFObjGen> ids;
  ids.reserve(pages.size());
  for (const auto& page : pages) ids.push_back(page.isIndirect() ? page.getObjGen() : QPDFObjGen());
  return ids;
}

// Said once per file and text, however many times the process opens it.
void diagnoseOnce(const std::string& path, const std::string& text) {
  static std::mutex reportedMutex;
  static std::set<std::pair<std::string, std::string>> reported;
  std::lock_guard<std::mutex> lock(reportedMutex);
  if (reported.insert({path, text}).second) VQDiagnose(VQDiagnosticCategory::PDF, text);
}

// Whether the content of a damaged document's first pages decodes: false
// when those pages have content streams and not one of them decodes.
bool firstPagesReadable(const Document& document) {
  int streams = 0;
  for (int number = 1; number <= std::min(document.pageCount(), 3); ++number) {
    auto page = document.page(number);
    if (!page) continue;
    for (const Object& stream : page->contentStreams()) {
      if (stream.decodedData()) return true;
      ++streams;
    }
  }
  return streams == 0;
}

FileIdentity identify(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

// The command line counts a document's pages before its conversion opens it
// again, and reading the cross-reference of a long file is most of what
// opening it costs. So a document that closes leaves one instance that has
// read no page, and that nothing else holds, for the next open of that file
// with that password: known by its path, password bytes and identity, at most
// one kept at a time.
struct SpareInstance {
  std::string path;
  std::string passwordBytes;
  FileIdentity file;
  std::shared_ptr<QPDF> qpdf;
  std::shared_ptr<const PdfFileSource> source;
  std::shared_ptr<const XrefIndex> xref;
  std::shared_ptr<ObjectReads> reads;
};
std::mutex spareMutex;
// Never destroyed: at exit qpdf's own statics may be gone before it.
SpareInstance& spare = *new SpareInstance;

std::shared_ptr<QPDF> takeSpare(const std::string& path, const std::string& passwordBytes, OpenedFile& opened) {
  std::lock_guard<std::mutex> lock(spareMutex);
  if (!spare.qpdf || spare.path != path || spare.passwordBytes != passwordBytes || !(spare.file == opened.file))
    return nullptr;
  std::shared_ptr<QPDF> q = std::move(spare.qpdf);
  opened.source = std::move(spare.source);
  opened.xref = std::move(spare.xref);
  opened.reads = std::move(spare.reads);
  spare = {};
  return q;
}

void keepSpare(SpareInstance candidate) {
  std::lock_guard<std::mutex> lock(spareMutex);
  std::swap(spare, candidate);
  // The instance it replaces is let go outside the lock.
}

// The instances of the last document closed, where documents are left to
// the end of the process (Document::leaveLastToExit).
std::atomic<bool> leavingToExit{false};
std::mutex leftMutex;
// Never destroyed, like the spare: they go with the process.
std::vector<std::shared_ptr<QPDF>>& leftToExit = *new std::vector<std::shared_ptr<QPDF>>;

void leaveToExit(std::vector<std::shared_ptr<QPDF>> instances) {
  std::lock_guard<std::mutex> lock(leftMutex);
  std::swap(leftToExit, instances);
  // The ones they replace are let go outside the lock.
}

}  // namespace

std::shared_ptr<QPDF> OpenQPDF(const std::string& path, const std::string& passwordBytes,
                               std::shared_ptr<const std::string> repairedBytes, OpenedFile* opened) {
  OpenedFile ignored;
  if (!opened) opened = &ignored;
  *opened = {};
  if (!repairedBytes) {
    opened->file = identify(path);
    if (opened->file.size >= 0) {
      if (auto q = takeSpare(path, passwordBytes, *opened)) return q;
    }
  }
  // An instance read from repaired bytes holds them for as long as it lives
  // (objects may outlive the document that opened it).
  auto q = repairedBytes ? std::shared_ptr<QPDF>(new QPDF(), [repairedBytes](QPDF* p) { delete p; })
                         : std::make_shared<QPDF>();
  q->setLogger(quietLogger());
  q->setSuppressWarnings(true);
  q->setAttemptRecovery(true);
  if (repairedBytes)
    q->processMemoryFile(path.c_str(), repairedBytes->data(), repairedBytes->size(), passwordBytes.c_str());
  else {
    auto source = std::make_shared<PdfFileSource>(path);
    opened->source = source;
    q->processInputSource(std::move(source), passwordBytes.c_str());
  }
  return q;
}

std::shared_ptr<QPDF> Document::Impl::instance() {
  const auto self = std::this_thread::get_id();
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = instances.find(self);
    if (it != instances.end()) return it->second.qpdf;
  }
  // Opened outside the lock: other threads keep reading meanwhile.
  std::shared_ptr<QPDF> q;
  OpenedFile opened;
  try {
    q = OpenQPDF(path, passwordBytes, repairedBytes, &opened);
  } catch (...) {
    return nullptr;
  }
  ++instancesOpened;
  Instance taken = takeOn(std::move(q), std::move(opened));
  std::lock_guard<std::mutex> lock(mutex);
  return instances.emplace(self, std::move(taken)).first->second.qpdf;
}

Document::Impl::Instance Document::Impl::takeOn(std::shared_ptr<QPDF> q, OpenedFile opened,
                                                std::shared_ptr<ObjectReads> reads) {
  Instance instance;
  if (!reads) reads = readsFor(*q);
  instance.qpdf = std::move(q);
  instance.reads = std::move(reads);
  instance.file = opened.file;
  instance.objectBytesAtStart = opened.source ? opened.source->objectBytes() : 0;
  instance.source = std::move(opened.source);
  return instance;
}

std::shared_ptr<const XrefIndex> Document::Impl::indexOf(QPDF& q) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (xrefIndex) return xrefIndex;
  }
  std::shared_ptr<const XrefIndex> index = XrefIndex::of(q);
  std::lock_guard<std::mutex> lock(mutex);
  if (!xrefIndex) xrefIndex = std::move(index);
  return xrefIndex;
}

std::shared_ptr<ObjectReads> Document::Impl::readsFor(QPDF& q) {
  // qpdf decrypts the strings of an encrypted file as it reads them, and a
  // file read from repaired bytes has no offsets of its own to read at.
  if (encrypted || repairedBytes) return nullptr;
  try {
    std::shared_ptr<const XrefIndex> index = indexOf(q);
    // A file without object streams is read one object at a time too: qpdf
    // would keep every object a page asked for, to the end of the instance,
    // where the reads keep only those that later pages ask for again. The
    // instance then holds what pages share (fonts, resources), and lives on
    // for many more pages before the budget lets it go: each fresh instance
    // reads all that again (text of the corpus joined into 2,363 pages
    // opened 28 instances, a sixth of its work).
    return std::make_shared<ObjectReads>(index, std::make_shared<PdfFileSource>(path), q, true);
  } catch (...) {
    return nullptr;
  }
}

void Document::Impl::notePageRead(int number) {
  const auto self = std::this_thread::get_id();
  std::lock_guard<std::mutex> lock(mutex);
  pageReaders.insert(self);
  auto it = instances.find(self);
  if (it == instances.end() || it->second.lastPage == number) return;
  it->second.lastPage = number;
  it->second.lastPageObject = QPDFObjectHandle();
  // An instance whose objects have passed either budget (kParsedBytesHeld,
  // kKeptBytesHeld) is let go, and the thread's next page opens a fresh one.
  // Objects still held keep their own instance alive until they are
  // released.
  Instance& own = it->second;
  if (own.reads) own.reads->nextPage();
  const int pages = ++own.pagesRead;  // this page among them
  const uint64_t readers = std::max<uint64_t>(pageReaders.size(), 1);
  // What qpdf read for it, and what was read one object at a time through it.
  const uint64_t held = own.source ? own.source->objectBytes() - own.objectBytesAtStart : 0;
  const uint64_t parsed = own.reads ? own.reads->keptBytes() : 0;
  const bool full = own.source ? held > kParsedBytesHeld / readers || parsed > kKeptBytesHeld / readers
                               : static_cast<uint64_t>(pages) > kPagesPerUncountedInstance / readers;
  if (!full || pages <= leastPagesPerInstance) return;
  // What the instance had to repair stays known: a renderer is then handed
  // the document as read.
  if (own.qpdf && own.qpdf->anyWarnings()) repaired = true;
  instances.erase(it);
}

namespace {

// The document's pages by object number, from one reading of the whole tree
// on `q` (done once per document).
std::shared_ptr<const std::vector<QPDFObjGen>> walkPageIds(Document::Impl& impl, QPDF& q, const FileBytes& file) {
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (impl.pageIds) return impl.pageIds;
  }
  uint64_t read = 0;
  auto ids = std::make_shared<const std::vector<QPDFObjGen>>(idsOf(pagesOfTree(q, file, read)));
  impl.treeObjectsRead += read;
  // The counts proved wrong: a renderer would not find the pages where
  // this document does.
  impl.repaired = true;
  std::lock_guard<std::mutex> lock(impl.mutex);
  if (!impl.pageIds) impl.pageIds = std::move(ids);
  return impl.pageIds;
}

// The tree's pages by object number, numbered in order, from its nodes
// alone: the kids of a node that lists as many kids as its count are taken
// as pages, as the page count was, and are not read (in a damaged tree that
// lists a node there, the pages below it go unnamed). nullopt where the
// nodes do not lead to `pageCount` pages (the whole tree is read then).
std::optional<std::map<QPDFObjGen, int>> pageNumbersFromNodes(QPDF& q, const FileBytes& file, int pageCount,
                                                              uint64_t& read) {
  Kid root = treeRoot(q, file);
  if (!isTreeNode(root.object)) return std::nullopt;
  std::map<QPDFObjGen, int> numbers;
  std::set<QPDFObjGen> nodes;
  if (root.indirect()) nodes.insert(root.id());
  struct Step {
    QPDFObjectHandle node;
    int next;
  };
  std::vector<Step> stack{{root.object, 0}};
  int number = 0;
  // A page listed twice keeps its first number.
  auto numberPage = [&](const QPDFObjectHandle& page) {
    ++number;
    if (page.isIndirect()) numbers.emplace(page.getObjGen(), number);
  };
  while (!stack.empty()) {
    if (number > pageCount || stack.size() > static_cast<size_t>(kMostTreeDepth)) return std::nullopt;
    QPDFObjectHandle node = stack.back().node;
    QPDFObjectHandle kids = node.getKey("/Kids");
    const int n = kids.getArrayNItems();
    if (stack.back().next == 0) {
      if (const auto count = countEntry(node); count && n == *count) {
        for (int i = 0; i < n; ++i) numberPage(kids.getArrayItem(i));
        stack.pop_back();
        continue;
      }
    }
    if (stack.back().next >= n) {
      stack.pop_back();
      continue;
    }
    Kid kid = kidAt(q, kids, stack.back().next++, file);
    ++read;
    if (!kid.object.isDictionary()) continue;
    if (!isTreeNode(kid.object)) {
      numberPage(kid.listed);
      continue;
    }
    if (kid.indirect() && !nodes.insert(kid.id()).second) return std::nullopt;
    stack.push_back({kid.object, 0});
  }
  if (number != pageCount) return std::nullopt;
  return numbers;
}

}  // namespace

Object Document::Impl::pageObject(int number) {
  notePageRead(number);
  auto q = instance();
  if (!q || number < 1) return Object();
  std::shared_ptr<ObjectReads> reads;
  {
    std::lock_guard<std::mutex> lock(mutex);
    const Instance* own = ownInstance(q.get());
    if (own) reads = own->reads;
    if (own && own->lastPage == number && own->lastPageObject.isInitialized())
      return Object::Impl::wrap(own->lastPageObject, q, reads);
  }
  QPDFObjectHandle found = findPage(*q, number, reads.get());
  if (!found.isInitialized()) return Object();
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (Instance* own = ownInstance(q.get()); own && own->lastPage == number) own->lastPageObject = found;
  }
  return Object::Impl::wrap(found, q, std::move(reads));
}

std::shared_ptr<ObjectReads> Document::Impl::readsOf(const QPDF* q) {
  std::lock_guard<std::mutex> lock(mutex);
  const Instance* own = ownInstance(q);
  return own ? own->reads : nullptr;
}

int Document::pageNumberOf(const ObjectId& id) const {
  if (!id.isIndirect()) return 0;
  Impl& impl = *impl_;
  std::shared_ptr<const std::map<QPDFObjGen, int>> numbers;
  {
    std::lock_guard<std::mutex> lock(impl.mutex);
    numbers = impl.pageNumbers;
  }
  if (!numbers) {
    std::map<QPDFObjGen, int> built;
    if (auto q = impl.instance()) {
      try {
        const std::shared_ptr<ObjectReads> reads = impl.readsOf(q.get());
        const FileBytes file{impl.path, impl.repairedBytes.get(), reads.get(), true, &impl};
        std::shared_ptr<const std::vector<QPDFObjGen>> ids;
        {
          std::lock_guard<std::mutex> lock(impl.mutex);
          ids = impl.pageIds;
        }
        std::optional<std::map<QPDFObjGen, int>> fromNodes;
        if (!ids) {
          uint64_t read = 0;
          fromNodes = pageNumbersFromNodes(*q, file, impl.pageCount, read);
          impl.treeObjectsRead += read;
        }
        if (fromNodes) {
          built = std::move(*fromNodes);
        } else {
          if (!ids) ids = walkPageIds(impl, *q, file);
          const size_t pages = std::min(ids->size(), static_cast<size_t>(std::max(impl.pageCount, 0)));
          for (size_t k = 0; k < pages; ++k)
            if ((*ids)[k].isIndirect()) built.emplace((*ids)[k], static_cast<int>(k) + 1);
        }
      } catch (...) {
        built.clear();
      }
    }
    std::lock_guard<std::mutex> lock(impl.mutex);
    if (!impl.pageNumbers) impl.pageNumbers = std::make_shared<const std::map<QPDFObjGen, int>>(std::move(built));
    numbers = impl.pageNumbers;
  }
  const auto it = numbers->find(QPDFObjGen(id.number, id.generation));
  return it == numbers->end() ? 0 : it->second;
}

Document::Impl::Instance* Document::Impl::ownInstance(const QPDF* q) {
  auto it = instances.find(std::this_thread::get_id());
  return it != instances.end() && it->second.qpdf.get() == q ? &it->second : nullptr;
}

QPDFObjectHandle Document::Impl::findPage(QPDF& instance, int number, ObjectReads* reads) {
  QPDF* const q = &instance;
  try {
    const FileBytes file{path, repairedBytes.get(), reads, true, this};
    std::shared_ptr<const std::vector<QPDFObjGen>> ids, flat;
    {
      std::lock_guard<std::mutex> lock(mutex);
      ids = pageIds;
      flat = flatPageIds;
    }
    if (!ids && flat && static_cast<size_t>(number) <= flat->size()) {
      // The root's kid at the number, taken as the walk on the counts
      // takes it: a page when it reads as one.
      QPDFObjectHandle page = q->getObject((*flat)[static_cast<size_t>(number - 1)]);
      ++treeObjectsRead;
      QPDFObjectHandle read = readable(*q, page, file);
      if (read.isDictionary() && !isTreeNode(read)) return page;
    }
    if (!ids) {
      int resolved = 0;
      QPDFObjectHandle page = pageByCounts(*q, number, resolved, file);
      treeObjectsRead += static_cast<uint64_t>(resolved);
      // Where the counts fail, or reaching pages one by one costs more than
      // reading the tree once (a wide node of nodes read in order), the
      // tree is read once for the document from here on.
      if (page.isInitialized() && resolved <= kMostTopLevelKids / 64) return page;
      ids = walkPageIds(*this, *q, file);
      if (page.isInitialized()) return page;
    }
    if (static_cast<size_t>(number) > ids->size()) return {};
    const QPDFObjGen id = (*ids)[static_cast<size_t>(number - 1)];
    if (id.isIndirect()) {
      // The reference is handed on, to be read where it is used; what qpdf
      // could not read is mended now.
      QPDFObjectHandle page = q->getObject(id);
      readable(*q, page, file);
      return page;
    }
    // A page written into its node's /Kids is found by reading the tree
    // again on this instance.
    std::shared_ptr<const std::vector<QPDFObjectHandle>> pages;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (const Instance* own = ownInstance(q)) pages = own->pages;
    }
    if (!pages) {
      uint64_t read = 0;
      pages = std::make_shared<const std::vector<QPDFObjectHandle>>(pagesOfTree(*q, file, read));
      treeObjectsRead += read;
      std::lock_guard<std::mutex> lock(mutex);
      if (Instance* own = ownInstance(q)) own->pages = pages;
    }
    if (static_cast<size_t>(number) > pages->size()) return {};
    return (*pages)[static_cast<size_t>(number - 1)];
  } catch (...) {
    return {};
  }
}

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Document::~Document() {
  if (!impl_->renderCopy.empty()) ::unlink(impl_->renderCopy.c_str());
  // A document read with repairs may have changed what its instances hold.
  if (!impl_->repaired && !impl_->repairedBytes) {
    for (auto& [thread, instance] : impl_->instances) {
      if (instance.pagesRead > 0 || instance.lastPage != 0 || instance.qpdf.use_count() != 1) continue;
      keepSpare({impl_->path, impl_->passwordBytes, instance.file, std::move(instance.qpdf), std::move(instance.source),
                 impl_->xrefIndex, std::move(instance.reads)});
      break;
    }
  }
  if (leavingToExit.load(std::memory_order_relaxed)) {
    std::vector<std::shared_ptr<QPDF>> instances;
    for (auto& [thread, instance] : impl_->instances)
      if (instance.qpdf) instances.push_back(std::move(instance.qpdf));
    leaveToExit(std::move(instances));
  }
}

void Document::leaveLastToExit() { leavingToExit.store(true, std::memory_order_relaxed); }

std::shared_ptr<Document> Document::open(const std::string& path, const std::string& password, OpenError* error) {
  auto fail = [&](OpenError e) -> std::shared_ptr<Document> {
    if (error) *error = e;
    return nullptr;
  };
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) return fail(OpenError::NotFound);
  // Only regular files are documents: a FIFO would block the open for ever
  // (and is read twice), a device such as /dev/zero never ends.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return fail(OpenError::NotFound);
  auto impl = std::make_unique<Impl>();
  impl->path = path;
  impl->password = password;
  std::shared_ptr<QPDF> q;
  OpenedFile opened;
  std::shared_ptr<ObjectReads> reads;
  // One reading of the file, from disk or from repaired bytes: None when
  // the document opened.
  auto attempt = [&](std::shared_ptr<const std::string> bytes) {
    q.reset();
    bool passwordRefused = false;
    for (const std::string& candidate : passwordCandidates(password)) {
      try {
        q = OpenQPDF(path, candidate, bytes, &opened);
        impl->passwordBytes = candidate;
        break;
      } catch (const QPDFExc& e) {
        if (e.getErrorCode() != qpdf_e_password) return OpenError::Damaged;
        passwordRefused = true;
      } catch (...) {
        return OpenError::Damaged;
      }
    }
    if (!q) return passwordRefused ? OpenError::PasswordRequired : OpenError::Damaged;
    try {
      impl->encrypted = q->isEncrypted();
      impl->ownerPasswordMatched = impl->encrypted && q->ownerPasswordMatched();
      // The permission flags bind only those who opened the file with the user password.
      impl->allowsPrinting = !impl->encrypted || impl->ownerPasswordMatched || q->allowPrintLowRes();
      impl->pageIds.reset();
      impl->xrefIndex = opened.xref;
      // The objects an instance taken over read come with it (the page
      // tree's nodes, checked again below).
      reads = bytes ? nullptr : opened.reads ? std::move(opened.reads) : impl->readsFor(*q);
      impl->flatPageIds.reset();
      const FileBytes asRead{path, bytes.get(), reads.get(), false};
      if (const auto counted = countFromTreeRoot(*q, asRead)) {
        impl->pageCount = *counted;
        impl->flatPageIds = flatPageIdsOf(*q, asRead, *counted);
      } else {
        uint64_t read = 0;
        impl->pageIds = std::make_shared<const std::vector<QPDFObjGen>>(
            idsOf(pagesOfTree(*q, FileBytes{path, bytes.get(), reads.get()}, read)));
        impl->pageCount = static_cast<int>(impl->pageIds->size());
      }
      // The trailer's size numbers the file's objects (a copy of qpdf's
      // cross-reference table to count them costs a thousandth of a second
      // for every few thousand).
      QPDFObjectHandle size = q->getTrailer().getKey("/Size");
      const size_t objects =
          size.isInteger() && size.getIntValue() > 0 ? static_cast<size_t>(size.getIntValue()) : size_t{0};
      impl->leastPagesPerInstance = static_cast<int>(std::clamp<size_t>(
          objects / Impl::kObjectsPerLeastPage, Impl::kLeastPagesPerInstance, Impl::kMostLeastPages));
      impl->version = q->getPDFVersion();
      // A catalog /Version later than the header's wins.
      QPDFObjectHandle v = q->getRoot().getKey("/Version");
      if (v.isName()) {
        std::string catalogVersion = v.getName().substr(1);
        if (catalogVersion > impl->version) impl->version = catalogVersion;
      }
    } catch (...) {
      return OpenError::Damaged;
    }
    return OpenError::None;
  };
  OpenError result = attempt(nullptr);
  if (result == OpenError::Damaged) {
    // qpdf's own reconstruction gave up: the objects are looked for again,
    // by their headers, and the file read from those.
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (auto rebuilt = RebuildCrossReference(bytes)) {
      auto repaired = std::make_shared<const std::string>(std::move(*rebuilt));
      if (attempt(repaired) == OpenError::None) {
        result = OpenError::None;
        impl->repairedBytes = std::move(repaired);
        diagnoseOnce(path, "\"" + path + "\" is damaged; its objects were found by scanning it");
      }
    }
  }
  if (result != OpenError::None) return fail(result);
  const bool repaired = impl->repairedBytes || !q->getWarnings().empty();
  impl->repaired = repaired || impl->pageIds != nullptr;
  impl->instancesOpened = 1;
  impl->instances.emplace(std::this_thread::get_id(), impl->takeOn(q, std::move(opened), std::move(reads)));
  if (error) *error = OpenError::None;
  auto document = std::shared_ptr<Document>(new Document(std::move(impl)));
  if (repaired && !document->isEncrypted() && !firstPagesReadable(*document)) {
    // An encrypted file cut before its trailer loses the key to its
    // streams: read as plain, it would pass for a document of empty pages.
    diagnoseOnce(path, "\"" + path +
                           "\" is damaged and none of its first pages' content can be decoded (encrypted without "
                           "its encryption dictionary, or corrupt)");
    return fail(OpenError::Damaged);
  }
  return document;
}

const std::string& Document::path() const { return impl_->path; }
const std::string& Document::password() const { return impl_->password; }
int Document::pageCount() const { return impl_->pageCount; }
bool Document::isEncrypted() const { return impl_->encrypted; }
bool Document::ownerPasswordMatched() const { return impl_->ownerPasswordMatched; }
bool Document::allowsPrinting() const { return impl_->allowsPrinting; }
std::string Document::version() const { return impl_->version; }
Document::Impl& Document::impl() const { return *impl_; }

Object Document::trailer() const {
  auto q = impl_->instance();
  if (!q) return Object();
  try {
    return Object::Impl::wrap(q->getTrailer(), q);
  } catch (...) {
    return Object();
  }
}

Object Document::catalog() const { return trailer().get("Root"); }

Object Document::info() const {
  Object info = trailer().get("Info");
  return info.isDictionary() ? info : Object();
}

void Document::letGoOfThisThread() const {
  std::shared_ptr<QPDF> leaving;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    auto it = impl_->instances.find(std::this_thread::get_id());
    if (it == impl_->instances.end()) return;
    leaving = std::move(it->second.qpdf);
    impl_->instances.erase(it);
  }
  // Taken apart outside the lock, if nothing else holds it.
}

std::optional<Page> Document::page(int number) const {
  if (number < 1 || number > impl_->pageCount) return std::nullopt;
  return Page(shared_from_this(), number);
}

namespace {

// An inheritable entry of `page` from its nearest ancestor that has it;
// a loop ends the climb (see inherited).
QPDFObjectHandle inheritedHandle(QPDFObjectHandle page, const std::string& key) {
  std::set<QPDFObjGen> seen;
  QPDFObjectHandle node = page;
  while (node.isDictionary()) {
    if (node.hasKey(key)) return node.getKey(key);
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second) break;
    node = node.getKey("/Parent");
  }
  return QPDFObjectHandle::newNull();
}

// The normal appearance an annotation shows, or null: none for a hidden
// one, the one its /AS names where there are several.
QPDFObjectHandle shownAppearance(QPDFObjectHandle annot) {
  if (!annot.isDictionary()) return QPDFObjectHandle::newNull();
  QPDFObjectHandle flags = annot.getKey("/F");
  constexpr long long kHidden = 2, kNoView = 32;
  if (flags.isInteger() && (flags.getIntValue() & (kHidden | kNoView))) return QPDFObjectHandle::newNull();
  QPDFObjectHandle ap = annot.getKey("/AP");
  QPDFObjectHandle normal = ap.isDictionary() ? ap.getKey("/N") : QPDFObjectHandle::newNull();
  if (normal.isDictionary() && !normal.isStream()) {
    QPDFObjectHandle state = annot.getKey("/AS");
    normal = state.isName() ? normal.getKey(state.getName()) : QPDFObjectHandle::newNull();
  }
  return normal.isStream() ? normal : QPDFObjectHandle::newNull();
}

std::optional<std::array<double, 4>> numbers4(QPDFObjectHandle array) {
  if (!array.isArray() || array.getArrayNItems() < 4) return std::nullopt;
  std::array<double, 4> out{};
  for (int i = 0; i < 4; ++i) {
    QPDFObjectHandle v = array.getArrayItem(i);
    if (!v.isNumber()) return std::nullopt;
    out[static_cast<size_t>(i)] = v.getNumericValue();
    if (!std::isfinite(out[static_cast<size_t>(i)])) return std::nullopt;
  }
  return out;
}

// Makes `page` one the renderer draws as the engine reads it: contents that
// are neither a stream nor an array go (an empty page), an array keeps its
// streams, and the appearances of more annotations than the renderer takes
// are drawn into the page's content over what it draws, where the renderer
// would place them.
void drawableAsRead(QPDF& q, QPDFObjectHandle page) {
  QPDFObjectHandle contents = page.getKey("/Contents");
  if (contents.isArray()) {
    std::vector<QPDFObjectHandle> streams;
    for (int i = 0; i < contents.getArrayNItems(); ++i)
      if (QPDFObjectHandle item = contents.getArrayItem(i); item.isStream()) streams.push_back(item);
    if (static_cast<int>(streams.size()) != contents.getArrayNItems())
      page.replaceKey("/Contents", QPDFObjectHandle::newArray(streams));
  } else if (!contents.isStream()) {
    page.removeKey("/Contents");
  }
  QPDFObjectHandle annots = page.getKey("/Annots");
  if (!annots.isArray() || static_cast<size_t>(annots.getArrayNItems()) <= kMostRendererAnnotations) return;
  QPDFObjectHandle resources = page.getKey("/Resources");
  resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
  QPDFObjectHandle forms = resources.getKey("/XObject");
  forms = forms.isDictionary() ? forms.shallowCopy() : QPDFObjectHandle::newDictionary();
  std::string drawn = "Q\n";
  for (int i = 0; i < annots.getArrayNItems(); ++i) {
    QPDFObjectHandle annot = annots.getArrayItem(i);
    QPDFObjectHandle form = shownAppearance(annot);
    if (form.isNull()) continue;
    const auto rect = numbers4(annot.getKey("/Rect"));
    const auto bbox = numbers4(form.getDict().getKey("/BBox"));
    if (!rect || !bbox) continue;
    // The form's box, through its own matrix, is fitted to the rectangle.
    std::array<double, 6> m{1, 0, 0, 1, 0, 0};
    if (QPDFObjectHandle fm = form.getDict().getKey("/Matrix"); fm.isArray() && fm.getArrayNItems() == 6)
      for (int k = 0; k < 6; ++k)
        if (QPDFObjectHandle v = fm.getArrayItem(k); v.isNumber()) m[static_cast<size_t>(k)] = v.getNumericValue();
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const auto& [x, y] : {std::pair{(*bbox)[0], (*bbox)[1]}, std::pair{(*bbox)[2], (*bbox)[1]},
                               std::pair{(*bbox)[0], (*bbox)[3]}, std::pair{(*bbox)[2], (*bbox)[3]}}) {
      const double tx = m[0] * x + m[2] * y + m[4], ty = m[1] * x + m[3] * y + m[5];
      x0 = std::min(x0, tx), y0 = std::min(y0, ty), x1 = std::max(x1, tx), y1 = std::max(y1, ty);
    }
    const double rx0 = std::min((*rect)[0], (*rect)[2]), ry0 = std::min((*rect)[1], (*rect)[3]);
    const double rx1 = std::max((*rect)[0], (*rect)[2]), ry1 = std::max((*rect)[1], (*rect)[3]);
    if (!(x1 - x0 > 0 && y1 - y0 > 0 && std::isfinite(x1 - x0) && std::isfinite(y1 - y0))) continue;
    const double sx = (rx1 - rx0) / (x1 - x0), sy = (ry1 - ry0) / (y1 - y0);
    const std::string name = "/VQAnnot" + std::to_string(i);
    forms.replaceKey(name, form);
    drawn += "q " + QUtil::double_to_string(sx, 6) + " 0 0 " + QUtil::double_to_string(sy, 6) + " " +
             QUtil::double_to_string(rx0 - x0 * sx, 6) + " " + QUtil::double_to_string(ry0 - y0 * sy, 6) + " cm " +
             name + " Do Q\n";
  }
  resources.replaceKey("/XObject", forms);
  page.replaceKey("/Resources", resources);
  std::vector<QPDFObjectHandle> streams{QPDFObjectHandle::newStream(&q, "q\n")};
  contents = page.getKey("/Contents");
  if (contents.isStream()) streams.push_back(contents);
  for (int i = 0; contents.isArray() && i < contents.getArrayNItems(); ++i) streams.push_back(contents.getArrayItem(i));
  streams.push_back(QPDFObjectHandle::newStream(&q, drawn));
  page.replaceKey("/Contents", QPDFObjectHandle::newArray(streams));
  page.removeKey("/Annots");
}

// Numbers the renderer may find unused below a file's highest object
// number (past twice the objects there are) before the file is numbered
// anew for it.
constexpr long long kMostUnusedObjectNumbers = 1 << 16;

// Whether every object that the cross-reference places in the file starts
// there under its own number and generation ("12 0 obj"), and the numbers
// stay near the count of objects: the renderer makes room for every number
// up to the highest, some 40 bytes each, so one object numbered 30,000,000
// costs it a gigabyte (and a higher one has it refuse the file), where the
// copy written as read numbers the objects from 1. Objects in object
// streams are not looked at: they have no offset in the file.
bool crossReferenceHolds(QPDF& q, const std::string& path) {
  std::map<QPDFObjGen, QPDFXRefEntry> table;
  try {
    table = q.getXRefTable();
  } catch (...) {
    return false;
  }
  if (!table.empty() &&
      table.rbegin()->first.getObj() > 2 * static_cast<long long>(table.size()) + kMostUnusedObjectNumbers)
    return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to compare with: the renderer fails on its own
  bool holds = true;
  for (const auto& [id, entry] : table) {
    if (entry.getType() != 1) continue;
    char head[64];
    const ssize_t n = ::pread(fd, head, sizeof head - 1, static_cast<off_t>(entry.getOffset()));
    if (n <= 0) {
      holds = false;
      break;
    }
    head[n] = '\0';
    int number = -1;
    int generation = -1;
    int used = 0;
    // The header itself, as a reader expects it where the entry points.
    if (std::sscanf(head, "%d %d obj%n", &number, &generation, &used) != 2 || used == 0 || number != id.getObj() ||
        generation != id.getGen()) {
      holds = false;
      break;
    }
  }
  ::close(fd);
  return holds;
}

// The node that is to list the pages of the copy written for the renderer:
// a new object, or, in a file numbered up to the highest number qpdf gives
// (a damaged number), which leaves none for a new one, the tree's own root
// emptied, when it is none of the pages listed.
QPDFObjectHandle newPagesNode(QPDF& q, const std::set<QPDFObjGen>& pages) {
  try {
    return q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Pages >>"));
  } catch (const std::range_error&) {
    QPDFObjectHandle root = q.getRoot().getKey("/Pages");
    if (!root.isIndirect() || !root.isDictionary() || root.isStream() || pages.count(root.getObjGen())) throw;
    for (const std::string& key : root.getKeys()) root.removeKey(key);
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    return root;
  }
}

// Writes the document as `impl` reads it to `out`: a fresh instance whose
// page tree becomes one node listing the pages in the document's order,
// each holding what it inherited, a page listed twice copied.
void writeAsRead(Document::Impl& impl, const Document& document, const std::string& out) {
  auto q = OpenQPDF(impl.path, impl.passwordBytes, impl.repairedBytes);
  const FileBytes file{impl.path, impl.repairedBytes.get(), nullptr, true, &impl};
  std::vector<QPDFObjectHandle> kids;
  std::set<QPDFObjGen> listed;
  for (int number = 1; number <= document.pageCount(); ++number) {
    QPDFObjectHandle page;
    if (const auto ids = impl.pageIds) {
      // The counts the page count came from may promise more pages than
      // the tree holds.
      if (static_cast<size_t>(number) <= ids->size())
        if (const QPDFObjGen id = (*ids)[static_cast<size_t>(number - 1)]; id.isIndirect())
          page = readable(*q, q->getObject(id), file);
    } else {
      int resolved = 0;
      page = pageByCounts(*q, number, resolved, file);
    }
    if (!page.isInitialized() || !page.isDictionary()) {
      // A page that cannot be found stays a blank page, so that the numbers
      // of those after it hold.
      page = q->makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
    }
    for (const char* key : {"/MediaBox", "/CropBox", "/Resources", "/Rotate"})
      if (!page.hasKey(key))
        if (QPDFObjectHandle value = inheritedHandle(page, key); !value.isNull()) page.replaceKey(key, value);
    if (!page.isIndirect() || !listed.insert(page.getObjGen()).second) page = q->makeIndirectObject(page.shallowCopy());
    listed.insert(page.getObjGen());
    QPDFObjectHandle contents = page.getKey("/Contents");
    readable(*q, contents, file);
    if (contents.isArray())
      for (int i = 0; i < contents.getArrayNItems(); ++i) readable(*q, contents.getArrayItem(i), file);
    drawableAsRead(*q, page);
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    kids.push_back(page);
  }
  QPDFObjectHandle node = newPagesNode(*q, listed);
  for (QPDFObjectHandle& page : kids) page.replaceKey("/Parent", node);
  node.replaceKey("/Kids", QPDFObjectHandle::newArray(kids));
  node.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
  q->getRoot().replaceKey("/Pages", node);
  QPDFWriter writer(*q, out.c_str());
  writer.write();
}

}  // namespace

std::string Document::pathForRenderer(const std::string& workFolder, bool asRead) const {
  Impl& impl = *impl_;
  if (asRead) impl.repaired = true;
  if (!impl.repaired) {
    // Objects that are not where the cross-reference puts them are found by
    // scanning when this document reads them, perhaps only once a page is
    // drawn: a renderer reading the file must not meet them first. Nor may
    // it read a file that this document has already had to repair.
    std::lock_guard<std::mutex> lock(impl.renderCopyMutex);
    if (auto q = impl.instance()) {
      if (q->anyWarnings() || (!impl.crossReferenceChecked && !crossReferenceHolds(*q, impl.path)))
        impl.repaired = true;
      impl.crossReferenceChecked = true;
    }
  }
  if (!impl.repaired) return impl.path;
  std::lock_guard<std::mutex> lock(impl.renderCopyMutex);
  if (!impl.renderCopyTried) {
    impl.renderCopyTried = true;
    std::string name = workFolder + "/repaired-XXXXXX.pdf";
    const int fd = ::mkstemps(name.data(), 4);
    if (fd >= 0) {
      ::close(fd);
      // Removed with the document, or by a process that has to end at once.
      impl.renderCopyPending = VQPendingPath(name, VQPendingPath::Kind::Work);
      std::string failure;
      try {
        writeAsRead(impl, *this, name);
        impl.renderCopy = name;
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "unknown error";
      }
      if (impl.renderCopy.empty()) {
        // The renderer then reads the file itself, and may fail where this
        // document did not.
        VQDiagnose(VQDiagnosticCategory::PDF,
                   "Can't write \"" + impl.path + "\" as it is read, for the page renderer: " + failure);
        ::unlink(name.c_str());
        impl.renderCopyPending.release();
      }
    }
  }
  return impl.renderCopy.empty() ? impl.path : impl.renderCopy;
}

// ---- Page

Page::Page(std::shared_ptr<const Document> document, int number) : document_(std::move(document)), number_(number) {}

Object Page::dictionary() const {
  if (!document_) return Object();
  return document_->impl().pageObject(number_);
}

Rect Page::box(PageBox which) const {
  Object page = dictionary();
  std::optional<Rect> media = rectFromArray(inherited(page, "MediaBox"));
  if (!media) return Rect{};
  if (which == PageBox::Media) return *media;
  Rect crop = *media;
  if (auto c = rectFromArray(inherited(page, "CropBox"))) crop = intersect(*c, *media).value_or(*media);
  if (which == PageBox::Crop) return crop;
  if (auto b = rectFromArray(inherited(page, boxKey(which)))) return intersect(*b, *media).value_or(crop);
  return crop;
}

int Page::rotation() const {
  auto value = inherited(dictionary(), "Rotate").number();
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 1e9) return 0;
  long long r = std::llround(*value);
  // Rotations that are not quarter turns are invalid and ignored.
  if (r % 90 != 0) return 0;
  return static_cast<int>(((r % 360) + 360) % 360);
}

Object Page::resources() const {
  Object r = inherited(dictionary(), "Resources");
  return r.isDictionary() ? r : Object();
}

namespace {

// Bounds on a drawing key: page entries past them are not what pages that
// repeat one another look like.
constexpr int kMostKeyDepth = 16;
constexpr size_t kMostKeyBytes = 1 << 16;

// Names and strings go in with their length, so that no name with a space
// in it reads as two.
void appendKeyName(std::string& out, const std::string& name) {
  out += '/' + std::to_string(name.size()) + ':' + name + ' ';
}

// Appends `value` to `out`, an object of the file by its number; false
// past the bounds.
bool appendKeyValue(std::string& out, const Object& value, int depth) {
  if (depth > kMostKeyDepth || out.size() > kMostKeyBytes) return false;
  if (const ObjectId id = value.id(); id.isIndirect()) {
    out += std::to_string(id.number) + ' ' + std::to_string(id.generation) + " R ";
    return true;
  }
  switch (value.type()) {
    case ObjectType::Boolean:
      out += *value.boolean() ? "true " : "false ";
      return true;
    case ObjectType::Integer:
      out += std::to_string(*value.integer()) + ' ';
      return true;
    case ObjectType::Real: {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g ", *value.number());
      out += text;
      return true;
    }
    case ObjectType::Name:
      appendKeyName(out, *value.name());
      return true;
    case ObjectType::String: {
      const std::string bytes = value.bytes().value_or("");
      out += '(' + std::to_string(bytes.size()) + ':' + bytes + ')';
      return true;
    }
    case ObjectType::Array:
      out += '[';
      for (const Object& e : value.elements())
        if (!appendKeyValue(out, e, depth + 1)) return false;
      out += "] ";
      return true;
    case ObjectType::Dictionary:
      out += "<<";
      for (const std::string& k : value.keys()) {
        appendKeyName(out, k);
        if (!appendKeyValue(out, value.get(k), depth + 1)) return false;
      }
      out += ">> ";
      return true;
    case ObjectType::Null:
    case ObjectType::Stream:  // direct streams are made by the engine, never read
    case ObjectType::Operator:
      break;
  }
  out += "null ";
  return true;
}

}  // namespace

std::optional<std::string> Page::drawingKey() const {
  const Object page = dictionary();
  if (!page.isDictionary()) return std::nullopt;
  std::string key;
  for (const std::string& k : page.keys()) {
    if (k == "Parent") continue;
    appendKeyName(key, k);
    if (!appendKeyValue(key, page.get(k), 1)) return std::nullopt;
  }
  // What the page takes from its ancestors draws it as much as its own
  // entries.
  for (const char* k : {"Resources", "MediaBox", "CropBox", "Rotate"}) {
    if (page.has(k)) continue;
    key += '^';
    appendKeyName(key, k);
    if (!appendKeyValue(key, inherited(page, k), 1)) return std::nullopt;
  }
  if (key.size() > kMostKeyBytes) return std::nullopt;
  return key;
}

std::vector<Object> Page::contentStreams() const {
  const Object page = dictionary();
  // The streams of /Contents; false when some entry is not one.
  auto collect = [&](std::vector<Object>& streams) {
    const Object contents = page.get("Contents");
    if (contents.isStream()) {
      streams.push_back(contents);
      return true;
    }
    bool whole = contents.isArray();
    for (const Object& e : contents.elements()) {
      if (e.isStream()) streams.push_back(e);
      else whole = false;
    }
    return whole;
  };
  std::vector<Object> streams;
  if (collect(streams) || !page.impl() || !page.impl()->owner || !page.impl()->handle.isDictionary()) return streams;
  // A content stream qpdf could not read (nothing, or an array with a
  // hole) is read again from the file.
  QPDF& q = *page.impl()->owner;
  Document::Impl& impl = document_->impl();
  const FileBytes file{impl.path, impl.repairedBytes.get(), nullptr, true, &impl};
  QPDFObjectHandle raw = page.impl()->handle.getKey("/Contents");
  readable(q, raw, file);
  if (raw.isArray())
    for (int i = 0; i < raw.getArrayNItems(); ++i) readable(q, raw.getArrayItem(i), file);
  streams.clear();
  collect(streams);
  return streams;
}

std::optional<std::string> Page::contents() const {
  const std::vector<Object> streams = contentStreams();
  std::optional<std::string> out;
  for (const Object& s : streams) {
    auto data = s.decodedData();
    if (!data) continue;
    if (out) {
      *out += '\n';
      *out += *data;
    } else {
      out = std::move(*data);
    }
  }
  return out;
}

}  // namespace vq::pdf
