// The first half of a page's text layout: its one-glyph text runs become
// text lines, lines standing side by side become bands, and consecutive bands
// whose white rivers agree become column sets cut into column groups.
#include "docx/layout/VQDocxPage.h"
#include "docx/layout/VQDocxTextAssembly.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "common/VQTextColumns.h"

namespace vq {

void VQDocxPage::createTextColumSets() {
  allColumSetArray.clear();
  docxtext::TextAssemblyMode mode;
  mode.keepLastDuplicate = true;
  mode.trimBlanks = moreOptions_.wordOptions.isTrimmingBlankSpaceCharacters;
  mode.columnMode = true;
  mode.joinBandsByRivers = true;
  mode.renumberAlways = false;
  // A rule running down the page may part two columns of running text in a
  // gutter narrower than the white between columns.
  for (const auto& path : allRunPathArray) {
    const Rect r = path->displayRect();
    if (!path->isHaveCurve() && RunsDownThePage(r)) mode.columnRules.push_back(r);
  }
  // The glyphs joined into words leave the page here rather than when the
  // page ends: the page's text is otherwise held twice over while it is laid
  // out and written. The margins are measured from the text's bottom later
  // on, and a joined piece that stood lower than its word keeps it there.
  // Drawings turned into pictures afterwards number the page's runs again,
  // and the numbers name the shapes written: the pieces must still count
  // then, so such a page keeps them.
  std::function<void(const VQDocxRunText::Array&)> forget;
  if (!shapesMayBecomePictures())
    forget = [this](const VQDocxRunText::Array& pieces) {
      for (const auto& piece : pieces) joinedPiecesBottom_ = std::max(joinedPiecesBottom_, piece->doubleBottomLine());
    };
  const size_t notes = pendingDropCapitalRuns.size();
  allColumSetArray = docxtext::AssembleColumSets(
      allRunTextArray, mode, [this] { updateAllPDFScanIndex(); }, pendingDropCapitalRuns, forget);
  // A column that holds columns of its own, a line across them between
  // (a story's columns beside a sidebar, a quote spanning them), would be
  // read across its columns line by line: it leaves the page's flow for a
  // box of its own, where its columns are found, and the rest is laid out
  // again without it. The notes the first round took are taken again.
  std::vector<docxtext::Sidebar> sidebars = docxtext::ColumnsHoldingColumns(allColumSetArray);
  if (sidebars.empty()) return;
  pendingDropCapitalRuns.resize(notes);
  std::vector<const VQDocxRunText*> boxed;
  for (const auto& sidebar : sidebars)
    for (const auto& run : sidebar.runs) boxed.push_back(run.get());
  std::sort(boxed.begin(), boxed.end());
  std::erase_if(allRunTextArray,
                [&](const auto& run) { return std::binary_search(boxed.begin(), boxed.end(), run.get()); });
  // The first round joined glyphs into words: numbered again, each word
  // still stands for its glyphs' positions, so that its trailing blank is
  // cut off into a run of its own when its paragraph is written (a word of
  // one position keeps it, and a justified line's stretch would spread its
  // letters apart instead of its blanks).
  updateAllPDFScanIndex(true);
  allColumSetArray = docxtext::AssembleColumSets(
      allRunTextArray, mode, [this] { updateAllPDFScanIndex(true); }, pendingDropCapitalRuns, forget);
  for (auto& sidebar : sidebars) pendingSidebars.push_back(std::move(sidebar));
}

}  // namespace vq
