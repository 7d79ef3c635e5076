/*
 * Drives the DOCX document writer through its call order: initWithPath makes a "Temp-" work
 * folder, writeDocumentBegin opens the main part, pages go in through writeDocumentPageTemp or are
 * given up with skipDocumentPage, writeDocumentPageTempInOrderIfReady appends the pages whose turn
 * has come, writeDocumentEnd closes the body, and packetZipFileIfNeed zips the work folder into
 * the destination. Pages that arrive ahead of their turn wait as "page-N.xml" part files in the
 * work folder, or in memory when no file can be made, and the tests count those files to see when
 * they are consumed. Other tests pin image relationships, the parts of an empty package, and that
 * failures or a dropped document leave neither the work folder nor a partial package behind.
 */
#include "office/docx/VQDocxDocument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <random>
#include <set>
#include <thread>

#include "DocxTestSupport.h"

namespace fs = std::filesystem;
using vq::VQDocxDocument;
using vq::VQDocxDocumentException;
using vqtest::TextPage;

namespace {

// Expected bookmark names for positions from through to, inclusive, as decimal text: names(1, 3)
// gives "1", "2", "3", and from past to gives an empty list.
std::vector<std::string> names(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(std::to_string(i));
  return out;
}

// Both indices take the position; TextPage keeps only the first, which becomes its bookmark name
// and its "Test page N" line.
std::shared_ptr<TextPage> page(int64_t position) { return std::make_shared<TextPage>(position, position); }

// Reads the part from the work folder through partPath, so it only works before packaging removes
// that folder.
std::string mainPart(VQDocxDocument& doc) { return vqtest::readFile(doc.partPath("word/document.xml")); }

// Ends the body and returns the main part as written.
std::string endedMainPart(VQDocxDocument& doc) {
  // Ending also appends pages still waiting behind positions that never came (see
  // EndAppendsPagesPastPositionsThatNeverArrived), so the part read afterwards holds every page
  // that was written.
  doc.writeDocumentEnd();
  return mainPart(doc);
}

// The pages' part files waiting in the "Temp-" folder, beside the package's
// parts (which are zipped by name, so the pages' files never enter it).
size_t waitingPartFiles(const VQDocxDocument& doc) {
  size_t n = 0;
  // Only regular files named page-*.xml count, so the folder that
  // PageWhosePartFileCannotBeMadeWaitsInMemory puts at page-2.xml is not counted.
  for (const auto& entry : fs::directory_iterator(doc.savedTempFolder())) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.starts_with("page-") && name.ends_with(".xml")) ++n;
  }
  return n;
}

struct Package {
  // dir is declared before path, so path's initializer joins onto an already constructed scratch
  // folder; swapping the two members would break that.
  vqtest::ScratchDir dir;
  fs::path path = dir / "out.docx";
};

}  // namespace

// Forty pages arrive in shuffled order from eight threads with random pauses while this thread
// polls, and the bookmarks and the text LibreOffice extracts must still run from 1 to 40.
TEST(VQDocxDocumentEndToEnd, PagesFromEightThreadsArriveInPageOrder) {
  constexpr int kPages = 40;
  Package pkg;
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), kPages);
  const std::string tempFolder = doc->savedTempFolder();
  doc->writeDocumentBegin();

  std::vector<int> order(kPages);
  std::iota(order.begin(), order.end(), 1);
  // A fixed seed gives the same shuffle on every run, so a failure can be repeated.
  std::mt19937 random(20261210);
  std::shuffle(order.begin(), order.end(), random);
  // Each thread takes the next index with an atomic post-increment, so every page is written by
  // exactly one thread.
  std::atomic<size_t> next{0};
  // Counts threads still working; the poll loop below stops once it reaches zero.
  std::atomic<int> running{8};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Seeded with the thread number, so pauses differ between threads but repeat from run to
      // run.
      std::mt19937 pause(static_cast<unsigned>(t));
      for (size_t i; (i = next++) < order.size();) {
        // Pauses under 3 ms scatter the finishing order beyond the shuffle.
        std::this_thread::sleep_for(std::chrono::microseconds(pause() % 3000));
        EXPECT_TRUE(doc->writeDocumentPageTemp(page(order[i])));
      }
      --running;
    });
  }
  // The job thread polls while pages arrive, as the page-parallel front does.
  while (running > 0) {
    doc->writeDocumentPageTempInOrderIfReady();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& t : threads) t.join();
  // A last poll after join catches pages that arrived after the loop's final poll.
  doc->writeDocumentPageTempInOrderIfReady();
  // Both counters hold the next position to append, starting at 1, so forty appended pages leave
  // 41.
  EXPECT_EQ(doc->writePagesCountTemp(), kPages + 1);
  EXPECT_EQ(doc->writePagesCount(), kPages + 1);
  doc->writeDocumentEnd();
  doc->packetZipFileIfNeed();
  EXPECT_FALSE(fs::exists(tempFolder)) << "the work folder outlived the package";

  const auto entries = vqtest::zipEntries(pkg.path);
  const std::set<std::string> present(entries.begin(), entries.end());
  // word/media/ must be present as a directory entry even when no image was collected.
  for (const char* part :
       {"_rels/.rels", "[Content_Types].xml", "docProps/app.xml", "docProps/core.xml", "word/document.xml",
        "word/_rels/document.xml.rels", "word/fontTable.xml", "word/settings.xml", "word/styles.xml",
        "word/theme/theme1.xml", "word/webSettings.xml", "word/media/"})
    EXPECT_TRUE(present.count(part)) << part;
  for (const auto& e : entries) EXPECT_EQ(e.find("document-debug"), std::string::npos) << e;

  vqtest::ScratchDir unpacked;
  ASSERT_TRUE(vqtest::unzipTo(pkg.path, unpacked.path()));
  for (const auto& e : entries) {
    // Directory entries hold no XML; xmllint with --noout only reports whether each file is
    // well-formed.
    if (e.back() == '/') continue;
    std::string out;
    EXPECT_EQ(vqtest::runCommand("xmllint --noout " + vqtest::quoted(unpacked / e) + " 2>&1", &out), 0)
        << e << ": " << out;
  }
  EXPECT_EQ(vqtest::bodyBookmarks(vqtest::readFile(unpacked / "word/document.xml")), names(1, kPages));

  // Without soffice, the package checks above still count and the text check is reported as
  // skipped rather than failed.
  if (!vqtest::haveSoffice()) GTEST_SKIP() << "soffice is not installed";
  const auto text = vqtest::sofficeText(pkg.path);
  ASSERT_TRUE(text) << "LibreOffice could not open the package";
  // Each search starts past the previous match, so the lines must appear in page order; the
  // trailing newline keeps "Test page 1" from matching inside "Test page 10".
  size_t at = 0;
  for (int i = 1; i <= kPages; ++i) {
    const std::string line = "Test page " + std::to_string(i) + "\n";
    const size_t found = text->find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "missing or out of order in:\n" << *text;
    at = found + line.size();
  }
}

// Three pages finish in the given order; after each one, a poll reports whether anything was
// appended and the waiting files are counted. Trace {3, 1, 2}: page 3 waits (false, 1 file); page
// 1 is appended but 3 still waits behind position 2 (true, 1); page 2 releases both (true, 0).
TEST(VQDocxDocumentTest, AppendsOnlyWhenTheNextPageInOrderIsReady) {
  struct Case {
    std::vector<int> finishOrder;
    std::vector<bool> pollResults;  // after each page
    std::vector<size_t> waiting;    // part files waiting after each poll
  };
  const Case cases[] = {
      {{2, 3, 1}, {false, false, true}, {1, 2, 0}},
      {{1, 2, 3}, {true, true, true}, {0, 0, 0}},
      {{3, 1, 2}, {false, true, true}, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    Package pkg;
    auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 3);
    doc->writeDocumentBegin();
    for (size_t i = 0; i < c.finishOrder.size(); ++i) {
      ASSERT_TRUE(doc->writeDocumentPageTemp(page(c.finishOrder[i])));
      EXPECT_EQ(doc->writeDocumentPageTempInOrderIfReady(), c.pollResults[i]) << "after page " << c.finishOrder[i];
      EXPECT_EQ(waitingPartFiles(*doc), c.waiting[i]) << "after page " << c.finishOrder[i];
    }
    // The position after three appended pages is 4.
    EXPECT_EQ(doc->writePagesCountTemp(), 4);
    EXPECT_FALSE(doc->writeDocumentPageTempInOrderIfReady()) << "nothing is left to append";
    EXPECT_EQ(vqtest::bodyBookmarks(endedMainPart(*doc)), names(1, 3));
  }
}

TEST(VQDocxDocumentTest, PageWhosePartFileCannotBeMadeWaitsInMemory) {
  Package pkg;
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 3);
  doc->writeDocumentBegin();
  // A folder where page 2's part file would go: no file can be made there.
  fs::create_directory(fs::path(doc->savedTempFolder()) / "page-2.xml");
  // Page 3 goes first, so page 2 is also ahead of its turn and must wait; its part file cannot be
  // made, yet writeDocumentPageTemp still succeeds.
  ASSERT_TRUE(doc->writeDocumentPageTemp(page(3)));
  ASSERT_TRUE(doc->writeDocumentPageTemp(page(2)));
  // Position 1 is still missing, so nothing is appended.
  EXPECT_FALSE(doc->writeDocumentPageTempInOrderIfReady());
  ASSERT_TRUE(doc->writeDocumentPageTemp(page(1)));
  // This poll appends page 1, then page 2 from memory, then page 3 from its file; the count below
  // is 0 because the folder at page-2.xml is not a regular file.
  EXPECT_TRUE(doc->writeDocumentPageTempInOrderIfReady());
  EXPECT_EQ(waitingPartFiles(*doc), 0u);
  EXPECT_EQ(vqtest::bodyBookmarks(endedMainPart(*doc)), names(1, 3));
}

TEST(VQDocxDocumentTest, FailedPositionsDoNotHoldBackLaterPages) {
  // Writing from 5 down to 1 puts every page ahead of its predecessors, so each given-up position
  // is met while later pages wait.
  const std::set<int> cases[] = {{1}, {3}, {5}, {2, 4}, {1, 2, 3, 4, 5}};
  for (const auto& failed : cases) {
    Package pkg;
    auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 5);
    doc->writeDocumentBegin();
    std::vector<std::string> expected;
    for (int p = 5; p >= 1; --p) {
      // skipDocumentPage declares that position p will never arrive, so the poll can pass over it.
      if (failed.count(p)) doc->skipDocumentPage(p);
      else ASSERT_TRUE(doc->writeDocumentPageTemp(page(p)));
    }
    for (int p = 1; p <= 5; ++p)
      if (!failed.count(p)) expected.push_back(std::to_string(p));
    // With {2, 4} given up, the single poll appends 1, 3 and 5; with all five given up it appends
    // nothing and returns false, yet the count in the next check still reaches 6.
    EXPECT_EQ(doc->writeDocumentPageTempInOrderIfReady(), !expected.empty());
    EXPECT_EQ(doc->writePagesCountTemp(), 6) << "a failed page held back the pages after it";
    const std::string xml = endedMainPart(*doc);
    EXPECT_EQ(vqtest::bodyBookmarks(xml), expected) << xml;
    EXPECT_EQ(xml.find("docPr"), std::string::npos) << "the body holds only pages";
  }
}

TEST(VQDocxDocumentTest, EndAppendsPagesPastPositionsThatNeverArrived) {
  Package pkg;
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 4);
  doc->writeDocumentBegin();
  ASSERT_TRUE(doc->writeDocumentPageTemp(page(1)));
  ASSERT_TRUE(doc->writeDocumentPageTemp(page(3)));
  // The poll appends page 1 and stops at position 2, which was neither written nor skipped; page 3
  // keeps waiting, and the count of 2 is the position still awaited.
  EXPECT_TRUE(doc->writeDocumentPageTempInOrderIfReady());
  EXPECT_EQ(doc->writePagesCountTemp(), 2) << "position 2 may still come while pages run";
  // writeDocumentEnd appends page 3 past the gap.
  EXPECT_EQ(vqtest::bodyBookmarks(endedMainPart(*doc)), (std::vector<std::string>{"1", "3"}));
}

TEST(VQDocxDocumentTest, PageThatThrowsIsNotRecorded) {
  // ThrowingPage writes its whole content and then throws, so part of page 2 is already in its
  // part file when the exception leaves; writePageEnd records that the document still ended the
  // page.
  struct ThrowingPage : TextPage {
    using TextPage::TextPage;
    bool ended = false;
    void writePageWithXMLWriter(vq::XMLFileWriter& w) override {
      TextPage::writePageWithXMLWriter(w);
      throw std::runtime_error("layout failed");
    }
    void writePageEnd() override { ended = true; }
  };
  Package pkg;
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 2);
  doc->writeDocumentBegin();
  // Page 2, ahead of page 1, is written into a part file.
  auto bad = std::make_shared<ThrowingPage>(2, 2);
  // The page's exception passes through writeDocumentPageTemp to the caller.
  EXPECT_THROW(doc->writeDocumentPageTemp(bad), std::runtime_error);
  EXPECT_TRUE(bad->ended) << "the page must be detached from its writer";
  // The counter stays at 1 because the failed page was not recorded.
  EXPECT_EQ(doc->writePagesCount(), 1);
  EXPECT_EQ(waitingPartFiles(*doc), 0u) << "the half-written part file stayed";
  // A null page is refused with false rather than an exception.
  EXPECT_FALSE(doc->writeDocumentPageTemp(nullptr));
  // Position 2 is given up, so page 2's partial content never reaches the body, which ends up
  // holding page 1 alone.
  doc->skipDocumentPage(2);
  ASSERT_TRUE(doc->writeDocumentPageTemp(page(1)));
  EXPECT_TRUE(doc->writeDocumentPageTempInOrderIfReady());
  EXPECT_EQ(vqtest::bodyBookmarks(endedMainPart(*doc)), (std::vector<std::string>{"1"}));
}

// Relationship ids are "rId_" plus the image's file stem; collecting the same path again returns
// its id without adding a relationship.
TEST(VQDocxDocumentTest, ImagesGetOneRelationshipAndMoveIntoThePackage) {
  Package pkg;
  vqtest::ScratchDir images;
  const std::string a = (images / "IMG_0A1B2C3D-0000-4000-8000-000000000001.png").string();
  const std::string b = (images / "IMG_odd name#1.jpeg").string();
  for (const auto& p : {a, b}) std::ofstream(p) << "image";
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 1);
  doc->writeDocumentBegin();

  const std::string idA = doc->collectImageWithPath(a);
  EXPECT_EQ(idA, "rId_IMG_0A1B2C3D-0000-4000-8000-000000000001");
  EXPECT_EQ(doc->collectImageWithPath(a), idA);
  // The space and the '#' in the stem both become '_' in the id.
  EXPECT_EQ(doc->collectImageWithPath(b), "rId_IMG_odd_name_1") << "relationship Ids must be XML IDs";
  // Removing a drops it from the media collection; collecting it again gives back the same id.
  doc->removeCollectedImageWithRunImages({a});
  EXPECT_EQ(doc->docxMediaCollection(), std::vector<std::string>{b});
  EXPECT_EQ(doc->collectImageWithPath(a), idA);

  std::vector<std::string> ids, targets;
  for (const auto& r : doc->docxRelationships()) ids.push_back(r.relastionID), targets.push_back(r.Target);
  // The five fixed relationships come first, then the images in collection order, so a, removed
  // and collected again, now follows b.
  EXPECT_EQ(ids, (std::vector<std::string>{"rId1", "rId2", "rId3", "rId4", "rId5", "rId_IMG_odd_name_1", idA}));
  // Targets are relative to the word folder: media/ plus the full file name, extension kept.
  EXPECT_EQ(targets.back(), "media/IMG_0A1B2C3D-0000-4000-8000-000000000001.png");

  ASSERT_TRUE(doc->writeDocumentPageTemp(page(1)));
  doc->writeDocumentPageTempInOrderIfReady();
  doc->writeDocumentEnd();
  doc->packetZipFileIfNeed();
  const auto entries = vqtest::zipEntries(pkg.path);
  // After packaging, each image sits in word/media/ under its own file name and no longer exists
  // at its old path.
  for (const auto& p : {a, b}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), "word/media/" + fs::path(p).filename().string()), entries.end())
        << p;
    EXPECT_FALSE(fs::exists(p)) << "the image was copied, not moved";
  }
}

// Even with no pages and no images, the package has every part and the empty word/media/ folder,
// and the main part's body is written as an empty element.
TEST(VQDocxDocumentTest, DocumentWithoutPagesOrImagesIsComplete) {
  Package pkg;
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 2);
  doc->writeDocumentBegin();
  EXPECT_FALSE(doc->writeDocumentPageTempInOrderIfReady());
  doc->writeDocumentEnd();
  doc->packetZipFileIfNeed();
  vqtest::ScratchDir unpacked;
  ASSERT_TRUE(vqtest::unzipTo(pkg.path, unpacked.path()));
  const auto entries = vqtest::zipEntries(pkg.path);
  EXPECT_NE(std::find(entries.begin(), entries.end(), "word/media/"), entries.end());

  const std::string main = vqtest::readFile(unpacked / "word/document.xml");
  EXPECT_NE(main.find("xml:space=\"preserve\"><w:body/></w:document>"), std::string::npos) << main;
  pugi::xml_document core;
  ASSERT_TRUE(core.load_file((unpacked / "docProps/core.xml").c_str()));
  auto props = core.child("cp:coreProperties");
  // coreProperties has no child elements and exactly five attributes.
  EXPECT_TRUE(props && !props.first_child());
  EXPECT_EQ(std::distance(props.attributes_begin(), props.attributes_end()), 5);
  const std::string types = vqtest::readFile(unpacked / "[Content_Types].xml");
  // Content types declare these image extensions even though no image was collected.
  for (const char* ext : {"jpg", "jpeg", "jp2", "png"})
    EXPECT_NE(types.find(std::string("Extension=\"") + ext + "\""), std::string::npos) << ext;
  const std::string settings = vqtest::readFile(unpacked / "word/settings.xml");
  EXPECT_NE(settings.find("<w:view w:val=\"print\"/><w:zoom w:percent=\"120\"/><w:defaultTabStop w:val=\"720\"/>"),
            std::string::npos)
      << settings;
  EXPECT_NE(vqtest::readFile(unpacked / "word/fontTable.xml").find("<w:charset w:val=\"00\"/>"), std::string::npos);
  pugi::xml_document styles;
  ASSERT_TRUE(styles.load_file((unpacked / "word/styles.xml").c_str()));
  // The TableGrid style must exist, because the default table properties name it in w:tblStyle
  // (see the TableProperties test).
  EXPECT_TRUE(styles.child("w:styles").find_child_by_attribute("w:style", "w:styleId", "TableGrid"));
}

// Every packaging failure ends with an exception, leaves the destination as
// it was and removes the work folder.
TEST(VQDocxDocumentTest, PackagingFailuresLeaveNoPartialPackage) {
  // One fault per pass: the destination's folder does not exist, a collected image was never
  // created, and the resource folder's styles template is empty.
  enum Fault { ZipFolderMissing, ImageCannotMove, TemplateUnreadable };
  for (Fault fault : {ZipFolderMissing, ImageCannotMove, TemplateUnreadable}) {
    SCOPED_TRACE(fault);
    vqtest::ScratchDir dir;
    fs::path dest = dir / "out.docx";
    if (fault == ZipFolderMissing) dest = dir / "missing" / "out.docx";
    // A previous file at the destination, which the failed packaging must leave as it was.
    if (fault == ImageCannotMove) std::ofstream(dest) << "previous";
    vqtest::ScratchDir resources;
    if (fault == TemplateUnreadable) {
      const fs::path templates = resources / "VQVellumate" / "Docx XML Templates";
      fs::create_directories(templates);
      std::ofstream(templates / "docx-template-styles-2006.xml").close();  // empty
      // Set before initWithPath and cleared once packaging has failed, so later passes run without
      // it.
      setenv("VQPAPYRANT_RESOURCES", resources.path().c_str(), 1);
    }
    auto doc = VQDocxDocument::initWithPath(dest.string(), 1);
    const std::string tempFolder = doc->savedTempFolder();
    doc->writeDocumentBegin();
    // The path is collected although no file exists there, so moving it into the package fails.
    if (fault == ImageCannotMove) doc->collectImageWithPath((dir / "IMG_gone.png").string());
    ASSERT_TRUE(doc->writeDocumentPageTemp(page(1)));
    doc->writeDocumentPageTempInOrderIfReady();
    doc->writeDocumentEnd();
    EXPECT_THROW(doc->packetZipFileIfNeed(), VQDocxDocumentException);
    unsetenv("VQPAPYRANT_RESOURCES");
    EXPECT_FALSE(fs::exists(tempFolder));
    if (fault == ImageCannotMove) EXPECT_EQ(vqtest::readFile(dest), "previous");
    else EXPECT_FALSE(fs::exists(dest));
    // No temporary archive is left beside the destination either.
    if (fs::exists(dest.parent_path())) {
      for (const auto& e : fs::directory_iterator(dest.parent_path())) EXPECT_EQ(e.path(), dest) << "left behind";
    }
  }
}

// A directory put where word/document.xml goes makes the main part impossible to create, so
// writeDocumentBegin throws; dropping the document afterwards must still remove the work folder.
TEST(VQDocxDocumentTest, MainPartThatCannotBeCreatedIsAnError) {
  Package pkg;
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 1);
  const std::string tempFolder = doc->savedTempFolder();
  fs::create_directories(doc->partPath("word/document.xml"));
  EXPECT_THROW(doc->writeDocumentBegin(), VQDocxDocumentException);
  doc.reset();
  EXPECT_FALSE(fs::exists(tempFolder));
}

TEST(VQDocxDocumentTest, DroppedDocumentRemovesItsWorkAndImages) {
  Package pkg;
  vqtest::ScratchDir images;
  const std::string image = (images / "IMG_kept.png").string();
  std::ofstream(image) << "image";
  auto doc = VQDocxDocument::initWithPath(pkg.path.string(), 2);
  const std::string tempFolder = doc->savedTempFolder();
  // rfind at position 0 is a starts-with test on the folder's name.
  EXPECT_EQ(fs::path(tempFolder).filename().string().rfind("Temp-", 0), 0u);
  EXPECT_EQ(doc->savedWorkFolder(), tempFolder);
  doc->writeDocumentBegin();
  doc->collectImageWithPath(image);
  ASSERT_TRUE(doc->writeDocumentPageTemp(page(1)));
  doc.reset();  // a cancelled conversion
  // Dropping the document removes the work folder and the collected image file, and writes no
  // package.
  EXPECT_FALSE(fs::exists(tempFolder));
  EXPECT_FALSE(fs::exists(image));
  EXPECT_FALSE(fs::exists(pkg.path));
}
