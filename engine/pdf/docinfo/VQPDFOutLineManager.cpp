#include "pdf/docinfo/VQPDFOutLineManager.h"

#include <unicode/utf8.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>

#include "platform/pdf/PdfDetachedReader.h"
#include "platform/text/VQIcu.h"

namespace vq {

namespace {

std::mutex gInstanceMutex;
std::shared_ptr<VQPDFOutLineManager> gInstance;

// Real outlines are a few levels deep and a few thousand items long; the
// limits only stop damaged files from running away.
constexpr int kMaxDepth = 64;
constexpr size_t kMaxItems = 100000;
constexpr int kMaxNameTreeDepth = 32;
constexpr size_t kMaxNames = 1000000;

using ObjectKey = std::pair<int, int>;

ObjectKey keyOf(const pdf::Object& o) { return {o.id().number, o.id().generation}; }

// Reads the outline's objects through a reader of their own (see
// pdf::DetachedReader): an outline of thousands of items and destinations
// spread over a long document would otherwise leave most of its objects in
// the memory of the instance that reads the pages.
class OutlineReader {
 public:
  explicit OutlineReader(const pdf::Document& document) : document_(document), reader_(document) {
    catalog_ = reader_.catalog();
  }

  std::vector<VQPDFOutlineItem> read() {
    const pdf::Object outlines = get(catalog_, "Outlines");
    if (outlines.isDictionary()) walk(reader_.entry(outlines, "First"), 0);
    return std::move(items_);
  }

 private:
  // An entry of a dictionary, a reference read through the reader.
  pdf::Object get(const pdf::Object& dictionary, const char* key) { return reader_.get(dictionary, key); }
  pdf::Object at(const pdf::Object& array, size_t index) { return reader_.resolve(array.at(index)); }

  // `reference` names the first item of a list (itself, when it is direct).
  void walk(pdf::Object reference, int depth) {
    if (depth > kMaxDepth) return;
    while (items_.size() < kMaxItems) {
      const pdf::Object item = reader_.resolve(reference);
      if (!item.isDictionary()) return;
      // An item met twice means the First/Next links form a loop.
      if (reference.id().isIndirect() && !visited_.insert(keyOf(reference)).second) return;
      items_.push_back(makeItem(item, depth));
      walk(reader_.entry(item, "First"), depth + 1);
      reference = reader_.entry(item, "Next");
    }
  }

  VQPDFOutlineItem makeItem(const pdf::Object& item, int depth) {
    VQPDFOutlineItem out;
    const pdf::Object title = get(item, "Title");
    if (title.isString()) out.Title = title.text();
    out.Indent = depth;
    if (auto count = get(item, "Count").integer()) out.Count = std::llabs(*count);

    const pdf::Object dest = get(item, "Dest");
    const pdf::Object action = get(item, "A");
    if (!dest.isNull()) {
      out.Action = VQPDFOutlineAction{"GoTo", pageOf(dest)};
    } else if (action.isDictionary()) {
      VQPDFOutlineAction a;
      a.S = get(action, "S").name().value_or("");
      if (a.S == "GoTo") a.D = pageOf(get(action, "D"));
      out.Action = a;
    }
    return out;
  }

  // The destination's page as a one-element list, or empty.
  std::vector<int64_t> pageOf(pdf::Object dest) {
    // A named destination: PDF 1.1 Dests dictionary or the Dests name tree.
    for (int hop = 0; hop < 4 && (dest.isName() || dest.isString()); ++hop) {
      if (dest.isName()) {
        dest = get(get(catalog_, "Dests"), dest.name()->c_str());
      } else {
        const auto found = namedDestinations().find(*dest.bytes());
        dest = found == namedDestinations().end() ? pdf::Object() : reader_.resolve(found->second);
      }
      // Values may wrap the array in a dictionary under D.
      if (dest.isDictionary()) dest = get(dest, "D");
    }
    if (!dest.isArray() || dest.size() == 0) return {};
    const pdf::Object target = dest.at(0);
    // A page object is named by its number in the page tree, which the
    // tree's nodes tell without reading the pages themselves.
    if (const pdf::ObjectId id = target.id(); id.isIndirect())
      if (const int number = document_.pageNumberOf(id); number > 0) return {number};
    // Some producers give a 0-based page index instead of a page object.
    if (auto index = reader_.resolve(target).integer(); index && *index >= 0 && *index < document_.pageCount())
      return {*index + 1};
    return {};
  }

  // The Dests name tree (Names pairs in its nodes, Kids below) as one table,
  // read whole at the first name looked up: an outline of a long document
  // names thousands of destinations, each of which would otherwise walk the
  // tree from its root. A name listed twice keeps its first value that is
  // not null.
  const std::map<std::string, pdf::Object>& namedDestinations() {
    if (!names_) {
      names_.emplace();
      std::set<ObjectKey> seen;
      addNames(get(get(catalog_, "Names"), "Dests"), pdf::ObjectId{}, 0, seen);
    }
    return *names_;
  }

  void addNames(const pdf::Object& node, const pdf::ObjectId& id, int depth, std::set<ObjectKey>& seen) {
    if (!node.isDictionary() || depth > kMaxNameTreeDepth || names_->size() >= kMaxNames) return;
    if (id.isIndirect() && !seen.insert({id.number, id.generation}).second) return;
    const pdf::Object names = get(node, "Names");
    for (size_t k = 0; k + 1 < names.size(); k += 2) {
      const pdf::Object value = names.at(k + 1);
      // (A reference is taken as it is: reading it here would read every
      // destination of the document.)
      const bool null = !value.id().isIndirect() && value.isNull();
      if (const auto key = at(names, k).bytes(); key && !null) names_->emplace(*key, value);
    }
    const pdf::Object kids = get(node, "Kids");
    for (size_t k = 0; k < kids.size(); ++k) {
      const pdf::Object kid = kids.at(k);
      addNames(reader_.resolve(kid), kid.id(), depth + 1, seen);
    }
  }

  const pdf::Document& document_;
  pdf::DetachedReader reader_;
  pdf::Object catalog_;
  std::set<ObjectKey> visited_;
  std::vector<VQPDFOutlineItem> items_;
  std::optional<std::map<std::string, pdf::Object>> names_;
};

bool isRemovedFromTitle(UChar32 c) {
  const auto& icu = text::icu();
  if (icu.u_isUWhiteSpace(c)) return true;
  const int8_t type = icu.u_charType(c);
  return type == U_CONTROL_CHAR || type == U_FORMAT_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR ||
         type == U_SPACE_SEPARATOR;
}

}  // namespace

std::shared_ptr<VQPDFOutLineManager> VQPDFOutLineManager::sharedInstance() {
  std::lock_guard lock(gInstanceMutex);
  if (!gInstance) gInstance = std::make_shared<VQPDFOutLineManager>();
  return gInstance;
}

void VQPDFOutLineManager::destory() {
  std::lock_guard lock(gInstanceMutex);
  gInstance.reset();
}

std::vector<VQPDFOutlineItem> VQPDFOutLineManager::ReadOutline(const pdf::Document& document) {
  return OutlineReader(document).read();
}

void VQPDFOutLineManager::loadOutlineFromDocument(const pdf::Document& document) {
  setTableArray(ReadOutline(document));
}

void VQPDFOutLineManager::setTableArray(std::vector<VQPDFOutlineItem> items) {
  std::lock_guard lock(mutex_);
  tableArray_ = std::move(items);
}

std::vector<VQPDFOutlineItem> VQPDFOutLineManager::tableArray() const {
  std::lock_guard lock(mutex_);
  return tableArray_;
}

std::vector<VQPDFOutlineItem> VQPDFOutLineManager::outlineArrayForPDFPageIndex(uint64_t pageIndex) const {
  std::lock_guard lock(mutex_);
  std::vector<VQPDFOutlineItem> out;
  for (const auto& item : tableArray_) {
    const int64_t page = GetGoToPageWithItem(item);
    if (page >= 0 && static_cast<uint64_t>(page) == pageIndex) out.push_back(item);
  }
  return out;
}

int64_t VQPDFOutLineManager::GetGoToPageWithItem(const VQPDFOutlineItem& item) {
  if (!item.Action || item.Action->D.empty()) return -1;
  return item.Action->D.front();
}

int64_t VQPDFOutLineManager::GetIndentPageWithItem(const VQPDFOutlineItem& item) { return item.Indent; }

std::optional<std::string> VQPDFOutLineManager::GetOutlineTitleWithItem(const VQPDFOutlineItem& item) {
  if (!item.Title) return std::nullopt;
  const std::string& s = *item.Title;
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || isRemovedFromTitle(c)) continue;  // ill-formed bytes are dropped too
    out.append(s, static_cast<size_t>(start), static_cast<size_t>(i - start));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace vq
