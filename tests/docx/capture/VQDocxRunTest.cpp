/*
 * Checks the base run's scan-index bookkeeping, its per-run text properties, and the text-box
 * rotation vote. Every run has a scan index and length. It also has a second index that stays
 * unset until given, and from then on follows the first. Static helpers sort, renumber, test for
 * consecutive indexes and find the maximum over arrays of any run subclass; the continuity test
 * and the renumbering reorder the array in place. Property records are shared between runs and
 * detached on change, so a clone or a reused record never sees another run's edits.
 */
#include "docx/capture/VQDocxRun.h"
#include "docx/capture/VQDocxRunTextBox.h"

#include <gtest/gtest.h>

#include <functional>

#include "docx/capture/VQDocxRunPict.h"
#include "office/OfficeTestSupport.h"

namespace {

using namespace vq;
using Runs = std::vector<std::shared_ptr<VQDocxRun>>;

// Builds a bare run with the given scan index and length; the length defaults to 1.
std::shared_ptr<VQDocxRun> MakeRun(uint64_t index, uint64_t length = 1) {
  auto run = std::make_shared<VQDocxRun>();
  run->setPdfScanIndex(index);
  run->pdfScanLength = length;
  return run;
}

Runs RunsAt(std::initializer_list<uint64_t> indexes) {
  Runs runs;
  for (uint64_t i : indexes) runs.push_back(MakeRun(i));
  return runs;
}

TEST(VQDocxRun, NewRunAndTheSecondScanIndex) {
  VQDocxRun run;
  EXPECT_EQ(run.pdfScanIndex(), 0u);
  EXPECT_EQ(run.pdfScanLength, 1u);
  // A new run's second index starts as kNoScanIndex, not 0.
  EXPECT_EQ(run.pdfScanIndex_orignal(), VQDocxRun::kNoScanIndex);
  EXPECT_STREQ(run.rProperty().lang, "en-US");
  EXPECT_EQ(run.rProperty().sz, 12);
  EXPECT_EQ(run.displayRect(), RectZero);

  run.setPdfScanIndex(7);  // a captured run has no second index, and keeps none
  EXPECT_EQ(run.pdfScanIndex_orignal(), VQDocxRun::kNoScanIndex);
  run.setPdfScanIndex_orignal(5);
  run.setPdfScanIndex(9);  // once given, the second index follows the first
  EXPECT_EQ(run.pdfScanIndex(), 9u);
  EXPECT_EQ(run.pdfScanIndex_orignal(), 9u);
}

TEST(VQDocxRun, RenumberingSortsAndGivesUpMergedLengths) {
  Runs runs{MakeRun(7, 1), MakeRun(3, 4), MakeRun(12, 1)};
  const auto a = runs[0], b = runs[1], c = runs[2];
  // Sorts by scan index and then renumbers from 0, with each length reset to 1. For example, 7,
  // 3(len 4), 12 become b=0, a=1, c=2, all of length 1.
  VQDocxRun::UpdateRunArrayPDFScanIndex(runs);
  EXPECT_EQ(runs, (Runs{b, a, c}));
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i]->pdfScanIndex(), i);
    EXPECT_EQ(runs[i]->pdfScanLength, 1u);
  }
}

TEST(VQDocxRun, ConsecutiveScanIndexes) {
  // An empty or single-element array counts as consecutive, and unsorted input such as 4, 6, 5 is
  // judged after sorting. A repeated index breaks the run of consecutive indexes, as does a jump.
  struct Case {
    std::vector<uint64_t> indexes;
    bool continued;
  } cases[] = {
      {{}, true},
      {{4}, true},
      {{4, 6, 5}, true},
      {{4, 6}, false},
      {{4, 4, 5}, false},
      {{UINT64_MAX - 1, UINT64_MAX}, true},
      {{UINT64_MAX, UINT64_MAX}, false},  // the largest index must not wrap round to a "next" of 0
  };
  for (const auto& c : cases) {
    Runs runs;
    for (uint64_t i : c.indexes) runs.push_back(MakeRun(i));
    // The array form sorts the runs in place by scan index, which is checked just below.
    EXPECT_EQ(VQDocxRun::IsPDFScanIndexContinue(runs), c.continued) << ::testing::PrintToString(c.indexes);
    EXPECT_TRUE(std::is_sorted(runs.begin(), runs.end(),
                               [](auto& x, auto& y) { return x->pdfScanIndex() < y->pdfScanIndex(); }));
  }

  // The pairwise form treats equal indexes as continued and ignores order. This differs from the
  // array form, which rejects duplicates. 0 and UINT64_MAX are not adjacent.
  struct Pair {
    uint64_t a, b;
    bool continued;
  } pairs[] = {{5, 5, true}, {5, 6, true}, {6, 5, true}, {5, 7, false}, {0, UINT64_MAX, false}};
  for (const auto& p : pairs)
    EXPECT_EQ(MakeRun(p.a)->isPDFScanIndexContinue(*MakeRun(p.b)), p.continued) << p.a << " and " << p.b;
}

TEST(VQDocxRun, FindMaxScanIndexTakesTheFirstOfEquals) {
  // An empty array yields nullptr. With 9 at positions 1 and 3, the earlier one is returned.
  EXPECT_EQ(VQDocxRun::FindMaxPDFScanIndex(Runs{}), nullptr);
  Runs runs = RunsAt({2, 9, 4, 9});
  EXPECT_EQ(VQDocxRun::FindMaxPDFScanIndex(runs), runs[1]);

  // The operations take arrays of any kind of run.
  std::vector<std::shared_ptr<VQDocxRunPict>> picts{std::make_shared<VQDocxRunPict>(),
                                                    std::make_shared<VQDocxRunPict>()};
  picts[0]->setPdfScanIndex(3);
  picts[1]->setPdfScanIndex(2);
  // The helper accepts arrays of subclass pointers and sorts them too, so the pict with index 2
  // moves to the front.
  EXPECT_TRUE(VQDocxRun::IsPDFScanIndexContinue(picts));
  EXPECT_EQ(picts[0]->pdfScanIndex(), 2u);
}

TEST(VQDocxRun, CopiesKeepTheClassAndEveryField) {
  VQDocxRunPict pict;
  pict.setPdfScanIndex(11);
  pict.pdfScanLength = 3;
  pict.mutableRProperty().sz = 9.5f;
  pict.mutableRProperty().b = 1;
  pict.ctmInfo.yBase = 42;
  pict.ctmInfo.frame = RectMake(1, 2, 3, 4);
  pict.isExtGStateSMask = true;
  pict.isAnnotion = true;
  pict.isShading = true;
  pict.pdfAnnotionIndex = -2;
  pict.pictZIndex = -251657498;

  // clone returns a base-class pointer, but the object keeps its subclass type and all of its
  // fields.
  std::shared_ptr<VQDocxRun> asRun = pict.clone();
  std::shared_ptr<VQDocxRunPict> copy = std::dynamic_pointer_cast<VQDocxRunPict>(asRun);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), &pict);
  EXPECT_EQ(copy->pdfScanIndex(), 11u);
  // A second index that was never set stays unset in the copy.
  EXPECT_EQ(copy->pdfScanIndex_orignal(), VQDocxRun::kNoScanIndex);
  EXPECT_EQ(copy->pdfScanLength, 3u);
  EXPECT_EQ(copy->rProperty().sz, 9.5f);
  EXPECT_EQ(copy->rProperty().b, 1);
  EXPECT_EQ(copy->ctmInfo.yBase, 42);
  EXPECT_EQ(copy->ctmInfo.frame, RectMake(1, 2, 3, 4));
  EXPECT_TRUE(copy->isExtGStateSMask && copy->isAnnotion && copy->isShading);
  EXPECT_EQ(copy->pdfAnnotionIndex, -2);
  EXPECT_EQ(copy->pictZIndex, -251657498);
  EXPECT_EQ(copy->displayRect(), RectZero);

  // A second index set apart from the first is brought back into step.
  VQDocxRun layoutRun;
  layoutRun.setPdfScanIndex(4);
  layoutRun.setPdfScanIndex_orignal(2);
  // When the second index differs from the first, the clone sets it equal to the first, here 4.
  auto layoutCopy = layoutRun.clone();
  EXPECT_EQ(layoutCopy->pdfScanIndex(), 4u);
  EXPECT_EQ(layoutCopy->pdfScanIndex_orignal(), 4u);
  EXPECT_EQ(typeid(*layoutCopy), typeid(VQDocxRun));
}

// Runs of one style share one property record: a change to one run's
// properties must never show in another's, however the two came to share.
TEST(VQDocxRun, SharedPropertiesChangeForOneRunOnly) {
  VQDocx_RPr bold = VQDocxRun().rProperty();
  bold.b = 1;
  bold.sz = 11;
  VQDocxRun given, alsoGiven;
  given.setRProperty(bold);
  alsoGiven.setRProperty(bold);
  // Records given one after another with equal contents share one storage, shown by the equal
  // addresses.
  EXPECT_EQ(&given.rProperty(), &alsoGiven.rProperty()) << "equal records given one after another are shared";
  auto copy = given.clone();
  VQDocxRun fresh, otherFresh;

  struct Case {
    const char* change;
    std::function<void()> apply;
  };
  // Each case changes the properties of one run in a different way: by field, through a clone, by
  // giving a whole record, on a default record, and through changeRProperty.
  const Case cases[] = {
      {"a field of a given record", [&] { given.mutableRProperty().sz = 14; }},
      {"a field of a copy", [&] { copy->mutableRProperty().u = 1; }},
      {"a record given whole",
       [&] {
         VQDocx_RPr spaced = bold;
         spaced.spacing = 2;
         alsoGiven.setRProperty(spaced);
       }},
      {"a field of a new run's default", [&] { fresh.mutableRProperty().i = 1; }},
      {"a change through a copy of the record", [&] { otherFresh.changeRProperty([](VQDocx_RPr& r) { r.w = 90; }); }},
  };
  // All changes are made first, then each run is checked to show it holds only its own change.
  for (const auto& c : cases) c.apply();
  EXPECT_EQ(given.rProperty().sz, 14);
  EXPECT_EQ(given.rProperty().u, 0);
  EXPECT_EQ(copy->rProperty().sz, 11) << "the copy took the original's change";
  EXPECT_EQ(copy->rProperty().u, 1);
  EXPECT_EQ(alsoGiven.rProperty().sz, 11);
  EXPECT_EQ(alsoGiven.rProperty().spacing, 2);
  EXPECT_EQ(given.rProperty().spacing, 0);
  EXPECT_EQ(fresh.rProperty().i, 1);
  // otherFresh's change to w must not reach fresh, although both started from the shared default.
  EXPECT_EQ(fresh.rProperty().w, VQDocxRun().rProperty().w);
  EXPECT_EQ(otherFresh.rProperty().w, 90);
  // The default record is shared by new runs, so i set on fresh must not appear here.
  EXPECT_EQ(otherFresh.rProperty().i, 0) << "a new run took another run's change to the default";
  EXPECT_EQ(VQDocxRun().rProperty().i, 0);
  EXPECT_EQ(VQDocxRun().rProperty().w, fresh.rProperty().w);
}

TEST(VQDocxRun, BareRunsWriteNothingAndDescribeThemselves) {
  VQDocxRun run;
  VQDocxRunPict pict;
  pict.setPdfScanIndex(17);
  // A bare base run and a bare pict write no XML at all.
  EXPECT_EQ(vqtest::writeXML([&](XMLFileWriter& w) {
              run.writeWithXMLWriter(w);
              pict.writeWithXMLWriter(w);
            }),
            "");
  // The pict description includes its scan index, while the base run shows only its address.
  EXPECT_EQ(pict.description(), fmt::format("<VQDocxRunPict: {}:[pdfScanIndex:17]>", fmt::ptr(&pict)));
  EXPECT_EQ(run.description(), fmt::format("<VQDocxRun: {}>", fmt::ptr(&run)));
}

}  // namespace

TEST(VQDocxRunTextBoxTest, RotationMostBoxesShare) {
  auto box = [](double rotation) {
    auto b = std::make_shared<vq::VQDocxRunTextBox>();
    b->pictInfo = std::make_shared<vq::VQDocxTextBoxInfo>();
    b->pictInfo->rotation = rotation;
    return b;
  };
  // Rotations a few degrees off a right angle count as that angle (89 and 91 as 90, 266 as 270),
  // while 95 counts as 0. The angle most boxes share wins: 180, 180, 270 gives 180. An empty array
  // gives 0.
  const struct {
    std::vector<double> rotations;
    int32_t expected;
  } cases[] = {
      {{}, 0}, {{89, 91, 0}, 90}, {{95}, 0}, {{180, 180, 270}, 180}, {{270, 0, 0}, 0}, {{266}, 270},
  };
  for (const auto& c : cases) {
    vq::VQDocxRunTextBox::Array boxes;
    for (double r : c.rotations) boxes.push_back(box(r));
    // The failure message shows only how many boxes the case had.
    EXPECT_EQ(vq::VQDocxRunTextBox::RotationOfRunTextBoxArray(boxes), c.expected) << c.rotations.size();
  }
}
