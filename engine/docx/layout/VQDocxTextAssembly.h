#pragma once
// Text runs made lines, bands and column sets: the steps that a page's text
// assembly (VQDocxPage::createTextColumSets) and the area layout of text
// boxes and table cells (VQDocxPageSection::CreatePageSection) share. Internal
// to the layout module.
//
// The two callers differ in which copy of repeated text stays, in the column
// mode of bands and column sets, in which joining steps run between bands and
// column sets, and in how the runs are renumbered after runs leave them: the
// mode record carries those differences.
#include <functional>
#include <memory>
#include <vector>

#include "docx/capture/VQDocxRunText.h"
#include "docx/capture/VQDocxRunTextColum.h"
#include "docx/capture/VQDocxRunTextLine.h"

namespace vq::docxtext {

struct TextAssemblyMode {
  // Of text painted several times at one place, the last copy stays (the
  // page) or the first one (an area).
  bool keepLastDuplicate = true;
  // The conversion's word option: blank runs at a line's ends leave it.
  bool trimBlanks = false;
  // Column mode of the bands and of the column sets merged from them.
  bool columnMode = true;
  // The page's joining: consecutive bands joined while their rivers agree,
  // runs of one-line sets merged, and rivers and groups optimised. Without
  // it, bands are only merged by FindMergeRunTextColumArray and cut into
  // column groups once.
  bool joinBandsByRivers = true;
  // Renumber after the duplicate and the blank steps even when no run left
  // (an area renumbers its own runs); otherwise only after a removal.
  bool renumberAlways = false;
  // The page's thin rules running down it (display space), with the page's
  // joining: one that runs down a band of running text on both sides parts
  // its columns however narrow the white beside it.
  std::vector<Rect> columnRules;
};

// The runs as column sets cut into column groups, top to bottom. Repeated and
// blank runs leave `runs`; `renumber` is called after each such step (see
// TextAssemblyMode::renumberAlways). The runs of every drop capital found
// beside merged lines, and of every note found in the margin beside running
// text (TakeMarginNotes), leave their lines and are appended to
// `dropCapitals`, to stand in boxes of their own. Nothing happens for no runs but the renumbering the mode asks for.
//
// With `joined`, the pieces that the lines joined into their first piece
// leave `runs` as soon as the lines are built, handed to `joined` first: a
// page of text holds a run per glyph until then, and the joined pieces are
// most of them. The first piece stands for them from then on (its frame
// covers theirs, its scan range takes in their positions).
VQDocxRunTextColum::Array AssembleColumSets(VQDocxRunText::Array& runs, const TextAssemblyMode& mode,
                                            const std::function<void()>& renumber,
                                            std::vector<VQDocxRunText::Array>& dropCapitals,
                                            const std::function<void(const VQDocxRunText::Array&)>& joined = {});

// The notes set in the margin beside running text (a version mark, a
// keyword), which share a base line with a line of the text and were taken
// into it: a short piece a clear gap beyond the edge that the lines around it
// keep, where no line of the text reaches. The pieces leave their lines
// (processed again) and come back, a note's pieces together, top to bottom.
std::vector<VQDocxRunText::Array> TakeMarginNotes(const VQDocxRunTextLine::Array& lines);

// The notes set into a margin that reach over the text beside them: a run of
// another face drawn over two words of its line or more, each wholly under
// it. They leave their lines (processed again) and come back one by one.
std::vector<VQDocxRunText::Array> TakeNotesDrawnOverText(const VQDocxRunTextLine::Array& lines);

// A column group taken out of its set: its runs, and the bottom of the set
// (negative for a box read where it stands).
struct Sidebar {
  VQDocxRunText::Array runs;
  double setBottom = 0;
};

// The sidebars of `sets`: a column group narrower by kSidebarWidths or more
// than the one beside it, where that one holds columns of its own parted by
// a line reaching across them (a story in two columns beside a sidebar, a
// quote spanning the story's columns in mid-story). A section of a word
// processor holds no columns within a column: the sidebar leaves the page's
// columns, so that the story's own columns are found, and stands in a box.
std::vector<Sidebar> ColumnsHoldingColumns(const VQDocxRunTextColum::Array& sets);

// The framed boxes of `sets` that float in a column beside a paragraph (a
// frame anchored at a paragraph's start, the paragraph's lines running
// beside it): a column group inside one of `frames` (drawn rectangles,
// display space) that reaches no text beside it, next to a group that the
// set just above or below goes on from across both of them. Left in the
// page's columns, box and paragraph stand as two columns of their own, which
// ends the page's columns above and below them: a narrow column beside them
// is then read a few lines at a time. Each is read where it stands
// (setBottom negative). On a page of one column the box's lines fall in the
// paragraph's own column group, level with the lines beside them, and are
// read one of each in turn: runs inside a frame with text standing clear
// beside it, under lines that reach across both, leave for a box read in
// front of the paragraph beside it.
std::vector<Sidebar> FramedBoxesBesideText(const VQDocxRunTextColum::Array& sets, const std::vector<Rect>& frames);

}  // namespace vq::docxtext
