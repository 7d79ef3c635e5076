#pragma once
// One Word paragraph of a page section: the text lines the section layout
// has decided belong together and the vertical room they take on the PDF
// page (room above the first line, the block of lines, room below the last).
// From that room and the lines' metrics the paragraph derives its spacing,
// exact line height, left indent and the properties of its paragraph mark;
// it groups each line's runs into the runs it writes (joined, through a
// blank, merged or across a tab) and writes itself as one w:p.
//
// The lines and their runs are shared with the page and its other layout
// objects. Nothing the paragraph builds or writes changes them: the write
// groups hold copies of the text runs, and writing works on copies again, so
// a paragraph can be rebuilt from the same lines or written twice with the
// same result.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "docx/capture/VQDocxObject.h"
#include "docx/capture/VQDocxRun.h"
#include "docx/capture/VQDocxRunPict.h"
#include "docx/capture/VQDocxRunText.h"
#include "docx/capture/VQDocxRunTextLine.h"
#include "office/docx/VQDocxTypes.h"
#include "platform/graphics/VQGeometry.h"

namespace vq {

class VQDocxParagraph : public VQDocxObject {
 public:
  using Array = std::vector<std::shared_ptr<VQDocxParagraph>>;
  using LineArray = VQDocxRunTextLine::Array;
  using RunGroup = std::vector<std::shared_ptr<VQDocxRun>>;

  // Default properties, no lines, no room.
  VQDocxParagraph();
  // Takes the lines, builds the write groups, sets the room, column and
  // alignment, then resolves the properties and the content frame. The
  // section record is kept with its writing turned off.
  //
  // With `deferWriteRuns`, a paragraph of one line whose mark its line's
  // runs tell leaves the write groups and its text to be built when they are
  // first asked for: the section builds a paragraph for every line and
  // merges most of them into paragraphs of several lines, whose groups are
  // built anew, before any is asked. The line's runs must not change until
  // then (the section asks every paragraph it keeps once it has merged).
  VQDocxParagraph(LineArray lines, double yBefore, double yHeight, double yAfter, Rect columnFrame, int textAlign,
                  const VQDocx_SectPr& sectProperty, bool deferWriteRuns = false);
  // The same with no room, no column, left alignment and a hidden section.
  explicit VQDocxParagraph(LineArray lines);

  std::shared_ptr<VQDocxParagraph> clone() const { return std::static_pointer_cast<VQDocxParagraph>(cloneObject()); }

  // Blank spacer paragraphs that fill `height` top to bottom: lines of the
  // mark's size (or spaceLine when larger) rounded up to a whole point, the
  // last one taking what is left, so that the written exact lines add up to
  // the height. Nothing for a height that is not a positive number.
  static Array BlankParagraph(double height, double spaceLine, double indLeft, double indRight, int textAlign,
                              const VQDocx_RPr& rProperty, const VQDocx_SectPr& sectProperty, double originY,
                              Rect columnFrame);
  // Default paragraph properties with no spacing before or after, exact lines
  // of `line` points, the given indents and alignment, and no first-line indent.
  static VQDocx_PPr ExactLinePProperty(double line, double indLeft, double indRight, int textAlign);
  // The first paragraph of a write list; nullptr when there is none.
  static std::shared_ptr<VQDocxParagraph> FirstParagraph(const std::vector<std::shared_ptr<VQDocxObject>>& objects);

  VQDocx_PPr pProperty;
  VQDocx_RPr rProperty;  // the paragraph mark
  VQDocx_SectPr sectProperty;
  LineArray lineArray;  // top to bottom; empty for blank paragraphs
  double resolvedHeight = 0;
  bool breakColumn = false;  // a column break is written before the runs
  Rect columnFrame = RectZero;
  Rect contentFrame = RectZero;
  // The text the write groups write, tabs and joining blanks included.
  const std::string& paragraphText() const {
    buildPendingWriteRuns();
    return paragraphText_;
  }
  std::string& paragraphText() {
    buildPendingWriteRuns();
    return paragraphText_;
  }
  // What the first line starts with up to its first blank (the word and its
  // punctuation, which a line break moves whole), and its width.
  double firstWordWidth = 0;
  // One group per line that has runs.
  const std::vector<RunGroup>& writeRunGroups() const {
    buildPendingWriteRuns();
    return writeRunGroupArray_;
  }
  std::vector<RunGroup>& writeRunGroups() {
    buildPendingWriteRuns();
    return writeRunGroupArray_;
  }
  // Builds the write groups of a paragraph that left them for later.
  void buildPendingWriteRuns() const;
  std::optional<std::string> firstWord;

  double yBefore() const { return yBefore_; }
  double yHeight() const { return yHeight_; }
  double yAfter() const { return yAfter_; }
  void setYBefore(double before, double height, double after);

  // Spacing setters; a value that is no number leaves the spacing as it was.
  void setSpaceLineBefore(double value);
  void setSpaceLine(double value);
  void setSpaceLineAfter(double value);
  void setupOutline(int level) { pProperty.outlineLvl = level; }

  // ---- properties and geometry ----
  // Spacing, exact line and left indent from the room and the lines, and the
  // mark from the first written line; answers how much the line height grew.
  double resolvePProperty();
  // The mean distance between neighbouring line bottoms; for one line the
  // block height (or the line's own height); 0 without lines.
  double averageSpacingLineWithRunTextLines() const;
  // The mean distance between the base lines of its lines; 0 for fewer than
  // two lines or lines that do not go down the page.
  double averageBaseLinePitch() const;
  // The box the text covers, the first word and its width.
  void updateContentFrame();
  // An exact line of h points, a mark no larger than it, a content box 2 wide.
  void setBlankParagraphSpaceLine(double h);

  // ---- lines and runs ----
  // Appends to the first line, or makes the first line from the runs.
  void addRunTextArray(const VQDocxRunText::Array& runs);
  VQDocxRunText::Array allRunTextArray() const;
  std::shared_ptr<VQDocxRunTextLine> firstRunTextLine() const;
  double allTextWidthAtLine(size_t index) const;
  double allTextWidth_FirstLine() const { return allTextWidthAtLine(0); }
  // Clears the extra spacing of every text run of the lines.
  void resetRunTextTextSpacing();
  // Whether the first line shows nothing.
  bool isParagraphBlankText() const;
  // Whether some run of each paragraph has the same font and size.
  bool isHaveSameFontNameParagraph(const VQDocxParagraph& other) const;
  // Whether one of the lines carries the outline title (or, with likeDetect,
  // something close to it). A paragraph that already has a level, or an
  // empty title, matches nothing.
  bool compareOutLine(const std::string& title, bool likeDetect) const;

  // ---- write groups and writing ----
  // Builds the write groups and the paragraph text from copies of the lines' runs.
  void convertToWriteRunArray(const LineArray& lines);
  // One group of all runs of all lines, as they are (text-box paragraphs).
  void convertToWriteRunArrayFloatRunPict();
  // Anchors floating drawings at the front of the first group.
  void insertRunPictArray(const std::vector<std::shared_ptr<VQDocxRunPict>>& picts);
  // The same at the end of the paragraph, after its text: floating objects
  // that stand below or beside the paragraph's text are read after it.
  void appendRunPictArray(const std::vector<std::shared_ptr<VQDocxRunPict>>& picts);
  // Anchors a floating drawing standing at `at` with the line it starts
  // beside: the first line whose text stands below its top, before its
  // words (`inFront`, or where the drawing's middle stands left of the
  // line's first word: a box floating at the start of a paragraph whose
  // later lines run under it) or after them; a drawing whose left edge stands within the
  // line's words (a note drawn over the line's end) is read among them,
  // before the first word that starts right of that edge. False, with
  // nothing done, when no text of the paragraph stands below it.
  bool placeRunPictBesideLine(const std::shared_ptr<VQDocxRunPict>& pict, const Rect& at, bool inFront);
  // The last text run of the first group; nullptr without one.
  std::shared_ptr<VQDocxRunText> lastRunText() const;
  bool haveRunTab() const;
  // One left tab stop per tab run, relative to the column's left edge.
  std::vector<VQDocx_Tab> createTabsPropertyInParagraph() const;
  // Turns leader dots and rules drawn over text into the text's underline.
  void fixOutsideSpacingError();
  // A reader condenses no run's last character (so no run of one character)
  // and no character by more than about a sixth of its type size. The
  // condensing of a group's runs that it would drop is moved onto the
  // characters of the group it does condense, within that bound and up to
  // the next tab, so that the line keeps the page's width. Answers how much
  // wider than the page's the line still comes out.
  static double ShareOutDroppedCondensing(RunGroup& group);
  // The same answer, the group left as it is.
  static double DroppedCondensingWidth(const RunGroup& group);
  // The least exact line its text is written with: 5 pt, or its largest
  // type where that is smaller (a figure's small print keeps its pitch).
  double leastTextLine() const;
  // w:p with its properties, an optional column break and the runs.
  void writeWithXMLWriter(XMLFileWriter& writer) override;
  // Whether the section may leave the paragraph out: it shows nothing,
  // carries no section or column break, anchors no drawing and is no taller
  // than a point.
  bool isCanIgnore() const;

  std::string description() const override;

 protected:
  VQDocxParagraph(const VQDocxParagraph&) = default;
  VQDocxParagraph& operator=(const VQDocxParagraph&) = default;
  std::shared_ptr<VQDocxObject> cloneObject() const override;

 private:
  void buildWriteRuns(const LineArray& lines) const;
  // resolvePProperty, the mark taken from `markRun` while the groups are
  // still to be built.
  double resolvePProperty(const VQDocxRunText* markRun);
  // How many write groups the paragraph has or will have.
  size_t writeGroupCount() const;
  // The run of a line whose look the mark of its one-line paragraph takes,
  // as its write group would tell: the group ends with a copy of the line's
  // last run (runs painted over one another aside, which are joined), and
  // the mark takes that run's look where it stands on the base line. None
  // where only the group can tell.
  static const VQDocxRunText* MarkRunOfLine(const VQDocxRunTextLine& line);

  // Built on demand (see the constructor); the paragraph's lines and runs
  // are what they are built from.
  mutable std::vector<RunGroup> writeRunGroupArray_;
  mutable std::string paragraphText_;
  mutable bool writeRunsPending_ = false;
  double yBefore_ = 0;
  double yHeight_ = 0;
  double yAfter_ = 0;
};

// Whether a reader shows text of that face name in a monospaced face (a
// typewriter face); no for a name it finds no face for.
bool VQDocxIsMonospacedFace(const std::string& name);

}  // namespace vq
