// The first half of a page's text layout: its one-glyph text runs become
// text lines, lines standing side by side become bands, and consecutive bands
// whose white rivers agree become column sets cut into column groups.
#include "docx/layout/VQDocxPage.h"
#include "docx/layout/VQDocxTextAssembly.h"

#include <algorithm>
#include <functional>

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
  allColumSetArray = docxtext::AssembleColumSets(
      allRunTextArray, mode, [this] { updateAllPDFScanIndex(); }, pendingDropCapitalRuns, forget);
}

}  // namespace vq
