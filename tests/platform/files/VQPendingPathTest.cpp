// What a process that has to end at once removes first, and removals that
// do not hold up their caller.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/files/VQPendingPath.h"
#include "platform/files/VQSaveStop.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using vq::VQPendingPath;

// A folder a few levels deep, as a package's work folder is.
void makeTree(const fs::path& root, int files) {
  fs::create_directories(root / "ppt" / "slides" / "_rels");
  fs::create_directories(root / "ppt" / "media");
  for (int i = 1; i <= files; ++i) {
    std::ofstream(root / "ppt" / "slides" / ("slide" + std::to_string(i) + ".xml")) << "<p:sld/>";
    std::ofstream(root / "ppt" / "slides" / "_rels" / ("slide" + std::to_string(i) + ".xml.rels")) << "<r/>";
  }
}

TEST(VQPendingPath, RemoveTreeTakesFilesAndFoldersWhole) {
  vqtest::ScratchDir dir;
  makeTree(dir / "work", 50);
  std::ofstream(dir / "file") << "x";
  fs::create_symlink(dir / "file", dir / "work" / "link");
  EXPECT_TRUE(VQPendingPath::removeTree((dir / "work").c_str()));
  EXPECT_TRUE(VQPendingPath::removeTree((dir / "file").c_str()));
  EXPECT_TRUE(VQPendingPath::removeTree((dir / "missing").c_str()));
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// An abandonment removes every path held but an output being put in place,
// and says whether the process may end now; what was let go stays.
TEST(VQPendingPath, AbandonRemovesWhatIsHeldButAnOutputBeingPutInPlace) {
  vqtest::ScratchDir dir;
  makeTree(dir / "Temp-work", 20);
  std::ofstream(dir / "partial.tmp") << "half an archive";
  std::ofstream(dir / "committing.tmp") << "a whole archive";
  std::ofstream(dir / "released.tmp") << "kept by its owner";
  VQPendingPath work((dir / "Temp-work").string(), VQPendingPath::Kind::Work);
  VQPendingPath partial((dir / "partial.tmp").string(), VQPendingPath::Kind::Output);
  VQPendingPath committing((dir / "committing.tmp").string(), VQPendingPath::Kind::Output);
  VQPendingPath released((dir / "released.tmp").string(), VQPendingPath::Kind::Work);
  ASSERT_TRUE(work.isHeld() && partial.isHeld() && committing.isHeld() && released.isHeld());
  released.release();
  ASSERT_TRUE(committing.beginCommit());

  EXPECT_FALSE(VQPendingPath::abandonAll()) << "an output is being put in place";
  EXPECT_FALSE(fs::exists(dir / "Temp-work"));
  EXPECT_FALSE(fs::exists(dir / "partial.tmp"));
  EXPECT_TRUE(fs::exists(dir / "committing.tmp"));
  EXPECT_TRUE(fs::exists(dir / "released.tmp"));
  // An output abandoned before its commit may not be put in place.
  EXPECT_FALSE(partial.beginCommit());

  committing.release();
  EXPECT_TRUE(VQPendingPath::abandonAll());
  EXPECT_TRUE(fs::exists(dir / "committing.tmp"));
}

// A removal ends before it returns, whatever its budget: a conversion that
// succeeded or failed leaves no work and no process behind it. Only one
// whose thread is bound to a stop that has come keeps to the budget; what
// it outlasts goes on in a process of its own, the caller not waiting for
// it, and the folder is gone all the same. A small folder is removed at
// once, whatever the budget.
TEST(VQPendingPath, OnlyAStoppedRemovalLeavesItsRestToAProcess) {
  vqtest::ScratchDir dir;
  // Large enough that a process left to remove them would not be done
  // when the call returns.
  for (const char* name : {"unbound", "running"}) makeTree(dir / name, 2000);
  makeTree(dir / "stopped", 200);
  makeTree(dir / "small", 20);
  vq::VQRemoveTree((dir / "unbound").string(), std::chrono::milliseconds(0));
  EXPECT_FALSE(fs::exists(dir / "unbound"));
  std::atomic<bool> stop{false};
  {
    const vq::VQSaveStop saving(stop);
    vq::VQRemoveTree((dir / "running").string(), std::chrono::milliseconds(0));
    EXPECT_FALSE(fs::exists(dir / "running"));
    stop = true;
    vq::VQRemoveTree((dir / "small").string(), std::chrono::milliseconds(0));
    EXPECT_FALSE(fs::exists(dir / "small"));
    vq::VQRemoveTree((dir / "stopped").string(), std::chrono::milliseconds(0));
  }
  const auto deadline = std::chrono::steady_clock::now() + vqtest::kHangLimit;
  while (fs::exists(dir / "stopped") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(fs::exists(dir / "stopped"));
}

}  // namespace
