#pragma once
// The RTF document object of a flow-text conversion: the body is written
// into a work file while the font and colour tables are gathered, and the
// destination is assembled from both at the end.
//
// Each PDF page is a page of the RTF: pages are separated by page breaks
// (a page without text too, so the page count stays), the paper and
// margins come from the first page with text, and a page of another size
// starts a section of its own size. Paragraphs are set with exact line
// spacing, the PDF's distance between lines, narrowed on a page whose text
// would not fit otherwise; text in columns is set in columns of the
// widths the PDF gives them, and the cells of a ruled table's row, or
// columns too narrow to set so, in the cells of a table's row, side by
// side at the row's height.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flowtext/VQFlowTextDocument.h"
#include "flowtext/VQRTFState.h"

namespace vq::flowtext {

class VQRTFPapyrant : public VQFlowTextDocument {
 public:
  VQRTFPapyrant(std::string destinationPath, int64_t totalPages)
      : VQFlowTextDocument(std::move(destinationPath), totalPages) {}
  ~VQRTFPapyrant() override;
  const VQRTFState& state() const { return state_; }

 protected:
  VQFlowTextFileWriter* bodyWriter() override { return contentWriter_.get(); }
  bool openWriters() override;
  void closeAndRemoveWriters() override;
  bool assemble() override;
  void writePageBegin(const std::vector<VQFlowTextParagraph>& paragraphs, const VQFlowTextMargin& margin) override;
  bool setsColumns() const override { return true; }
  void writeParagraphOpen(VQFlowTextParagraph& paragraph, const VQFlowTextMargin& margin) override;
  // An empty paragraph's opening keeps its height as space before the next.
  void writeEmptyParagraph() override {}
  // Its height goes into the space before the next paragraph written.
  void skipEmptyParagraph(const VQFlowTextParagraph& paragraph) override;
  void writeRun(const VQFlowTextRunText& run) override;
  void closePage() override;
  void resetStyles() override;
  bool keepsOfficePageSize() const override { return true; }

 private:
  // Paper and margins, in points.
  struct Geometry {
    double width = 612, height = 792;
    double left = 72, right = 72, top = 72, bottom = 72;
  };
  // The breaks to the current page from the last page written, which end
  // the paragraph before; `columnLefts` is the layout the new page starts
  // with, its columns read from the right-most when `rightToLeft`.
  std::string pageBreaks(int64_t count, const std::vector<double>& columnLefts, bool rightToLeft);
  // "\sectd" and what the section needs beyond the document's defaults: no
  // page break when `continuous`, its own paper, its columns. Sets the
  // current section's columns.
  std::string sectionStart(bool continuous, const std::vector<double>& columnLefts, bool rightToLeft);
  // The columns of a section on the current page, in the order they are
  // filled: their left edges (points) and widths (twips); one column
  // without `columnLefts`. Columns read from the right-most (a Hebrew or
  // Arabic page's) are filled from the right.
  struct Columns {
    long textWidth = 0;
    std::vector<double> starts;
    std::vector<long> widths;
    bool rightToLeft = false;
  };
  // `anyWidth`: columns however narrow, as the cells of a row are set.
  Columns columnsFor(const std::vector<double>& columnLefts, bool rightToLeft, bool anyWidth = false) const;
  // Whether the columns of the block that `p` opens are set as the cells
  // of a table's row.
  bool setsRow(const VQFlowTextParagraph& p) const;
  // The columns of the block that `p` opens as they are set.
  Columns columnsOf(const VQFlowTextParagraph& p) const {
    return columnsFor(p.columnLefts, p.columnsRightToLeft, setsRow(p));
  }
  // The start of a row of the cells `row`, and the end of the current row:
  // its cells from the current one on, and the row.
  std::string rowStart(const Columns& row);
  std::string rowEnd();
  // The left indent of a paragraph in the given column, in points.
  double indentOf(const VQFlowTextParagraph& p, const Columns& columns, size_t column) const;
  // The opening of a line read right to left (the paragraph opens it with
  // its right-most part) in the given column: its direction, alignment and
  // indent.
  std::string rightToLeftLine(const VQFlowTextParagraph& p, const Columns& columns, size_t column) const;
  // How high the page's paragraphs set in the writer's fonts, in points,
  // with their line spacings narrowed by `scale` and the white of their
  // empty lines by `blankScale`.
  double pageHeight(const std::vector<VQFlowTextParagraph>& paragraphs, double scale, double blankScale) const;
  // Notes, for each of the page's paragraphs, where its column's text ends
  // on the right (lineEnds_).
  void noteColumnTextEnds(const std::vector<VQFlowTextParagraph>& paragraphs);
  bool pageSizeDiffers() const;

  std::unique_ptr<VQRTFFileWriter> fileWriter_;
  std::unique_ptr<VQRTFFileWriter> contentWriter_;
  VQRTFState state_;

  Geometry document_;
  bool haveGeometry_ = false;
  Size firstPageSize_;
  int64_t pagesSeen_ = 0;
  int64_t lastPageWritten_ = 0;  // the last page with text; 0 before any
  bool wroteText_ = false;
  bool pageOpening_ = false;  // the page's first paragraph is still to open
  Size pageSize_;
  double lineScale_ = 1;         // the current page's line spacings are narrowed by this
  double blankScale_ = 1;        // and the white of its empty lines by this
  double spaceBefore_ = 0;       // points of empty lines not written, set before the next paragraph
  double topSpace_ = 0;          // points between the paper's top margin and the page's own
  bool afterBreak_ = false;      // a page, section or column break ended the last paragraph
  bool pageHasColumns_ = false;  // the current page sets text in columns
  // Where the text of each paragraph's column ends on the right, points,
  // for the current page's paragraphs (from pageParagraphs_ on).
  std::vector<double> lineEnds_;
  const VQFlowTextParagraph* pageParagraphs_ = nullptr;
  // The current section: its paper, whether it began without a page break,
  // its columns and the column being written.
  Size sectionSize_;
  bool sectionContinuous_ = false;
  Columns columns_;
  size_t columnIndex_ = 0;
  // The table row being written, its cells, and the cell being written.
  bool inRow_ = false;
  Columns row_;
  size_t cellIndex_ = 0;
  bool rowEnded_ = false;  // a row ended the text written last
};

}  // namespace vq::flowtext
