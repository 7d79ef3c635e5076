// The page's text paragraphs land where the PDF has their lines: the page's
// write lists are laid out as a word processor stacks them (each paragraph
// below the one before, its lines of exact height, the base line four fifths
// of the way down each line), and each text paragraph's space before is set
// so that its first base line stands where the page's does. Whatever the
// spacing of the paragraphs and spacers above it came to, rounding and
// section breaks included, the error stops at the next text paragraph.
#include <algorithm>
#include <cmath>
#include <vector>

#include "docx/capture/VQDocxParagraph.h"
#include "docx/capture/VQDocxProperty.h"
#include "docx/layout/VQDocxPage.h"
#include "docx/layout/VQDocxPageSection.h"

namespace vq {
namespace {

// Where the base line of a line of exact height stands, from its top.
constexpr double kExactLineBaseLine = 0.8;
// The least exact line the writer gives a paragraph with text.
constexpr double kLeastTextLine = 5;
// The least line a spacer keeps: it is still written and keeps its place.
constexpr double kLeastSpacerLine = 1.05;
// How much of its height a late line may give up to catch up with the page.
constexpr double kShortestLateLine = 0.75;

double twips(double points) { return std::round(points * 20) / 20; }

double finiteOr(double value, double fallback = 0) { return std::isfinite(value) ? value : fallback; }

// The height a paragraph takes in the flow, as written.
double heightOf(const VQDocx_PPr& p, size_t lines) {
  return std::max(finiteOr(p.spacing.before), 0.0) + static_cast<double>(lines) * finiteOr(p.spacing.line) +
         std::max(finiteOr(p.spacing.after), 0.0);
}

class BaseLinePlacer {
 public:
  explicit BaseLinePlacer(double top) : y_(top) {}

  void section(const VQDocxPageSection& s) {
    multiColumn_ = s.paragraphGroupArray.size() >= 2;
    startColumns();
    for (const auto& object : s.allWriteXMLObjects) {
      if (!object) continue;
      if (const auto* item = dynamic_cast<const VQDocxProperty*>(object.get())) {
        breakItem(*item);
      } else if (const auto* table = dynamic_cast<const VQDocxTable*>(object.get())) {
        placeTable(*table);
      } else if (auto* paragraph = dynamic_cast<VQDocxParagraph*>(object.get())) {
        if (paragraph->isCanIgnore()) continue;
        if (multiColumn_ && paragraph->breakColumn) {
          columnBottom_ = std::max(columnBottom_, y_);
          y_ = columnTop_;
          spacers_.clear();
          lastBlank_ = nullptr;
        }
        place(*paragraph);
      }
    }
    if (multiColumn_) y_ = std::max(y_, columnBottom_);
  }

 private:
  // The columns start here; the space before the first paragraph in them
  // still stands above all of them.
  void startColumns() {
    columnTop_ = y_;
    columnBottom_ = y_;
    atColumnsTop_ = multiColumn_;
  }

  void breakItem(const VQDocxProperty& item) {
    if (item.propertyWriteType != 2) return;
    // LibreOffice drops the empty paragraph that carries a section break: it
    // takes no height, whatever its line and spacing, so the text below
    // starts where the text above ends. A break that closes columns ends
    // where the longest of them ends; the one that closes the single column
    // above the columns starts them.
    if (multiColumn_ && item.sectProperty.cols.num >= 2) y_ = std::max(y_, columnBottom_);
    if (multiColumn_ && item.sectProperty.cols.num < 2) startColumns();
    spacers_.clear();
    lastBlank_ = nullptr;
  }

  // The first paragraph of a section's columns: a word processor sets its
  // space before above the columns, so every column starts below it.
  void columnsStartBelow(const VQDocx_PPr& pPr) {
    if (!atColumnsTop_) return;
    atColumnsTop_ = false;
    columnTop_ = y_ + std::max(finiteOr(pPr.spacing.before), 0.0);
    columnBottom_ = columnTop_;
  }

  // An inline table right below blank lines stands where the page has it:
  // the last blank line grows by what the table would come early, the
  // spacers give back what it would come late. It takes its height on the
  // page; the paragraph below it is placed again from there.
  void placeTable(const VQDocxTable& table) {
    const double top = table.bounds.origin.y;
    if (table.tblProperty.tblpPr.horzAnchor == 0 && lastBlank_ && std::isfinite(top)) {
      const double early = twips(top - y_);
      if (early > 0) {
        lastBlank_->spacing.line = static_cast<float>(twips(lastBlank_->spacing.line + early));
        y_ += early;
      }
      giveBack(top - y_);
    }
    y_ += std::max(finiteOr(table.bounds.size.height), 0.0);
    spacers_.clear();
    lastBlank_ = nullptr;
  }

  // Spacers above that came out taller than the page's room give back what
  // the next object comes late (`before` below nought); answers what is
  // still late.
  double giveBack(double before) {
    while (before < 0 && !spacers_.empty()) {
      float& spacer = spacers_.back()->spacing.line;
      const double taken = std::min(-before, static_cast<double>(spacer) - kLeastSpacerLine);
      if (taken > 0) {
        spacer = static_cast<float>(twips(spacer - taken));
        y_ -= taken;
        before += taken;
      }
      spacers_.pop_back();
    }
    return before;
  }

  void place(VQDocxParagraph& p) {
    const auto first = p.firstRunTextLine();
    VQDocx_PPr& pPr = p.pProperty;
    if (p.paragraphText().empty() || !first || p.writeRunGroups().empty()) {
      // A spacer: its room is the page's, and it may give some back to the
      // text below it.
      columnsStartBelow(pPr);
      y_ += twips(heightOf(pPr, 1));
      if (p.paragraphText().empty() && finiteOr(pPr.spacing.line) > kLeastSpacerLine) spacers_.push_back(&pPr);
      lastBlank_ = p.paragraphText().empty() && std::isfinite(pPr.spacing.line) ? &pPr : nullptr;
      return;
    }
    // A line lower than its text may be is written as high as that. Its
    // base line is placed with that height; what the lines gain comes out
    // of the room below the paragraph, and what that room cannot give
    // starts the paragraphs below it lower.
    const double least = p.leastTextLine();
    if (std::isfinite(pPr.spacing.line) && pPr.spacing.line < least) {
      const double gained = (least - pPr.spacing.line) * static_cast<double>(p.writeRunGroups().size());
      pPr.spacing.line = static_cast<float>(least);
      if (std::isfinite(pPr.spacing.after) && pPr.spacing.after > 0)
        pPr.spacing.after = static_cast<float>(std::max(0.0, pPr.spacing.after - gained));
    }
    const double line = std::max(finiteOr(pPr.spacing.line, kLeastTextLine), least);
    const double baseLine = first->mainBaseLine();
    if (!std::isfinite(baseLine)) {
      columnsStartBelow(pPr);
      y_ += twips(heightOf(pPr, p.writeRunGroups().size()));
      spacers_.clear();
      lastBlank_ = nullptr;
      return;
    }
    // Spacers above that came out taller than the page's room give it back.
    double before = giveBack(baseLine - kExactLineBaseLine * line - y_);
    // A line of one row that still comes late (lines above it that overlap
    // on the page stand one below another here) is made lower, down to
    // three quarters of its height and no lower than its text may be: its
    // base line comes up by four fifths of what it gives, and the lines
    // below it start that much higher.
    if (before < 0 && p.writeRunGroups().size() == 1 && std::isfinite(pPr.spacing.line)) {
      const double lowest = std::max(least, kShortestLateLine * pPr.spacing.line);
      const double lower = std::max(lowest, pPr.spacing.line + before / kExactLineBaseLine);
      if (lower < pPr.spacing.line) pPr.spacing.line = static_cast<float>(twips(lower));
    }
    pPr.spacing.before = static_cast<float>(twips(std::max(before, 0.0)));
    columnsStartBelow(pPr);
    y_ += twips(heightOf(pPr, p.writeRunGroups().size()));
    spacers_.clear();
    lastBlank_ = nullptr;
  }

  double y_;
  bool multiColumn_ = false, atColumnsTop_ = false;
  double columnTop_ = 0, columnBottom_ = 0;
  std::vector<VQDocx_PPr*> spacers_;
  // The blank line written right before the object now placed, if any.
  VQDocx_PPr* lastBlank_ = nullptr;
};

}  // namespace

void VQDocxPage::placeBaseLines() {
  BaseLinePlacer placer(finiteOr(sectProperty.pgMar.top));
  for (const auto& section : allPageSectionArray)
    if (section) placer.section(*section);
}

}  // namespace vq
