#pragma once
// The inside of a Document, for the platform layer only: one qpdf instance
// of the file per thread, opened lazily with the password that opened the
// document first.
#include <qpdf/QPDF.hh>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files/VQPendingPath.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfFileSource.h"
#include "platform/pdf/PdfObjectReads.h"

namespace vq::pdf {

// A file as the system tells it apart: which file it is and when it last
// changed. Equal identities of one path read as the same bytes.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What OpenQPDF tells of the instance it opens, beside the instance.
struct OpenedFile {
  FileIdentity file;                            // the file's identity as it was before it was read
  std::shared_ptr<const PdfFileSource> source;  // null when read from repaired bytes
  // Where the file's objects lie, when an instance taken over had told.
  std::shared_ptr<const XrefIndex> xref;
  // The reads of single objects through an instance taken over.
  std::shared_ptr<ObjectReads> reads;
};

struct Document::Impl {
  std::string path;
  std::string password;       // as the caller gave it
  std::string passwordBytes;  // the bytes that opened the file
  bool encrypted = false;
  bool ownerPasswordMatched = false;
  bool allowsPrinting = true;
  int pageCount = 0;
  std::string version;
  // The file's bytes with a rebuilt cross-reference, when its own could not
  // be read; every instance is opened from them.
  std::shared_ptr<const std::string> repairedBytes;

  // qpdf keeps every object an instance has read, for as long as the
  // instance lives. So a thread's instance is let go once what it holds has
  // passed a budget, and the thread's next page opens a fresh one: memory
  // stays flat in the number of pages, whatever a page brings. What it
  // holds is told by the bytes of the objects read through it, with a budget
  // each: those qpdf parsed itself (streams' dictionaries, most of them a
  // page's contents; see PdfFileSource::objectBytes), and those its reads of
  // single objects keep (what pages ask for again: fonts, resources, the
  // page tree's nodes; see ObjectReads::keptBytes). They fill at paces of
  // their own: a long document's contents fill theirs every thousand pages
  // or so, while what pages share, which every fresh instance reads again,
  // seldom fills its own; one budget for both let a document of many fonts
  // go as soon as its contents filled the rest. A parsed object takes some
  // twenty times its bytes, so each budget holds some 4 MiB of objects. They
  // are the document's, shared by the threads that read its pages: several
  // threads keep about as much as one does.
  static constexpr uint64_t kParsedBytesHeld = 192 * 1024;
  static constexpr uint64_t kKeptBytesHeld = 192 * 1024;
  // A fresh instance reads the file's cross-reference again (some thousand
  // instructions an object) and builds again the fonts that keep objects of
  // it, so an instance reads at least kLeastPagesPerInstance pages, and one
  // page more for every kObjectsPerLeastPage objects of the file: opening
  // instances then costs a few hundredths of the pages' own time whatever
  // the size of the file.
  static constexpr int kLeastPagesPerInstance = 8;
  static constexpr size_t kObjectsPerLeastPage = 256;
  static constexpr int kMostLeastPages = 1024;
  int leastPagesPerInstance = kLeastPagesPerInstance;
  // Where the bytes read cannot be told (a file read from repaired bytes in
  // memory), an instance reads this many pages, shared by the threads.
  static constexpr int kPagesPerUncountedInstance = 256;
  struct Instance {
    std::shared_ptr<QPDF> qpdf;
    FileIdentity file;  // the file as it was when the instance read it
    // What the instance reads the file through, and its object bytes when
    // the instance was taken on; null when read from repaired bytes.
    std::shared_ptr<const PdfFileSource> source;
    uint64_t objectBytesAtStart = 0;
    // Reads the objects of pages one at a time through the instance (null
    // where qpdf alone reads them).
    std::shared_ptr<ObjectReads> reads;
    int lastPage = 0;
    int pagesRead = 0;
    // The pages of the tree, read by this instance when some page is no
    // indirect object (and so has no number to be found by).
    std::shared_ptr<const std::vector<QPDFObjectHandle>> pages;
    // `lastPage`'s dictionary once found: the page's box, resources,
    // contents and rotation each ask for it, and finding it again walks the
    // page tree each time.
    QPDFObjectHandle lastPageObject;
  };

  // Where the page tree's counts cannot be trusted (or a lookup on them
  // costs more than it should), the whole tree is read once for the
  // document and its pages kept here by object number, in order: every
  // instance then finds a page by its number. A page that is no indirect
  // object is listed as 0 0. Null until then.
  std::shared_ptr<const std::vector<QPDFObjGen>> pageIds;
  // The pages by object number, in order, where the tree's root lists them
  // all itself (a flat tree): a page is then found by its number without
  // reading the root again on each instance. Null for any other tree.
  std::shared_ptr<const std::vector<QPDFObjGen>> flatPageIds;
  // The page numbers by object number and generation, once asked for
  // (Document::pageNumberOf). Null until then.
  std::shared_ptr<const std::map<QPDFObjGen, int>> pageNumbers;
  // Where the file's objects lie, once an instance has told (see ObjectReads).
  std::shared_ptr<const XrefIndex> xrefIndex;

  // The work done, for tests: qpdf instances opened, and page-tree objects
  // looked at while finding pages.
  std::atomic<uint64_t> instancesOpened{0};
  std::atomic<uint64_t> treeObjectsRead{0};

  // Read with repairs that another reader of the file might not make; the
  // copy written for a renderer then, once (see Document::pathForRenderer).
  std::atomic<bool> repaired{false};
  std::mutex renderCopyMutex;
  // Whether the cross-reference was compared with the file (for a renderer).
  bool crossReferenceChecked = false;
  bool renderCopyTried = false;
  std::string renderCopy;
  VQPendingPath renderCopyPending;

  std::mutex mutex;
  std::unordered_map<std::thread::id, Instance> instances;
  // The threads that have read pages of the document: they share its
  // budget of pages per instance.
  std::unordered_set<std::thread::id> pageReaders;

  // An instance just opened, as the document keeps it; `reads`, when
  // given, reads through it already.
  Instance takeOn(std::shared_ptr<QPDF> q, OpenedFile opened, std::shared_ptr<ObjectReads> reads = nullptr);
  // Where the objects of the file lie, read from `q`'s cross-reference
  // once for every instance.
  std::shared_ptr<const XrefIndex> indexOf(QPDF& q);
  // A reader of objects one at a time through `q` (see ObjectReads), or
  // null where qpdf alone reads the file.
  std::shared_ptr<ObjectReads> readsFor(QPDF& q);
  // The calling thread's reads through `q`, while `q` is its instance.
  std::shared_ptr<ObjectReads> readsOf(const QPDF* q);
  // The calling thread's instance; nullptr when the file cannot be opened
  // again (removed or changed since).
  std::shared_ptr<QPDF> instance();
  // The page object (1-based) on the calling thread's instance.
  Object pageObject(int number);
  // The page on `instance`, found again: through the counts, or the tree read once.
  QPDFObjectHandle findPage(QPDF& instance, int number, ObjectReads* reads);
  // The calling thread's instance while it is still `q`; with `mutex` held.
  Instance* ownInstance(const QPDF* q);
  // Counts the pages the calling thread's instance has read; past a number
  // of them the instance is let go.
  void notePageRead(int number);
};

// Opens one qpdf instance quietly (warnings discarded, recovery on), from
// `repairedBytes` when given, else from the file; throws qpdf's exceptions.
// An instance of the same file and password that a closed document left
// unused is taken instead of reading the file again.
std::shared_ptr<QPDF> OpenQPDF(const std::string& path, const std::string& passwordBytes,
                               std::shared_ptr<const std::string> repairedBytes = nullptr,
                               OpenedFile* opened = nullptr);

}  // namespace vq::pdf
