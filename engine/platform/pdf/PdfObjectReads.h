#pragma once
// Objects of a file read one at a time, for the platform layer only. qpdf
// keeps every object an instance has read for the life of the instance, and
// to read one object of an object stream it parses all of them (a hundred
// or more): reading a long document's pages through it leaves most of the
// document's objects in memory, and costs the parsing of objects that no
// page asks for. An ObjectReads parses each object it is asked for alone,
// from the file or from its object stream (decoded once for the objects
// that follow it there), with qpdf's own parser, so a value reads as qpdf
// would read it; the references inside stay references, read in turn when
// they are followed. What it cannot read so (a stream, whose data qpdf
// reads; bytes that are not where the cross-reference says) it leaves to
// qpdf. An encrypted file, whose strings qpdf decrypts as it reads them, or
// one read from repaired bytes is read by qpdf alone.
#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vq::pdf {

// Where each object of a file lies, by object number: built once from an
// instance's cross-reference table and shared by every instance of the file.
// It holds the entries the table has, in the order of their numbers, not a
// place for every number up to the highest: one object numbered 300,000,000
// in a file of a few hundred bytes would otherwise ask for gigabytes.
class XrefIndex {
 public:
  struct Entry {
    int64_t field1 = 0;  // the offset, or the object stream's number
    int32_t field2 = 0;  // the index in the object stream
    uint16_t generation = 0;
    uint8_t type = 0;  // 1 in the file, 2 in an object stream
  };
  static constexpr size_t npos = static_cast<size_t>(-1);
  static std::shared_ptr<const XrefIndex> of(QPDF& q);
  const Entry* find(QPDFObjGen og) const;
  // The place of the object numbered so among the entries (0 to size() - 1),
  // npos where the table has none.
  size_t slot(int number) const;
  size_t size() const { return entries_.size(); }  // the entries held
  // Whether the object numbered so was found to be qpdf's to read (a
  // stream, or bytes not where they should be): every instance of the file
  // then leaves it to qpdf without parsing it first.
  bool isQpdfs(int number) const;
  void markQpdfs(int number) const;

 private:
  std::vector<int> numbers_;  // ascending, one for each entry
  std::vector<Entry> entries_;
  std::unique_ptr<std::atomic<bool>[]> qpdfs_;
};

// A dictionary's keys in the order written, each with its value where that
// value is a name written out (without its "/"), "" for any other value.
using DictionaryGlance = std::vector<std::pair<std::string, std::string>>;

// The glance at `syntax`, the bytes where an object's value starts (in the
// file after its "obj" line when `inFile`, which must then close with
// "endobj"): nullopt unless the bytes hold a dictionary written plainly,
// so that qpdf's parser reads the same keys and names from them without a
// warning. Anything else (escapes in its names, a key written twice, a
// comment, a stream, a token that is not plain PDF, a dictionary running
// past the bytes) answers nullopt.
std::optional<DictionaryGlance> GlanceAtDictionarySyntax(std::string_view syntax, bool inFile);

class ObjectReads {
 public:
  // Parses into `context` (whose references the objects read hold, and which
  // must outlive this), reading `file` where `xref` places the objects.
  // With `keep`, objects are kept for the asks that follow (see nextPage);
  // without, every ask parses.
  ObjectReads(std::shared_ptr<const XrefIndex> xref, std::shared_ptr<InputSource> file, QPDF& context, bool keep);
  ~ObjectReads();
  ObjectReads(const ObjectReads&) = delete;
  ObjectReads& operator=(const ObjectReads&) = delete;

  // The object `og` parsed alone; nullopt where qpdf is to read it.
  std::optional<QPDFObjectHandle> read(QPDFObjGen og);
  // `reference` followed when it is a reference that can be read here;
  // else itself, which qpdf reads when asked.
  QPDFObjectHandle follow(const QPDFObjectHandle& reference);
  // The dictionary `og` without its /Kids array, for a node of the page
  // tree that a page inherits entries from: the node of a flat tree lists
  // every page, and reading those references files an entry for each page
  // in the instance, on every instance (each page thread has its own). The
  // object as read whole when it has been; nullopt where it is not read so
  // (see read). Kept as read keeps objects.
  std::optional<QPDFObjectHandle> readWithoutKids(QPDFObjGen og);
  // The dictionary `og` glanced at (see GlanceAtDictionarySyntax) without
  // being read: nothing is parsed or kept. nullopt where it is held
  // already (reading it costs nothing then), is qpdf's to read, or is not
  // written plainly.
  std::optional<DictionaryGlance> glanceAtDictionary(QPDFObjGen og);

  // The next page starts. An object read for one page only (the page
  // itself, its contents' dictionaries, its annotations) is kept for the
  // rest of that page; one that a later page asks for again (fonts,
  // resources, the nodes of the page tree) is kept from then on, for the
  // life of this reader.
  void nextPage();

  // The bytes of the objects kept for good (their syntax, decoded): what
  // is kept grows with them.
  uint64_t keptBytes() const { return keptBytes_; }
  // Objects parsed so far, for tests.
  uint64_t objectsParsed() const { return parsed_; }
  // The index the objects are read by.
  const std::shared_ptr<const XrefIndex>& index() const { return xref_; }

 private:
  struct ObjectStream {
    int number = 0;
    std::shared_ptr<InputSource> data;               // null for a stream that cannot be read
    std::vector<std::pair<int, long long>> objects;  // object number, offset from `first`
    long long first = 0;
  };
  const ObjectStream& loadStream(int number);
  ObjectStream readStream(int number);
  // Where an object's syntax starts, read up to its value: in the file,
  // after its "obj" line (`from` is where that line starts), or in its
  // object stream (`from` is where the object starts).
  struct Located {
    std::shared_ptr<InputSource> input;
    qpdf_offset_t from = 0;
    bool inFile = false;
  };
  std::optional<Located> locate(QPDFObjGen og, QPDFTokenizer& tokenizer);
  // Whether the object read from `at` ends there as anything but a stream.
  static bool endsObject(const Located& at, QPDFTokenizer& tokenizer);
  // The object with the bytes of its syntax; nullopt where qpdf is to read it.
  // The object as read whole before, for this page or for two or more.
  std::optional<QPDFObjectHandle> held(QPDFObjGen og) const;
  std::optional<std::pair<QPDFObjectHandle, uint64_t>> parse(QPDFObjGen og);
  // As parse, a dictionary without its /Kids arrays.
  std::optional<std::pair<QPDFObjectHandle, uint64_t>> parseWithoutKids(QPDFObjGen og);

  std::shared_ptr<const XrefIndex> xref_;
  std::shared_ptr<InputSource> file_;
  QPDF& context_;
  bool keep_;
  // The object streams read last, most recent first: objects asked for one
  // after another lie in a few streams side by side.
  std::vector<ObjectStream> streams_;
  std::map<QPDFObjGen, QPDFObjectHandle> page_;   // read for the page going on
  std::map<QPDFObjGen, QPDFObjectHandle> kept_;   // read for two pages or more
  std::map<QPDFObjGen, QPDFObjectHandle> nodes_;  // page-tree nodes read without their kids
  std::vector<bool> readBefore_;                  // by the index's slot: read for an earlier page
  uint64_t parsed_ = 0;
  uint64_t keptBytes_ = 0;
};

}  // namespace vq::pdf
