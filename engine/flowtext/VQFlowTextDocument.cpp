#include "flowtext/VQFlowTextDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/files/VQSaveStop.h"

#include "common/VQBidi.h"
#include "common/VQPDFPathUtilities.h"
#include "common/VQPageClock.h"
#include "common/VQRandomString.h"
#include "pdf/capture/VQPageSetup.h"
#include "platform/text/Utf8.h"

namespace vq::flowtext {

namespace {
// Lines of turned text are set this many of their sizes apart; on a page
// without upright text they start at a usual margin.
constexpr double kTurnedLineSpacing = 1.5;
constexpr double kTurnedTextLeft = 72;
}  // namespace

VQFlowTextDocument::VQFlowTextDocument(std::string destinationPath, int64_t totalPages)
    : savedFilePath_(std::move(destinationPath)), totalNumOfPages_(totalPages) {}

VQFlowTextDocument::~VQFlowTextDocument() { removeWorkFolder(); }

int VQFlowTextBlankCount(double gap, double spaceWidth) {
  if (!(gap > 0)) return 0;
  if (!std::isfinite(spaceWidth) || spaceWidth < 0.5) return 1;
  const double n = std::ceil(static_cast<float>(gap / spaceWidth));
  if (!std::isfinite(n) || n < 1) return 1;
  return static_cast<int>(std::min<double>(n, kMaxBlanksPerGap));
}

std::filesystem::path VQFlowTextDocument::makeWorkFolder() {
  const std::string folder = VQPDFPathUtilities::tempFolder();
  if (!VQPDFPathUtilities::createFolderIfNeed(folder)) return {};
  savedWorkFolder_ = folder;
  pendingWork_ = VQPendingPath(folder, VQPendingPath::Kind::Work);
  return savedWorkFolder_;
}

void VQFlowTextDocument::removeWorkFolder() {
  if (savedWorkFolder_.empty()) return;
  VQRemoveTree(savedWorkFolder_.string());
  savedWorkFolder_.clear();
  pendingWork_.release();
}

void VQFlowTextDocument::removePartFile() {
  // The file beside the destination goes with its sibling; the destination
  // itself (a device or FIFO written as it is) stays.
  partFile_.reset();
}

bool VQFlowTextDocument::writeDocumentBegin() {
  pageRunCount_ = 0;
  currentDocxPageIndex_ = 0;
  failed_ = false;
  failureReason_.clear();
  wroteAnyParagraph_ = false;
  resetStyles();
  // A device or FIFO at the destination is written to as it is: there is
  // nothing to keep, and renaming over it would replace it.
  struct stat info {};
  const bool special = ::lstat(savedFilePath_.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
                       !S_ISLNK(info.st_mode) && !S_ISDIR(info.st_mode);
  partFile_.reset();
  if (!special) partFile_ = VQTemporarySibling::file(savedFilePath_);
  // Without a file beside the destination, the writers fail on a name there
  // and say why.
  partFilePath_ = special ? savedFilePath_
                          : (partFile_ ? partFile_->path() : VQPDFPathUtilities::temporarySiblingName(savedFilePath_));
  if (!openWriters()) {
    failed_ = true;
    return false;
  }
  return true;
}

void VQFlowTextDocument::writeDocumentBegin(double pageWidth, double pageHeight) {
  pageRunCount_ = 0;
  ++currentDocxPageIndex_;
  // The run list keeps its room from page to page: pages of a document
  // carry about as many runs, and growing it anew each page costs a copy of
  // every run at each step.
  std::vector<VQFlowTextRunText> runs = std::move(page_.allRunTextArray);
  runs.clear();
  page_ = VQFlowTextPage();
  page_.allRunTextArray = std::move(runs);
  page_.pageSize = Size{pageWidth, pageHeight};
  page_.isLastPage = currentDocxPageIndex_ >= totalNumOfPages_;
}

void VQFlowTextDocument::writePageEnd() {
  // Text turned up or down the page within the upright text's reach (a
  // table's column heads) is read where it stands, as a line at the height
  // it starts from. Other turned text (a label in the margin, a stamp at an
  // angle) follows the upright text, a line for each, at its left edge.
  if (!page_.turnedRunTextArray.empty()) {
    double left = page_.allRunTextArray.empty() ? kTurnedTextLeft : page_.allRunTextArray.front().left();
    double right = left, top = 1e9, y = 0;
    for (const auto& r : page_.allRunTextArray)
      left = std::min(left, r.left()), right = std::max(right, r.right()), top = std::min(top, r.top()),
      y = std::max(y, r.bottom());
    std::vector<VQFlowTextRunText> after;
    for (size_t k = 0; k < page_.turnedRunTextArray.size(); ++k) {
      VQFlowTextRunText& r = page_.turnedRunTextArray[k];
      const double size = std::max(3.0, static_cast<double>(r.rProperty.sz));
      const auto& place = k < page_.turnedPlaces.size() ? page_.turnedPlaces[k] : VQFlowTextPage::TurnedPlace();
      const Rect& box = place.box;
      const double middle = box.origin.x + box.size.width / 2;
      if (place.upOrDown && !page_.allRunTextArray.empty() && middle > left && middle < right &&
          box.origin.y + box.size.height > top && box.origin.y < y) {
        // Its start: the bottom of text reading up, the top of text
        // reading down; as wide as the turned line is high.
        const double bottom = place.readsDown ? box.origin.y + size : box.origin.y + box.size.height;
        r.ctmInfo.topLeft = {box.origin.x, bottom - size};
        r.ctmInfo.bottomLeft = {box.origin.x, bottom};
        r.ctmInfo.base = bottom;
        r.ctmInfo.fontSize = {size, size};
        r.textWidth = std::max(1.0, box.size.width);
        r.pdfScanIndex = takeRunIndex();
        page_.allRunTextArray.push_back(std::move(r));
      } else {
        after.push_back(std::move(r));
      }
    }
    for (auto& r : after) {
      const double size = std::max(3.0, static_cast<double>(r.rProperty.sz));
      y += kTurnedLineSpacing * size;
      r.ctmInfo.topLeft = {left, y - size};
      r.ctmInfo.bottomLeft = {left, y};
      r.ctmInfo.base = y;
      r.ctmInfo.fontSize = {size, size};
      r.textWidth = size * static_cast<double>(text::utf8CharacterCount(r.runText));
      r.pdfScanIndex = takeRunIndex();
      page_.allRunTextArray.push_back(std::move(r));
    }
    page_.turnedRunTextArray.clear();
    page_.turnedPlaces.clear();
  }
  // The paragraphs point at the runs, which the layout holds until they are
  // written; the list then comes back, keeping its room for the next page.
  auto layout = VQFlowTextCreatParagraphs(std::move(page_.allRunTextArray), page_.rules, page_.pictures);
  // A page past its time is written nowhere, not half.
  VQPageClock::Check();
  if (keepsOfficePageSize()) {
    const double factor = VQPageSizeLimitFactor(page_.pageSize.width, page_.pageSize.height);
    if (factor != 1) {
      ScaleLayout(layout, factor);
      page_.pageSize = Size{page_.pageSize.width * factor, page_.pageSize.height * factor};
    }
  }
  writeParagraphs(layout.paragraphs, layout.textMargin, layout.mayHoldRightToLeft);
  page_.allRunTextArray = std::move(layout.runs);
  page_.allRunTextArray.clear();
}

void VQFlowTextDocument::ScaleLayout(VQFlowTextPageLayout& layout, double factor) {
  const auto point = [factor](Point& p) { p.x *= factor, p.y *= factor; };
  // Type comes down with the page, but to no less than office applications
  // set (unless the page's own is less): a page many times the limit's
  // length runs onto further pages rather than losing its type.
  const auto type = [factor](double& size) { size = std::max(size * factor, std::min(size, VQOfficeLeastTypeSize)); };
  for (VQFlowTextRunText& r : layout.runs) {
    type(r.rProperty.sz);
    point(r.ctmInfo.topLeft);
    point(r.ctmInfo.bottomLeft);
    r.ctmInfo.fontSize.width *= factor, r.ctmInfo.fontSize.height *= factor;
    if (r.ctmInfo.base) *r.ctmInfo.base *= factor;
    r.textWidth *= factor;
    r.spaceWidth *= factor;
    r.gapFont.fontSize *= factor;
  }
  for (VQFlowTextParagraph& p : layout.paragraphs) {
    p.pProperty.line *= factor, p.pProperty.indLeft *= factor;
    p.sameLineReach *= factor;
    type(p.rProperty.sz);
    p.xColumnPosition *= factor;
    for (double& left : p.columnLefts) left *= factor;
    if (p.lineLeft) *p.lineLeft *= factor;
  }
  layout.textMargin.top *= factor, layout.textMargin.left *= factor;
}

void VQFlowTextDocument::writeParagraph(const VQFlowTextParagraph& p, bidi::Direction direction,
                                        bool holdsRightToLeft) {
  if (p.runArray.empty()) {
    writeEmptyParagraph();
    return;
  }
  // A line of figures and signs alone read right to left is turned round
  // too: its minus sign goes in front.
  if ((holdsRightToLeft || direction == bidi::Direction::RightToLeft) && writeInReadingOrder(p, direction)) return;
  for (const VQFlowTextRunText* r : p.runArray) writeRun(*r);
}

namespace {

std::vector<std::string_view> piecesOf(const VQFlowTextParagraph& p) {
  std::vector<std::string_view> pieces;
  pieces.reserve(p.runArray.size());
  for (const VQFlowTextRunText* r : p.runArray) pieces.push_back(r->runText);
  return pieces;
}

// Whether each paragraph (a line) holds right-to-left text in one of its
// runs: asked once a page, where writing a paragraph asks it again and again.
std::vector<bool> rightToLeftParagraphs(const std::vector<VQFlowTextParagraph>& paragraphs) {
  std::vector<bool> out(paragraphs.size());
  for (size_t k = 0; k < paragraphs.size(); ++k)
    out[k] = std::any_of(paragraphs[k].runArray.begin(), paragraphs[k].runArray.end(),
                         [](const VQFlowTextRunText* r) { return bidi::HasRightToLeft(r->runText); });
  return out;
}

// The direction each of a page's paragraphs (each a line) is read in. The
// lines that stand one below another, each alone on its output line, read
// as a block (a paragraph of the page) up to a blank line or a change of
// column: a line of a Hebrew paragraph whose words are mostly Latin reads
// from the right as the paragraph does. A line that shares its output line
// with others (a row's parts) reads in its own direction where it holds
// right-to-left text, else in that of its output line as a whole: an amount
// in a cell of a right-to-left row reads from the right, its minus sign
// first. `rightToLeft` tells which of them hold right-to-left text.
std::vector<bidi::Direction> readingDirections(const std::vector<VQFlowTextParagraph>& paragraphs,
                                               const std::vector<bool>& rightToLeft) {
  std::vector<bidi::Direction> directions(paragraphs.size(), bidi::Direction::LeftToRight);
  if (std::none_of(rightToLeft.begin(), rightToLeft.end(), [](bool b) { return b; })) return directions;
  const auto sameLine = [&](size_t a, size_t b) {
    const VQFlowTextRunText* x = paragraphs[a].lastRunText();
    return x && paragraphs[b].lastRunText() && paragraphs[b].sharesLineEndingAt(x->bottom());
  };
  const auto alone = [&](size_t k) {
    return paragraphs[k].haveText() && !(k > 0 && sameLine(k - 1, k)) &&
           !(k + 1 < paragraphs.size() && sameLine(k, k + 1));
  };
  std::vector<std::vector<std::string_view>> block;
  size_t blockStart = 0;
  const auto endBlock = [&](size_t end) {
    const std::vector<bidi::Direction> read = bidi::BlockDirections(block);
    std::copy(read.begin(), read.end(), directions.begin() + static_cast<std::ptrdiff_t>(blockStart));
    block.clear();
    blockStart = end;
  };
  // The output line of the parts before `rowEnd`, read once, and its direction.
  size_t rowEnd = 0;
  bidi::Direction rowDirection = bidi::Direction::LeftToRight;
  for (size_t k = 0; k < paragraphs.size(); ++k) {
    const VQFlowTextParagraph& p = paragraphs[k];
    if (!p.columnLefts.empty() || p.breakColumn || !alone(k)) endBlock(k);
    if (!alone(k)) {
      if (rightToLeft[k]) {
        directions[k] = bidi::LineDirection(piecesOf(p));
      } else {
        if (k >= rowEnd) {
          size_t first = k;
          while (first > 0 && sameLine(first - 1, first)) --first;
          for (rowEnd = k + 1; rowEnd < paragraphs.size() && sameLine(rowEnd - 1, rowEnd);) ++rowEnd;
          std::vector<std::string_view> row;
          for (size_t q = first; q < rowEnd; ++q)
            for (const VQFlowTextRunText* r : paragraphs[q].runArray) row.push_back(r->runText);
          rowDirection = bidi::LineDirection(row);
        }
        directions[k] = rowDirection;
      }
      blockStart = k + 1;
      continue;
    }
    block.push_back(piecesOf(p));
  }
  endBlock(paragraphs.size());
  return directions;
}

}  // namespace

bool VQFlowTextDocument::writeInReadingOrder(const VQFlowTextParagraph& p, bidi::Direction direction) {
  // The runs stand left to right as painted; a line that holds Hebrew or
  // Arabic is written as it is read, each stretch in its run's formatting.
  const std::vector<std::string_view> pieces = piecesOf(p);
  const std::vector<bidi::Segment> segments = bidi::ReadingOrder(pieces, direction);
  if (segments.empty()) return false;
  VQFlowTextRunText written;
  for (const bidi::Segment& s : segments) {
    const VQFlowTextRunText& from = *p.runArray[s.piece];
    written.rProperty = from.rProperty;
    written.ctmInfo = from.ctmInfo;
    written.spaceWidth = from.spaceWidth;
    written.runText = s.text;
    writeRun(written);
  }
  return true;
}

void VQFlowTextDocument::writeParagraphs(std::vector<VQFlowTextParagraph>& paragraphs, const VQFlowTextMargin& margin,
                                         bool mayHoldRightToLeft) {
  VQFlowTextFileWriter* w = bodyWriter();
  if (!w) return;
  writePageBegin(paragraphs, margin);
  if (paragraphs.empty()) return;

  // Where the last written paragraph's text ends, which places the next one.
  struct End {
    double bottom = 0;
    double right = 0;
    double left = 0;  // where its text starts
  };
  std::optional<End> prev;
  const std::vector<bool> rightToLeft =
      mayHoldRightToLeft ? rightToLeftParagraphs(paragraphs) : std::vector<bool>(paragraphs.size(), false);
  const std::vector<bidi::Direction> directions = readingDirections(paragraphs, rightToLeft);
  // Writes a paragraph and notes where its text ends.
  auto write = [&](size_t k) {
    const VQFlowTextParagraph& q = paragraphs[k];
    if (const VQFlowTextRunText* last = q.lastRunText())
      prev = End{last->bottom(), last->right(), q.firstRunText()->left()};
    writeParagraph(q, directions[k], rightToLeft[k]);
  };

  if (!measuresLineGaps()) {
    // Plain text: pages are separated by a line break so the last word of a
    // page and the first of the next stay apart.
    if (wroteAnyParagraph_) w->writeLinebreak();
    write(0);
    for (size_t k = 1; k < paragraphs.size(); ++k) {
      auto& q = paragraphs[k];
      const VQFlowTextRunText* last = q.lastRunText();
      if (prev && last && q.sharesLineEndingAt(prev->bottom)) w->writeIndentation();
      else w->writeLinebreak();
      write(k);
    }
    wroteAnyParagraph_ = true;
    return;
  }

  // Whether the paragraph at `k` goes on the output line of the one before
  // it (`bottom`, where that one's text ends), in a block set in columns
  // or not: a change of column layout, or a column of text set in columns,
  // opens a paragraph of its own in a format that sets columns.
  const auto onLineBefore = [&](size_t k, double bottom, bool inColumns) {
    const auto& q = paragraphs[k];
    const VQFlowTextRunText* last = q.lastRunText();
    const bool layoutBreak = setsColumns() && (!q.columnLefts.empty() || (q.breakColumn && inColumns));
    return !layoutBreak && last && q.sharesLineEndingAt(bottom);
  };
  const auto columnedAt = [&](size_t k, bool before) {
    return paragraphs[k].columnLefts.empty() ? before : paragraphs[k].columnLefts.size() > 1;
  };
  // Opens the output line of the paragraph at `k`. A row whose parts a
  // column gap parts reads right to left where it was turned round, its
  // right-most part first, and each later part going on to its left; one
  // whose parts keep their order reads left to right, though its first
  // part (a Hebrew item left of its amount) holds right-to-left text.
  bool lineHoldsRightToLeft = false;
  const auto open = [&](size_t k, bool inColumns) {
    auto& q = paragraphs[k];
    lineHoldsRightToLeft = rightToLeft[k];
    rightToLeftLine_ = rightToLeft[k] && directions[k] == bidi::Direction::RightToLeft;
    if (const VQFlowTextRunText* last = q.lastRunText(); last && k + 1 < paragraphs.size()) {
      const bool next = columnedAt(k + 1, inColumns);
      if (onLineBefore(k + 1, last->bottom(), next)) rightToLeftLine_ = paragraphs[k + 1].followsOnLeft;
    }
    writeParagraphOpen(q, margin);
  };

  bool columned = paragraphs.front().columnLefts.size() > 1;
  open(0, columned);
  write(0);
  int c = 0;
  for (size_t k = 1; k < paragraphs.size(); ++k) {
    auto& q = paragraphs[k];
    columned = columnedAt(k, columned);
    const bool layoutBreak = setsColumns() && (!q.columnLefts.empty() || (q.breakColumn && columned));
    // Of several paragraphs in a row without text only the first is written.
    const int e = q.haveText() ? 0 : c + 1;
    if (!q.haveText() && c > 1 && !layoutBreak) {
      c = e;
      skipEmptyParagraph(q);
      continue;
    }
    c = e;
    if (prev && onLineBefore(k, prev->bottom, columned)) {
      // Same output line: blanks for the gap, or an indentation when the
      // paragraph starts left of the previous text. A ruled cell takes two
      // blanks at least, so that the narrow gap beside its rule does not
      // read as a word gap, and two figures as one.
      const VQFlowTextRunText* last = q.lastRunText();
      const double gap =
          q.followsOnLeft ? prev->left - q.lastRunText()->right() : q.firstRunText()->left() - prev->right;
      if (gap > 0) {
        const int blanks = VQFlowTextBlankCount(gap, last->spaceWidth);
        const int n = q.ruledCell ? std::max(2, blanks) : blanks;
        for (int i = 0; i < n; ++i) w->writeContent(" ");
      } else {
        w->writeIndentation();
      }
      // A reader orders a line by its letters across the gap: an amount
      // after a Hebrew item on a line read left to right would take the
      // item's direction and stand left of it. A left-to-right mark (no
      // glyph, no width) starts the part afresh, as the page sets it.
      if (lineHoldsRightToLeft && !rightToLeftLine_) w->writeContent("\u200E");
      lineHoldsRightToLeft = lineHoldsRightToLeft || rightToLeft[k];
      c = 0;
    } else {
      c = c + 1;
      open(k, columned);
    }
    write(k);
  }
  closePage();
  wroteAnyParagraph_ = true;
}

bool VQFlowTextDocument::packetZipFileIfNeed() {
  // A stop heard before the file takes its place leaves the destination as
  // it was.
  const auto stopped = [&] {
    if (!VQSaveStop::requested()) return false;
    failed_ = true;
    failureReason_ = "The conversion was stopped before " + savedFilePath_ + " was written";
    closeAndRemoveWriters();
    removeWorkFolder();
    return true;
  };
  if (stopped()) return false;
  bool ok = !failed_ && assemble();
  if (ok && stopped()) return false;
  std::error_code sizeError;
  if (ok && std::filesystem::file_size(partFilePath_, sizeError) == 0 && !sizeError) {
    // A scan, or pages whose contents are lost, leave nothing to write. An
    // empty file passed off as a success would hide that from a script or a
    // batch as well as from the user: the conversion fails, and a file
    // already at the destination stays as it was.
    failureReason_ = "No text was found on the converted pages; nothing is written to " + savedFilePath_;
    ok = false;
  }
  if (ok && partFilePath_ != savedFilePath_) {
    if (!partFile_ || !partFile_->renameTo(savedFilePath_)) {
      VQDiagnose(VQDiagnosticCategory::Output, "Can't replace " + savedFilePath_ + ": " + std::strerror(errno));
      ok = false;
    }
  }
  if (!ok) {
    failed_ = true;
    if (failureReason_.empty()) {
      failureReason_ = "Can't write the file " + savedFilePath_;
      VQDiagnose(VQDiagnosticCategory::Output, failureReason_);
    }
    closeAndRemoveWriters();
  }
  removeWorkFolder();
  return ok;
}

void VQFlowTextDocument::convertPDFClean() {
  closeAndRemoveWriters();
  removeWorkFolder();
}

bool VQFlowTextDocument::hasFailed() const {
  if (failed_) return true;
  return false;
}

}  // namespace vq::flowtext
