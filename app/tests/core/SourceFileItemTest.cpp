/*
 * Tests the item type behind each list row: its static helpers that turn a page-range text into
 * pages, a byte count into size text and a name into one-line display text, and the state an item
 * keeps as it is made from a path, named for output, converted and reconfigured. Item tests run in
 * a fixture whose base supplies the scratch folder, writeFile and outputDir. A conversion is
 * replayed on an item by calling conversionDidStart, then conversionDidFailPage per failed page,
 * conversionDidCatchException, then conversionDidEnd. The status line and the output icon are then
 * read from that recorded result and the item's current settings.
 */
#include <QDir>
#include <algorithm>
#include <functional>

#include "core/AppTestSupport.h"
#include "core/VQSourceFileItem.h"
#include "support/TestSupport.h"

using namespace vq::app;

namespace {

// Adds nothing of its own; the scratch paths and output folder used by the item tests come from
// the base fixture.
class SourceFileItemTest : public vqtest::AppTest {};

// One parse case: type is the page-range type passed as given, pages is the document's page count,
// and expected is the 1-based page list in the order written, repeats kept.
struct RangeRow {
  int64_t type;
  const char* text;
  int64_t pages;
  std::vector<uint64_t> expected;
};

// For example "1,5,3-12" over 10 pages gives 1 and 5, then 3 up to 10 because the end is clipped
// to the last page; "12-3" walks down from 10 to 3. "2-4-6" gives nothing, type 0 ignores the text
// and gives every page, and type 2 gives nothing.
TEST(PageRangeTest, TextGivesPagesInWrittenOrder) {
  const std::vector<RangeRow> rows = {
      {0, "", 3, {1, 2, 3}},
      {0, "", 0, {}},
      {1, "1,5,3-12", 10, {1, 5, 3, 4, 5, 6, 7, 8, 9, 10}},
      {1, "12-3", 10, {10, 9, 8, 7, 6, 5, 4, 3}},
      {1, "0", 10, {}},
      {1, "11", 10, {}},
      {1, "2-4-6", 10, {}},
      {1, "-3", 10, {1, 2, 3}},
      // An open end runs to the last page, as on the command line.
      {1, "5-", 10, {5, 6, 7, 8, 9, 10}},
      {1, "9 - ", 10, {9, 10}},
      // A blank range names no page: the item is refused, not converted.
      {1, "", 7, {}},
      {1, "  ", 7, {}},
      {1, "", 0, {}},
      {1, "All Pages", 3, {1, 2, 3}},
      {1, "3,1,3", 5, {3, 1, 3}},
      {1, " 2, x,4 ", 5, {2, 4}},
      {1, "5-3", 5, {5, 4, 3}},
      {1, "4-4", 5, {4}},
      {2, "1", 5, {}},
      // Huge ends are walked only within the document.
      {1, "1-2000000000", 3, {1, 2, 3}},
      {1, "2000000000-2", 3, {3, 2}},
      {1, "-9223372036854775808-1", 2, {}},
      {1, "99999999999999999999999", 3, {}},
      {1, "2-99999999999999999999999", 4, {2, 3, 4}},
      {1, "99999999999999999999999-3", 4, {4, 3}},
  };
  for (const RangeRow& row : rows) {
    SCOPED_TRACE(row.text);
    // Called statically with the range type, text and page count, so no item or file is needed.
    EXPECT_EQ(VQSourceFileItem::PageIndexs(row.type, row.text, row.pages), row.expected);
  }
}

// Below one megabyte the kilobytes are cut, not rounded, to a whole number: 1500 bytes is 1.46 KB
// and shows "1.0 KB", 1048575 shows "1023.0 KB"; from 1048576 bytes on, megabytes and gigabytes
// keep one decimal, so 1572864 is "1.5 MB".
TEST(FileSizeTest, SizeTextUsesWholeKilobytesBelowOneMegabyte) {
  const std::vector<std::pair<uint64_t, const char*>> rows = {
      {0, "0.0 KB"},       {1500, "1.0 KB"},    {1048575, "1023.0 KB"},
      {1048576, "1.0 MB"}, {1572864, "1.5 MB"}, {1073741824, "1.0 GB"},
  };
  for (const auto& [bytes, text] : rows) EXPECT_EQ(VQSourceFileItem::FileSizeString(bytes), text) << bytes;
}

// A missing path yields a null item, an empty list and an empty size text rather than an error.
TEST_F(SourceFileItemTest, NothingAtThePathGivesNoItem) {
  EXPECT_FALSE(VQSourceFileItem::initWithPath(scratchPath("missing.pdf")));
  EXPECT_TRUE(VQSourceFileItem::CreateSourceItemsOfFileOrDirectoryAtPath(scratchPath("missing.pdf")).empty());
  EXPECT_EQ(VQSourceFileItem::FileSizeAtPath(scratchPath("missing.pdf")), "");
}

// A folder gives the files directly inside it in name order, as a file
// manager lists them: numbers by their value, capitals beside small letters.
TEST_F(SourceFileItemTest, FolderGivesItsFilesInNameOrderButNotSubFolders) {
  // The sub folder and the file inside it are made so that the listing can be shown to skip them.
  QDir(scratchPath("")).mkpath("in/sub");
  writeFile("in/sub/inner.pdf", "x");
  // Written out of order and with a capital, so the expected list can only come from the sorting;
  // the .txt file is kept, since the folder listing here does not filter by type.
  for (const char* name : {"page 10.pdf", "b.txt", "page 2.pdf", "B.pdf", "a.pdf"})
    writeFile(QString("in/") + name, "x");
  auto items = VQSourceFileItem::CreateSourceItemsOfFileOrDirectoryAtPath(scratchPath("in"));
  QStringList names;
  // mid drops the folder prefix, leaving each name relative to "in/".
  for (auto& item : items) names << item->sourcePath().mid(scratchPath("in/").size());
  EXPECT_EQ(names, QStringList({"a.pdf", "B.pdf", "b.txt", "page 2.pdf", "page 10.pdf"}));
}

// A fresh item's output goes to the output folder with the .docx extension; each taken name moves
// to the next number, starting at 2 and placed before the extension, and outputPath returns the
// last name handed out.
TEST_F(SourceFileItemTest, TakenOutputNamesGetTheFirstFreeNumber) {
  const QString source = writeFile("name.pdf", "x");
  auto item = VQSourceFileItem::initWithPath(source);
  const QString first = item->newOutputPath();
  EXPECT_EQ(first, QDir(outputDir()).filePath("name.docx"));
  writeFile("out/name.docx", "");
  EXPECT_EQ(item->newOutputPath(), QDir(outputDir()).filePath("name 2.docx"));
  writeFile("out/name 2.docx", "");
  EXPECT_EQ(item->newOutputPath(), QDir(outputDir()).filePath("name 3.docx"));
  EXPECT_EQ(item->outputPath(), QDir(outputDir()).filePath("name 3.docx"));
  // Without an extension the number simply follows the name.
  writeFile("plain", "");
  // getNewPathby works on any path, so a scratch file without an extension shows the number
  // appended to the bare name.
  EXPECT_EQ(VQSourceFileItem::getNewPathby(scratchPath("plain")), scratchPath("plain 2"));
}

// The image format takes its token and icon from the image type, for example .jp2 with the icon
// "icon_j2k"; other formats ignore the image type, and an unknown format falls back to the docx
// token with no icon.
TEST_F(SourceFileItemTest, ImageFormatTakesTheImageTypesTokenAndIcon) {
  auto item = VQSourceFileItem::initWithPath(writeFile("a.pdf", "x"));
  struct Row {
    const char* format;
    const char* imageType;
    const char* token;
    const char* icon;
  };
  const std::vector<Row> rows = {
      {"Image Files(JPEG, PNG, etc.)", "PNG Image File(.png)", "png", "icon_png"},
      {"Image Files(JPEG, PNG, etc.)", "JPEG2000 Image File(.jp2)", "jp2", "icon_j2k"},
      {"Microsoft PowerPoint(.pptx)", "PNG Image File(.png)", "pptx", "icon_pptx"},
      {"Something else", "PNG Image File(.png)", "docx", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.format);
    item->setSettings_outputFormat(row.format);
    item->setSettings_outputFormat_imageType(row.imageType);
    EXPECT_EQ(item->outputFileFormat(), row.token);
    EXPECT_EQ(item->outputFileIcon(), row.icon);
  }
}

// The status line tells the last result in words, with the format and pages
// it was made with.
TEST_F(SourceFileItemTest, StatusLineTellsTheLastResult) {
  // One status case: failedPages counts pages failed out of three, writeOutput puts something at
  // the output path, and iconEnabled is whether the row's icon opens the output.
  struct Row {
    std::optional<vq::VQError> error;
    int failedPages;  // of the three pages
    bool writeOutput;
    const char* status;
    bool iconEnabled;
  } rows[] = {
      {std::nullopt, 0, false, "1-3, PNG, Ready!", false},
      {std::nullopt, 0, true, "1-3, PNG, Success!", true},
      {std::nullopt, 1, true, "1-3, PNG, Success, 1 page failed", true},
      {std::nullopt, 2, true, "1-3, PNG, Success, 2 pages failed", true},
      {std::nullopt, 0, false, "1-3, PNG, Failed: the output file is missing", false},
      // Every page failed: nothing was converted, whatever is at the output.
      {std::nullopt, 3, false, "1-3, PNG, Failed: no page could be converted", false},
      {std::nullopt, 3, true, "1-3, PNG, Failed: no page could be converted", false},
      {vq::VQError::make(404, "Source File isn't exist."), 0, false, "1-3, PNG, Failed: the source file is missing",
       false},
      {vq::VQError::make(405, "Can't load the PDF Document."), 0, false,
       "1-3, PNG, Failed: the PDF document cannot be loaded", false},
      // What a failed conversion leaves behind is not its output.
      {vq::VQError::make(406, "Conversion has been canceled."), 0, true, "1-3, PNG, Cancelled", false},
      {vq::VQError::make(401, kNoPagesInRange), 0, false, "1-3, PNG, Failed: no page of the document is in the range",
       false},
      {vq::VQError::make(401, kEmptyPageRange), 0, false, "1-3, PNG, Failed: the page range is empty", false},
      {vq::VQError::make(400, kOutputNotWritable), 0, false, "1-3, PNG, Failed: the output folder is not writable",
       false},
      {vq::VQError::make(400, "Unknow error while converting."), 0, false,
       "1-3, PNG, Failed: Unknow error while converting. disk full", false},
      {vq::VQError{vq::VQPapyrantErrorDomain, 400, "Unknow error while converting.",
                   "Can't write the DOCX package /o/a.docx: No space left on device"},
       0, false, "1-3, PNG, Failed: Can't write the DOCX package /o/a.docx: No space left on device", false},
      {vq::VQError{vq::VQPapyrantErrorDomain, 400, "Unknow error while converting.",
                   "Can't write the DOCX package /o/two\nlines.docx"},
       0, false, "1-3, PNG, Failed: Can't write the DOCX package /o/two↵lines.docx", false},
  };
  // The first row is left unconverted to show the status of an item that has no result yet.
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    auto item = VQSourceFileItem::initWithPath(writeFile("a.pdf", "x"));
    item->setSettings_outputFormat("Image Files(JPEG, PNG, etc.)");
    item->setSettings_outputFormat_imageType("PNG Image File(.png)");
    item->settings_pageRangeType = 1;
    item->settings_customPageRange = "1-3";
    if (index++ > 0) {
      const QString output = item->newOutputPath();
      // Three pages total, matching the "1-3" range, so three failures make every page fail.
      item->conversionDidStart(3);
      for (int i = 0; i < row.failedPages; ++i) item->conversionDidFailPage(static_cast<uint64_t>(i) + 1);
      // Only code-400 rows get the exception text "disk full"; it shows in the status only when
      // the error carries no more specific detail, as the next two rows show.
      if (row.error && row.error->code == 400) item->conversionDidCatchException("disk full");
      // A directory made at the output path is enough to count as output, as it is for page
      // images.
      if (row.writeOutput) QDir().mkpath(output);
      item->conversionDidEnd(row.error);
    }
    EXPECT_EQ(item->conversionOptions(), row.status);
    EXPECT_EQ(item->outputFileIconEnable(), row.iconEnabled);
    EXPECT_TRUE(item->toolTip().startsWith(item->sourcePath()));
    // Emptying the output folder lets the next row get the same output name and keeps leftovers
    // from counting for it.
    QDir(outputDir()).removeRecursively();
    QDir().mkpath(outputDir());
  }
}

// A result belongs to the settings it was made with: a changed setting
// makes the row not yet converted, and its icon no longer opens the output.
TEST_F(SourceFileItemTest, ChangedSettingsMakeTheRowReadyAgain) {
  auto item = VQSourceFileItem::initWithPath(writeFile("a.pdf", "x"));
  item->setSettings_outputFormat("Microsoft Word(.docx)");
  // The output exists before the conversion starts, so its end finds it and records a success.
  QDir().mkpath(item->newOutputPath());
  item->conversionDidStart(1);
  // Changed while converting: the result still tells what was made.
  item->setSettings_outputFormat("Web Source File(.html)");
  item->conversionDidEnd(std::nullopt);
  EXPECT_EQ(item->conversionOptions(), "All Pages, HTML, Ready!");
  item->setSettings_outputFormat("Microsoft Word(.docx)");
  EXPECT_EQ(item->conversionOptions(), "All Pages, DOCX, Success!");
  EXPECT_TRUE(item->toolTip().contains(item->outputPath()));
  const std::vector<std::function<void()>> changes = {
      [&] { item->setSettings_outputFormat("Image Files(JPEG, PNG, etc.)"); },
      [&] { item->settings_pageRangeType = 1; },
      [&] { item->convertOpts.wordOptions.enableShapToImage = !item->convertOpts.wordOptions.enableShapToImage; },
  };
  for (const auto& change : changes) {
    // The settings are snapshot before each change and restored after it, showing that a result
    // made with the same settings counts again.
    const VQConversionSettings before = item->conversionSettings();
    change();
    EXPECT_TRUE(item->conversionOptions().endsWith("Ready!"));
    EXPECT_FALSE(item->outputFileIconEnable());
    EXPECT_FALSE(item->currentResult());
    item->setSettings_outputFormat(before.outputFormat);
    item->settings_pageRangeType = before.pageRangeType;
    item->convertOpts.wordOptions = before.wordOptions;
    EXPECT_TRUE(item->outputFileIconEnable());
  }
  // resetConversion drops the result, so even with matching settings the row is back to Ready!.
  item->resetConversion();
  EXPECT_EQ(item->conversionOptions(), "All Pages, DOCX, Ready!");
}

// A file that does not open has no pages, and says so rather than failing.
TEST_F(SourceFileItemTest, UnreadableDocumentHasNoPages) {
  // Content that does not open as a PDF gives zero pages, an empty page list and the "icon_pdf_pw"
  // icon instead of failing.
  auto item = VQSourceFileItem::initWithPath(writeFile("a.pdf", "not a pdf"));
  EXPECT_EQ(item->sourcePages(), 0);
  EXPECT_TRUE(item->outputPDFPageIndexs().empty());
  EXPECT_TRUE(item->sourceInfo().startsWith("0 Pages, "));
  EXPECT_EQ(item->sourceFileIcon(), "icon_pdf_pw");
}

// The info line counts pages in words: "1 Page", "2 Pages".
TEST_F(SourceFileItemTest, PageCountOfABuiltDocument) {
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>";
  const std::vector<std::pair<int, const char*>> rows = {{1, "1 Page, 0.0 KB"}, {2, "2 Pages, 0.0 KB"}};
  for (const auto& [count, info] : rows) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        count == 1 ? "<< /Type /Pages /Kids [3 0 R] /Count 1 >>" : "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"};
    for (int i = 0; i < count; ++i) objects.push_back(page);
    // The built documents are small enough that their size shows as "0.0 KB".
    auto item = VQSourceFileItem::initWithPath(
        writeFile(QString("%1.pdf").arg(count), QByteArray::fromStdString(vqtest::BuildPDF(objects))));
    EXPECT_EQ(item->sourcePages(), count);
    EXPECT_EQ(item->outputPDFPageIndexs().size(), static_cast<size_t>(count));
    EXPECT_EQ(item->sourceInfo(), info);
    EXPECT_EQ(item->sourceFileIcon(), "icon_pdf");
  }
}

// Names and paths show on one line: a line break is a visible mark, other
// control characters the replacement mark; everything else stays.
TEST(DisplayTextTest, ControlCharactersShowAsMarks) {
  // "\r\n" gives two marks, one per character, and the paragraph separator U+2029 is shown as a
  // line break.
  const std::vector<std::pair<QString, QString>> rows = {
      {"two\nlines.pdf", "two↵lines.pdf"},
      {"dos\r\nname.pdf", "dos↵↵name.pdf"},
      {QString("para") + QChar(0x2029) + "graph.pdf", "para↵graph.pdf"},
      {"bell\a\tand tab.pdf", "bell��and tab.pdf"},
      {"plain Ünïcødé 名前.pdf", "plain Ünïcødé 名前.pdf"},
  };
  for (const auto& [text, shown] : rows) EXPECT_EQ(VQSourceFileItem::DisplayText(text), shown) << text.toStdString();
}

}  // namespace
