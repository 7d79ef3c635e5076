#include "flowtext/VQRTFPapyrant.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "flowtext/VQFlowTextPageBuilder.h"

namespace vq::flowtext {
namespace {

// Right and bottom margins, in points, at most.
constexpr double kNarrowMargin = 18;
// The reader sets text in its own fonts, and where the PDF's are missing
// it takes one that may be this much wider.
constexpr double kWiderFonts = 1.2;
// The share of a page's text area its lines may fill when they are narrowed.
constexpr double kFilled = 0.99;
// Columns narrower than this many twips are not set.
constexpr long kNarrowestColumn = 120;
// Columns of a page are set as columns only when each is at least this
// many twips wide (an inch).
constexpr long kNarrowestSetColumn = 1440;
// A row's cell is at least this share as wide as its column on the page.
constexpr double kCellOfItsColumn = 0.75;

double Within(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, std::max(lo, hi)) : lo; }

long Twips(double points) {
  if (!std::isfinite(points)) return 0;
  return std::lround(std::clamp(points, -1584.0, 1584.0) * 20);
}

// The largest type on the paragraph's line; an empty line has its
// paragraph's.
double TypeSize(const VQFlowTextParagraph& p) {
  if (p.runArray.empty()) return p.rProperty.sz;
  double size = 0;
  for (const VQFlowTextRunText* r : p.runArray) size = std::max(size, r->rProperty.sz);
  return size;
}

// The distance a line is set from the one before, in twips as written:
// the PDF's distance `line`, narrowed by `scale`, but no closer than the
// type size (or the PDF's own distance, where that is less).
long LineSpacing(double line, double size, double scale) {
  if (!std::isfinite(size) || size <= 0) size = 12;
  if (!std::isfinite(line) || line <= 0) line = size;
  return std::max(20L, Twips(std::min(std::max(line * scale, std::min(line, size)), 1584.0)));
}

// The space an empty line not written keeps, in points, narrowed as the
// page's lines are.
double BlankSpace(double line, double scale) { return std::isfinite(line) && line > 0 ? line * scale : 0; }

bool SameSize(const Size& a, const Size& b) {
  return std::fabs(a.width - b.width) < 0.5 && std::fabs(a.height - b.height) < 0.5;
}

}  // namespace

VQRTFPapyrant::~VQRTFPapyrant() = default;

bool VQRTFPapyrant::openWriters() { return openWriterPair("content.rtf", fileWriter_, contentWriter_); }

void VQRTFPapyrant::closeAndRemoveWriters() {
  fileWriter_.reset();
  contentWriter_.reset();
  removePartFile();
}

void VQRTFPapyrant::resetStyles() {
  state_.resetToDefault();
  document_ = Geometry();
  haveGeometry_ = false;
  firstPageSize_ = pageSize_ = sectionSize_ = Size{};
  pagesSeen_ = lastPageWritten_ = 0;
  spaceBefore_ = 0;
  afterBreak_ = false;
  wroteText_ = pageOpening_ = sectionContinuous_ = false;
  lineScale_ = blankScale_ = 1;
  columns_ = Columns();
  columnIndex_ = 0;
  inRow_ = rowEnded_ = false;
  row_ = Columns();
  cellIndex_ = 0;
}

void VQRTFPapyrant::writePageBegin(const std::vector<VQFlowTextParagraph>& paragraphs, const VQFlowTextMargin& margin) {
  ++pagesSeen_;
  pageSize_ = currentPage().pageSize;
  if (!(pageSize_.width >= 1 && pageSize_.height >= 1 && pageSize_.width < 1e5 && pageSize_.height < 1e5))
    pageSize_ = Size{612, 792};
  if (pagesSeen_ == 1) firstPageSize_ = pageSize_;
  spaceBefore_ = 0;
  topSpace_ = 0;
  lineEnds_.clear();
  pageParagraphs_ = paragraphs.data();
  pageHasColumns_ = std::any_of(paragraphs.begin(), paragraphs.end(),
                                [](const VQFlowTextParagraph& p) { return p.columnLefts.size() > 1; });
  double top = 1e9, bottom = -1e9, right = -1e9;
  for (const auto& p : paragraphs)
    for (const VQFlowTextRunText* r : p.runArray)
      top = std::min(top, r->top()), bottom = std::max(bottom, r->bottom()), right = std::max(right, r->right());
  if (paragraphs.empty() || !(top <= bottom)) return;
  pageOpening_ = true;
  const double width = pageSize_.width, height = pageSize_.height;
  if (!haveGeometry_) {
    // The first page with text sets the paper. The text keeps its distance
    // from the left edge (indents are measured from the left margin) and
    // from the top, up to an inch; right and bottom get narrow margins, so
    // lines in the writer's fonts, which may set wider than the PDF's,
    // still fit.
    document_ = Geometry{width,
                         height,
                         Within(margin.left, 0, std::min(72.0, width / 4)),
                         Within(width - right, 0, std::min(kNarrowMargin, width / 4)),
                         Within(top, 0, std::min(72.0, height / 4)),
                         Within(height - bottom, 0, std::min(kNarrowMargin, height / 4))};
    sectionSize_ = pageSize_;
    haveGeometry_ = true;
  }
  noteColumnTextEnds(paragraphs);
  // The layout stands a page's first line its distance below the page's
  // own top margin (an inch, or the first line's own top where it is
  // higher); the paper's top margin is the first page's, so the difference
  // goes before the page's first line.
  topSpace_ = std::max(0.0, std::min(top, kFirstBlockTop) - document_.top);
  // The lines are set the PDF's distances apart. A page whose text would
  // reach further than the paper's text area has its line spacing narrowed
  // to fit, so it stays one page; the type keeps its size.
  // A little short of the text area, as the reader's own rounding of
  // positions may add up over a page.
  const double available = kFilled * (height - document_.top - document_.bottom);
  lineScale_ = blankScale_ = 1;
  if (!(available > 0)) return;
  // The white the page's empty lines stand for gives way first: a line the
  // reader sets wider than the estimate, and wraps, must still find room
  // on the page, so the white leaves the room of two lines of the page's
  // largest type free.
  double largest = 0;
  for (const auto& p : paragraphs) largest = std::max(largest, TypeSize(p));
  const double room = available - std::min(2 * largest, available / 4);
  if (pageHeight(paragraphs, 1, 1) <= room) return;
  const auto largestFitting = [](const auto& fits) {
    double fit = 0, over = 1;
    for (int step = 0; step < 20; ++step) {
      const double scale = (fit + over) / 2;
      (fits(scale) ? fit : over) = scale;
    }
    return fit;
  };
  if (pageHeight(paragraphs, 1, 0) <= room) {
    blankScale_ = largestFitting([&](double b) { return pageHeight(paragraphs, 1, b) <= room; });
    return;
  }
  blankScale_ = 0;
  if (pageHeight(paragraphs, 1, 0) <= available) return;
  // Lines narrow no closer than their type size, so the spacing that fits
  // is sought, not taken in proportion: the lines that may narrow give
  // room for those that may not.
  lineScale_ = std::max(largestFitting([&](double l) { return pageHeight(paragraphs, l, 0) <= available; }), 0.01);
}

void VQRTFPapyrant::noteColumnTextEnds(const std::vector<VQFlowTextParagraph>& paragraphs) {
  // Followed as the page will be written: sections one below the other,
  // each column's paragraphs after its break.
  std::vector<size_t> columnOf(paragraphs.size(), 0);
  lineEnds_.assign(paragraphs.size(), 0);
  std::vector<double> ends(1, 0);
  size_t column = 0, sectionFrom = 0;
  const auto endSection = [&](size_t to) {
    for (size_t k = sectionFrom; k < to; ++k) lineEnds_[k] = ends[columnOf[k]];
  };
  for (size_t k = 0; k < paragraphs.size(); ++k) {
    const VQFlowTextParagraph& p = paragraphs[k];
    if (!p.columnLefts.empty()) {
      endSection(k);
      sectionFrom = k;
      ends.assign(std::max<size_t>(1, columnsOf(p).widths.size()), 0);
      column = 0;
    } else if (p.breakColumn && column + 1 < ends.size()) {
      ++column;
    }
    columnOf[k] = column;
    for (const VQFlowTextRunText* r : p.runArray) ends[column] = std::max(ends[column], r->right());
  }
  endSection(paragraphs.size());
}

double VQRTFPapyrant::pageHeight(const std::vector<VQFlowTextParagraph>& paragraphs, double scale,
                                 double blankScale) const {
  // Followed as the page will be written: sections one below the other,
  // the columns of a section side by side, runs of empty paragraphs cut
  // short, a paragraph on the line before widening that line, and a line
  // that is too wide for its column in the writer's fonts taking two or
  // more.
  double above = Twips(topSpace_) / 20.0;
  Columns columns = columnsFor({}, false);
  std::vector<double> heights(1, 0);
  size_t column = 0;
  int empties = 0;
  const VQFlowTextRunText* prev = nullptr;
  // The output line being followed: where its text starts, the room it
  // has, its spacing and the height counted for it so far.
  double start = 0, room = 0, spacing = 0, counted = 0;
  for (const auto& p : paragraphs) {
    if (!p.columnLefts.empty()) {
      above += *std::max_element(heights.begin(), heights.end());
      columns = columnsOf(p);
      heights.assign(columns.widths.size(), 0);
      column = 0;
      prev = nullptr;
    } else if (p.breakColumn && column + 1 < heights.size()) {
      ++column;
      prev = nullptr;
    }
    const VQFlowTextRunText* last = p.lastRunText();
    if (!last) {
      if (!pageHasColumns_) heights[column] += Twips(BlankSpace(p.pProperty.line, blankScale)) / 20.0;
      else if (++empties <= 2) heights[column] += LineSpacing(p.pProperty.line, TypeSize(p), scale) / 20.0;
      continue;
    }
    empties = 0;
    if (!prev || !p.sharesLineEndingAt(prev->bottom())) {
      start = p.openingLeft();
      room = columns.widths[column] / 20.0 - indentOf(p, columns, column);
      spacing = LineSpacing(p.pProperty.line, TypeSize(p), scale) / 20.0;
      counted = 0;
    }
    prev = last;
    const double width = kWiderFonts * (last->right() - start);
    const double height = spacing * (room > 1 && width > room ? std::ceil(width / room) : 1);
    if (height > counted) heights[column] += height - counted, counted = height;
  }
  return above + *std::max_element(heights.begin(), heights.end());
}

bool VQRTFPapyrant::pageSizeDiffers() const { return !SameSize(pageSize_, sectionSize_); }

VQRTFPapyrant::Columns VQRTFPapyrant::columnsFor(const std::vector<double>& columnLefts, bool rightToLeft,
                                                 bool anyWidth) const {
  Columns c;
  c.textWidth = std::max(20L, Twips(pageSize_.width - document_.left - document_.right));
  c.starts.assign(1, document_.left);
  c.widths.assign(1, c.textWidth);
  const long n = static_cast<long>(columnLefts.size());
  if (n < 2 || c.textWidth < n * kNarrowestColumn) return c;
  // Each column reaches to the next one's left edge (the gap between them
  // is its own), the last to the right margin: every column is as wide as
  // the PDF gives its text room.
  std::vector<long> offsets(columnLefts.size());
  for (long i = 1; i < n; ++i)
    offsets[i] = std::clamp(Twips(columnLefts[i] - document_.left), offsets[i - 1] + kNarrowestColumn,
                            c.textWidth - (n - i) * kNarrowestColumn);
  // Text beside the paper's text area (notes in the margin) would make a
  // column too narrow for its lines: such text is set one column after
  // the other instead.
  for (long i = 0; i < n && !anyWidth; ++i)
    if ((i + 1 < n ? offsets[i + 1] : c.textWidth) - offsets[i] < kNarrowestSetColumn) return c;
  c.starts.clear();
  c.widths.clear();
  for (long i = 0; i < n; ++i) {
    c.starts.push_back(document_.left + offsets[i] / 20.0);
    c.widths.push_back((i + 1 < n ? offsets[i + 1] : c.textWidth) - offsets[i]);
  }
  if (rightToLeft) {
    std::reverse(c.starts.begin(), c.starts.end());
    std::reverse(c.widths.begin(), c.widths.end());
    c.rightToLeft = true;
  }
  return c;
}

double VQRTFPapyrant::indentOf(const VQFlowTextParagraph& p, const Columns& c, size_t column) const {
  if (!p.firstRunText()) return 0;
  // From the column's left edge, but never so far that the line, as wide as
  // in the PDF and set in a font as much wider as the reader may take,
  // would have to wrap.
  column = std::min(column, c.widths.size() - 1);
  const double left = p.openingLeft();
  const double width = p.lastRunText()->right() - left;
  const double start = c.starts[column];
  return std::max(0.0, std::min(left - start, c.widths[column] / 20.0 - width));
}

std::string VQRTFPapyrant::rightToLeftLine(const VQFlowTextParagraph& p, const Columns& c, size_t column) const {
  // The line starts at its right end, and stands as the page has it: flush
  // with its column's right edge (a ragged-left paragraph's), filling the
  // column (a justified one's, whose last line then starts at the right
  // too), or nearer its left edge (a paragraph set flush left). Its indent
  // is kept on the side it is aligned to, the reader's own font being
  // wider or narrower; the paragraph's start is its right side, so its
  // indent there is the start's ("\lin"), on the left the end's ("\rin").
  const VQFlowTextRunText* last = p.lastRunText();
  if (!last) return "\\rtlpar ";
  column = std::min(column, c.widths.size() - 1);
  const double width = last->right() - p.openingLeft();
  const double columnWidth = c.widths[column] / 20.0;
  const double end = c.starts[column] + columnWidth;
  const double left = indentOf(p, c, column);
  const double right = std::max(0.0, std::min(end - last->right(), columnWidth - width));
  // The white right of the column's text is no room the line leaves.
  double columnEnd = 0;
  if (const auto* first = pageParagraphs_;
      first && std::less_equal<>()(first, &p) && std::less<>()(&p, first + lineEnds_.size()))
    columnEnd = lineEnds_[static_cast<size_t>(&p - first)];
  const double textEnd = std::min(end, std::max(columnEnd, last->right()));
  const double rightRoom = std::max(0.0, right - (end - textEnd));
  const double edge = std::max(1.0, last->spaceWidth);
  // A row's parts (an item and its amount) fill no line of a paragraph.
  if (left <= edge && rightRoom <= edge && !p.lineLeft) return fmt::format("\\rtlpar\\qj\\lin{} ", Twips(right));
  if (rightRoom <= left) return fmt::format("\\rtlpar\\qr\\lin{} ", Twips(right));
  return fmt::format("\\rtlpar\\ql\\rin{} ", Twips(left));
}

bool VQRTFPapyrant::setsRow(const VQFlowTextParagraph& p) const {
  // A row's cells are filled left to right: columns read from the right
  // are set as a section's.
  if (p.columnLefts.size() < 2 || p.columnsRightToLeft) return false;
  if (!p.columnsAreCells && columnsFor(p.columnLefts, false).widths.size() > 1) return false;
  const Columns row = columnsFor(p.columnLefts, false, true);
  if (row.widths.size() < 2) return false;
  // Text beside the paper's text area (notes in the margin) would find no
  // cell as wide as the page gives it: it is set one column after the
  // other.
  for (size_t i = 0; i + 1 < p.columnLefts.size(); ++i)
    if (row.widths[i] / 20.0 < kCellOfItsColumn * (p.columnLefts[i + 1] - p.columnLefts[i])) return false;
  return true;
}

std::string VQRTFPapyrant::rowStart(const Columns& row) {
  inRow_ = true;
  row_ = row;
  cellIndex_ = 0;
  // No padding in the cells: each cell's text starts where its column's
  // does, and the cells reach from one column's left edge to the next's.
  std::string out = fmt::format(
      "\\trowd\\trgaph0\\trleft{}\\trpaddl0\\trpaddr0\\trpaddt0\\trpaddb0"
      "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3",
      Twips(row.starts.front() - document_.left));
  long edge = Twips(row.starts.front() - document_.left);
  for (const long width : row.widths) out += fmt::format("\\cellx{}", edge += width);
  return out;
}

std::string VQRTFPapyrant::rowEnd() {
  if (!inRow_) return {};
  inRow_ = false;
  rowEnded_ = true;
  // Each cell ends with its last paragraph; cells the row left empty stand
  // empty.
  std::string out = "\\cell";
  for (size_t k = cellIndex_ + 1; k < row_.widths.size(); ++k) out += "\\pard\\intbl\\cell";
  return out + "\\row";
}

void VQRTFPapyrant::closePage() {
  if (!inRow_) return;
  contentWriter_->write(rowEnd());
  afterBreak_ = true;
}

std::string VQRTFPapyrant::sectionStart(bool continuous, const std::vector<double>& columnLefts, bool rightToLeft) {
  std::string out = "\\sectd";
  if (continuous) out += "\\sbknone";
  sectionSize_ = pageSize_;
  if (!SameSize(pageSize_, Size{document_.width, document_.height})) {
    out += fmt::format("\\pgwsxn{}\\pghsxn{}", Twips(pageSize_.width), Twips(pageSize_.height));
    if (pageSize_.width > pageSize_.height) out += "\\lndscpsxn";
  }
  columns_ = columnsFor(columnLefts, rightToLeft);
  columnIndex_ = 0;
  const size_t n = columns_.widths.size();
  if (n < 2) return out;
  // Columns read from the right-most are filled from the right, the
  // first column right-most.
  if (columns_.rightToLeft) out += "\\rtlsect";
  out += fmt::format("\\cols{}\\colsx0", n);
  for (size_t i = 0; i < n; ++i) out += fmt::format("\\colno{}\\colw{}\\colsr0", i + 1, columns_.widths[i]);
  return out;
}

std::string VQRTFPapyrant::pageBreaks(int64_t count, const std::vector<double>& columnLefts, bool rightToLeft) {
  if (count <= 0) return {};
  // A page break in a section that began without one is taken by
  // LibreOffice for a break before the page it ends; a section of its own
  // breaks the page where every reader expects, and brings its own paper
  // and columns.
  // So does one right after a table's row, where LibreOffice drops a page
  // break.
  const bool section =
      sectionContinuous_ || rowEnded_ || columns_.widths.size() > 1 || pageSizeDiffers() || columnLefts.size() > 1;
  std::string out;
  for (int64_t b = 0; b < count; ++b) {
    if (!section) {
      out += "\\page";
      continue;
    }
    const bool last = b + 1 == count;
    out += "\\sect" + sectionStart(false, last ? columnLefts : std::vector<double>(), last && rightToLeft);
  }
  if (section) sectionContinuous_ = false;
  rowEnded_ = false;
  return out;
}

void VQRTFPapyrant::writeParagraphOpen(VQFlowTextParagraph& p, const VQFlowTextMargin& /*margin*/) {
  // The distance from the line before, as the page layout measured it; the
  // resolved paragraph holds the type size there instead.
  double line = p.pProperty.line;
  p.resolvePProperty();
  if (!(line > 0 && std::isfinite(line))) line = p.pProperty.line > 0 ? p.pProperty.line : 12;
  std::string out;
  bool ended = afterBreak_;  // a break ended the paragraph before
  bool laidOut = false;
  // A row ends with its block: where another layout starts.
  const bool row = setsRow(p);
  if (inRow_ && !p.columnLefts.empty()) {
    out += rowEnd();
    ended = true;
  }
  if (pageOpening_) {
    pageOpening_ = false;
    spaceBefore_ += topSpace_;
    const int64_t breaks = pagesSeen_ - (wroteText_ ? lastPageWritten_ : 1);
    lastPageWritten_ = pagesSeen_;
    if (breaks > 0) {
      out += pageBreaks(breaks, row ? std::vector<double>() : p.columnLefts, p.columnsRightToLeft);
      ended = laidOut = true;
    }
  }
  if (row) {
    // Out of a section of columns into one column, where the row stands.
    if (columns_.widths.size() > 1) {
      out += "\\sect" + sectionStart(true, {}, false);
      sectionContinuous_ = ended = true;
    }
    if (!ended && wroteText_) out += "\\par";
    out += rowStart(columnsOf(p));
    ended = true;
  } else if (!laidOut && !p.columnLefts.empty() && (p.columnLefts.size() > 1 || columns_.widths.size() > 1)) {
    if (!wroteText_ && !ended) {
      out += sectionStart(false, p.columnLefts, p.columnsRightToLeft);  // the document's first section
    } else {
      out += "\\sect" + sectionStart(true, p.columnLefts, p.columnsRightToLeft);
      sectionContinuous_ = true;
    }
    ended = true;
  } else if (inRow_ && p.breakColumn && cellIndex_ + 1 < row_.widths.size()) {
    out += "\\cell";
    ++cellIndex_;
    ended = true;
  } else if (!ended && p.breakColumn && columnIndex_ + 1 < columns_.widths.size()) {
    out += "\\column";
    ++columnIndex_;
    ended = true;
  }
  if (!p.haveText() && !pageHasColumns_) {
    // An empty line is the space it stands for, before the next line that
    // is written: the reader sets it exactly, however many there are. (On
    // a page with columns, which the reader balances as it sees fit, empty
    // lines stay lines, of which the first of a row is written.)
    spaceBefore_ += BlankSpace(line, blankScale_);
    afterBreak_ = ended;
    contentWriter_->write(out);
    return;
  }
  afterBreak_ = false;
  if (!inRow_) rowEnded_ = false;
  if (!ended && wroteText_) out += "\\par";
  out += fmt::format("\\pard{}\\sl-{}\\slmult0", inRow_ ? "\\intbl" : "", LineSpacing(line, TypeSize(p), lineScale_));
  if (const long before = Twips(spaceBefore_); before > 0) out += fmt::format("\\sb{}", before);
  spaceBefore_ = 0;
  if (columns_.widths.empty()) columns_ = columnsFor({}, false);
  const Columns& in = inRow_ ? row_ : columns_;
  const size_t column = inRow_ ? cellIndex_ : columnIndex_;
  if (opensRightToLeftLine()) {
    out += rightToLeftLine(p, in, column);
  } else {
    out += fmt::format("\\li{} ", Twips(indentOf(p, in, column)));
  }
  contentWriter_->write(out);
  wroteText_ = true;
}

void VQRTFPapyrant::skipEmptyParagraph(const VQFlowTextParagraph& paragraph) {
  if (!pageHasColumns_) spaceBefore_ += BlankSpace(paragraph.pProperty.line, blankScale_);
}

void VQRTFPapyrant::writeRun(const VQFlowTextRunText& run) {
  const auto& r = run.rProperty;
  VQRTFFontEntry font;
  font.fontName = r.fontName;
  font.fontSize = r.sz * 2;
  font.bold = r.b;
  font.italic = r.i;
  font.underline = r.u;
  state_.writeFontAttributesIfNeed(font, *contentWriter_);
  VQRTFColorEntry color{r.color.red / 255.0, r.color.green / 255.0, r.color.blue / 255.0, 1};
  state_.writeForegroundColorAttributesIfNeed(color, *contentWriter_);
  contentWriter_->writeContent(run.runText);
}

bool VQRTFPapyrant::assemble() {
  if (!fileWriter_ || !contentWriter_) return false;
  auto& w = *fileWriter_;
  w.write("{\\rtf1\\ansi\\mac\\uc1\n");
  w.write("{\\fonttbl");
  state_.writeRegistedFonts(w);
  w.write("}\n");
  w.write("{\\colortbl");
  state_.writeRegistedColors(w);
  w.write("}\n");
  w.write("{\\info\n");
  w.write(fmt::format("{{\\{} {}}}\n", "doccomm",
                      VQRTFEscape(fmt::format("Powered by {} v{} {}", kFlowTextProductName, kFlowTextProductVersion,
                                              kFlowTextMakerName))));
  w.write("}\n");
  if (!haveGeometry_) {
    // No page had text: the paper is the first page's.
    document_ = Geometry();
    if (pagesSeen_ > 0) document_.width = firstPageSize_.width, document_.height = firstPageSize_.height;
    sectionSize_ = Size{document_.width, document_.height};
  }
  // Pages without text after the last one with text keep their places.
  contentWriter_->write(pageBreaks(pagesSeen_ - (wroteText_ ? lastPageWritten_ : 1), {}, false));
  w.write(fmt::format("\\paperw{}\\paperh{}\\margl{}\\margr{}\\margt{}\\margb{}{}\n", Twips(document_.width),
                      Twips(document_.height), Twips(document_.left), Twips(document_.right), Twips(document_.top),
                      Twips(document_.bottom), document_.width > document_.height ? "\\landscape" : ""));
  bool ok = contentWriter_->closeFile();
  ok = contentWriter_->copyTo(w) && ok;
  w.write("\n}");
  ok = w.closeFile() && ok;
  return ok;
}

}  // namespace vq::flowtext
