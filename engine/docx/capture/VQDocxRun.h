#pragma once
// One captured item of page content (text, path, picture, text box, WordArt,
// detected table): its character properties, glyph placement, and where it
// stands in the page's content stream. The scan index is both the reading
// order and the paint order of the page: a later run paints over an earlier
// one, and every layout stage keeps runs in this order.
#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "docx/capture/VQDocxObject.h"
#include "office/docx/VQDocxTypes.h"
#include "pdf/VQPDFTransform.h"
#include "platform/graphics/VQGeometry.h"

namespace vq {

class VQDocxRun : public VQDocxObject {
 public:
  // No second index: only runs the layout makes (tables, text boxes) get one.
  static constexpr uint64_t kNoScanIndex = UINT64_MAX;

  VQDocxRun();

  std::shared_ptr<VQDocxRun> clone() const { return std::static_pointer_cast<VQDocxRun>(cloneObject()); }

  // The character properties. A page makes a run per glyph, and the runs
  // of one style share one record: a change is made to a record of the
  // run's own (mutableRProperty copies a shared one first), and a record
  // given whole is shared with a recent equal one where there is one.
  const VQDocx_RPr& rProperty() const { return *rProperty_; }
  VQDocx_RPr& mutableRProperty();
  // The record itself, to give to other runs alike (setSharedRProperty):
  // a run that changes a shared record changes a copy of its own.
  const std::shared_ptr<VQDocx_RPr>& sharedRProperty() const { return rProperty_; }
  void setSharedRProperty(std::shared_ptr<VQDocx_RPr> record) { rProperty_ = std::move(record); }
  void setRProperty(const VQDocx_RPr& rProperty);
  // Changes a copy of the record with `change` and gives it back whole.
  template <class Change>
  void changeRProperty(Change&& change) {
    VQDocx_RPr r = rProperty();
    change(r);
    setRProperty(r);
  }
  VQPDF_CTMInfo ctmInfo{};       // zero for runs that carry no text
  uint64_t pdfScanLength = 1;    // scan positions this run stands for (more once merged)
  int64_t pdfAnnotionIndex = 0;  // which annotation of the page

  uint64_t pdfScanIndex() const { return pdfScanIndex_; }
  // Once a run carries a second index, that index follows the first.
  void setPdfScanIndex(uint64_t index);
  uint64_t pdfScanIndex_orignal() const { return pdfScanIndex_orignal_; }
  void setPdfScanIndex_orignal(uint64_t index) { pdfScanIndex_orignal_ = index; }

  // The run's box in page display space; the zero rectangle for a bare run.
  virtual Rect displayRect() const { return RectZero; }

  // True when the two scan indexes are equal or neighbours.
  bool isPDFScanIndexContinue(const VQDocxRun& other) const;

  // The class operations take arrays of any kind of run.

  // Sorts into scan order, then numbers the runs 0, 1, 2, ... with length 1
  // each (lengths raised by merging are given up).
  template <class R>
  requires std::derived_from<R, VQDocxRun>
  static void UpdateRunArrayPDFScanIndex(std::vector<std::shared_ptr<R>>& runs) {
    SortByScanIndex(runs);
    NumberInOrder(runs);
  }

  // Scan order: by index, runs with equal indexes keep their order. Runs
  // mostly come already in it (a page renumbers its runs at every step), so
  // the order is looked at before anything is moved.
  template <class Runs>
  static void SortByScanIndex(Runs& runs) {
    const auto before = [](const auto& a, const auto& b) { return a->pdfScanIndex() < b->pdfScanIndex(); };
    if (std::is_sorted(runs.begin(), runs.end(), before)) return;
    std::stable_sort(runs.begin(), runs.end(), before);
  }

  // Sorts into scan order and answers whether the indexes then run without
  // gap or repeat; true for an empty array.
  template <class R>
  requires std::derived_from<R, VQDocxRun>
  static bool IsPDFScanIndexContinue(std::vector<std::shared_ptr<R>>& runs) {
    SortByScanIndex(runs);
    if (runs.empty()) return true;
    uint64_t expected = runs.front()->pdfScanIndex();
    for (const auto& run : runs) {
      if (run->pdfScanIndex() != expected) return false;
      // The largest index has no successor: any run after it is a repeat.
      if (run->pdfScanIndex() == UINT64_MAX) return &run == &runs.back();
      expected = run->pdfScanIndex() + 1;
    }
    return true;
  }

  // The run with the largest scan index, the first of equals; nullptr for an
  // empty array.
  template <class R>
  requires std::derived_from<R, VQDocxRun>
  static std::shared_ptr<R> FindMaxPDFScanIndex(const std::vector<std::shared_ptr<R>>& runs) {
    std::shared_ptr<R> found;
    for (const auto& run : runs)
      if (!found || run->pdfScanIndex() > found->pdfScanIndex()) found = run;
    return found;
  }

 private:
  // Numbers the runs 0, 1, 2, ... in their order, with length 1 each.
  template <class Runs>
  static void NumberInOrder(Runs& runs) {
    uint64_t counter = 0;
    for (auto& run : runs) {
      run->setPdfScanIndex(counter);
      run->pdfScanLength = 1;
      counter += run->pdfScanLength;
    }
  }

 protected:
  VQDocxRun(const VQDocxRun&) = default;
  VQDocxRun& operator=(const VQDocxRun&) = default;

  std::shared_ptr<VQDocxObject> cloneObject() const override;
  // Sets the run fields on a fresh copy in the order a copy takes them: the
  // second index first, so that the copy's second index follows its first
  // whenever the source had one.
  void copyRunFieldsTo(VQDocxRun& to) const;

  // A record equal (`same`) to `value` among the ones made last on this
  // thread for records of its kind, or a new one kept in place of the
  // oldest: a page's glyphs take the record of their font, size and colour
  // one after another, and a few styles alternate (a word in italics, a
  // mark).
  template <class T, class Same>
  static std::shared_ptr<T> ShareRecent(const std::remove_const_t<T>& value, Same&& same) {
    constexpr size_t kRecent = 8;
    thread_local std::array<std::shared_ptr<T>, kRecent> recent;
    thread_local size_t next = 0;
    for (const auto& kept : recent)
      if (kept && same(*kept, value)) return kept;
    auto made = std::make_shared<T>(value);
    recent[next] = made;
    next = (next + 1) % kRecent;
    return made;
  }

 private:
  std::shared_ptr<VQDocx_RPr> rProperty_;
  uint64_t pdfScanIndex_orignal_ = kNoScanIndex;
  uint64_t pdfScanIndex_ = 0;

 public:
  // Last, where a text run's own flags can share their padding: a page
  // makes a run per glyph.
  bool isExtGStateSMask = false;  // soft-mask content, not page content
  bool isAnnotion = false;        // from an annotation's appearance
  bool isShading = false;         // a picture made from a shading or a pattern
};

// `object` as the run class `R`, which no class derives from, or null.
// Writing a paragraph asks each of its runs what it is several times over:
// the dynamic type is compared, where a dynamic_cast searches the classes.
template <class R, class From>
requires std::is_final_v<R> && std::derived_from<R, VQDocxRun>
auto* RunOfClass(From* object) {
  using Target = std::conditional_t<std::is_const_v<From>, const R, R>;
  return object && typeid(*object) == typeid(R) ? static_cast<Target*>(object) : nullptr;
}
template <class R, class From>
requires std::is_final_v<R> && std::derived_from<R, VQDocxRun> std::shared_ptr<R> RunOfClass(
    const std::shared_ptr<From>& object) {
  return RunOfClass<R>(object.get()) ? std::static_pointer_cast<R>(object) : nullptr;
}

}  // namespace vq
