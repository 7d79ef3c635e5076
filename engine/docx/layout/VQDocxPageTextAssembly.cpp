// The first half of a page's text layout: its one-glyph text runs become
// text lines, lines standing side by side become bands, and consecutive bands
// whose white rivers agree become column sets cut into column groups.
#include "docx/capture/VQDocxMeasures.h"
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
  // then, so such a page puts them back where they stood at once, noting
  // them: laid out again below, the page leaves them out (their words hold
  // their text) or would read every joined word twice.
  const bool keepPieces = shapesMayBecomePictures();
  std::vector<const VQDocxRunText*> pieces;
  VQDocxRunText::Array before;
  if (keepPieces) before = allRunTextArray;
  VQDocxRunText::Array joinedAgain;
  bool again = false;
  std::function<void(const VQDocxRunText::Array&)> forget = [&](const VQDocxRunText::Array& joined) {
    if (again) {
      joinedAgain.insert(joinedAgain.end(), joined.begin(), joined.end());
      return;
    }
    if (!keepPieces) {
      for (const auto& piece : joined) joinedPiecesBottom_ = std::max(joinedPiecesBottom_, piece->doubleBottomLine());
      return;
    }
    std::vector<const VQDocxRunText*> kept;
    for (const auto& run : allRunTextArray) kept.push_back(run.get());
    for (const auto& piece : joined) {
      kept.push_back(piece.get());
      pieces.push_back(piece.get());
    }
    std::sort(kept.begin(), kept.end());
    std::erase_if(before, [&](const auto& run) { return !std::binary_search(kept.begin(), kept.end(), run.get()); });
    allRunTextArray = std::move(before);
    before.clear();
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
  // A framed box floating in a column beside a paragraph leaves the page's
  // flow for a box of its own too: it and the lines beside it would stand as
  // columns of their own and cut the page's columns around them.
  if (sidebars.empty()) sidebars = docxtext::FramedBoxesBesideText(allColumSetArray, drawnFrames());
  if (sidebars.empty()) return;
  pendingDropCapitalRuns.resize(notes);
  std::vector<const VQDocxRunText*> boxed;
  for (const auto& sidebar : sidebars)
    for (const auto& run : sidebar.runs) boxed.push_back(run.get());
  std::sort(boxed.begin(), boxed.end());
  // The pieces the first round kept are laid out no more (their words hold
  // their text), but stand again, once the page is laid out, at the position
  // of the run before them, so that the page's runs are counted as before.
  std::sort(pieces.begin(), pieces.end());
  const auto isPiece = [&](const VQDocxRunText* run) { return std::binary_search(pieces.begin(), pieces.end(), run); };
  std::vector<std::pair<std::shared_ptr<VQDocxRunText>, std::shared_ptr<VQDocxRunText>>> aside;
  std::shared_ptr<VQDocxRunText> last;
  for (const auto& run : allRunTextArray) {
    if (isPiece(run.get())) aside.emplace_back(last, run);
    else if (!std::binary_search(boxed.begin(), boxed.end(), run.get())) last = run;
  }
  std::erase_if(allRunTextArray, [&](const auto& run) {
    return isPiece(run.get()) || std::binary_search(boxed.begin(), boxed.end(), run.get());
  });
  // The first round joined glyphs into words: numbered again, each word
  // still stands for its glyphs' positions, so that its trailing blank is
  // cut off into a run of its own when its paragraph is written (a word of
  // one position keeps it, and a justified line's stretch would spread its
  // letters apart instead of its blanks).
  updateAllPDFScanIndex(true);
  again = keepPieces;
  allColumSetArray = docxtext::AssembleColumSets(
      allRunTextArray, mode, [this] { updateAllPDFScanIndex(true); }, pendingDropCapitalRuns, forget);
  if (!aside.empty() || !joinedAgain.empty()) {
    allRunTextArray.insert(allRunTextArray.end(), joinedAgain.begin(), joinedAgain.end());
    for (auto& [runBefore, piece] : aside) {
      piece->setPdfScanIndex(runBefore ? runBefore->pdfScanIndex() : 0);
      piece->textScanIndex = runBefore ? runBefore->textScanIndex : 0;
      allRunTextArray.push_back(std::move(piece));
    }
    std::stable_sort(allRunTextArray.begin(), allRunTextArray.end(),
                     [](const auto& a, const auto& b) { return a->pdfScanIndex() < b->pdfScanIndex(); });
  }
  for (auto& sidebar : sidebars) pendingSidebars.push_back(std::move(sidebar));
}

std::vector<Rect> VQDocxPage::drawnFrames() const {
  // A frame round a line of text is taller than a rule is thick.
  constexpr double kLeastSide = 6.0;
  std::vector<Rect> frames;
  for (const auto& path : allRunPathArray) {
    const Rect r = RectStandardize(path->displayRect());
    if (docxmeasure::isFiniteRect(r) && r.size.width >= kLeastSide && r.size.height >= kLeastSide) frames.push_back(r);
  }
  return frames;
}

}  // namespace vq
