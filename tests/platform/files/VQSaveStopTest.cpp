// How the writing of an output hears a conversion's stop.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/files/VQSaveStop.h"

namespace {

using vq::VQSaveStop;

TEST(VQSaveStop, HeardOnTheBoundThreadOnlyOnceStopped) {
  EXPECT_FALSE(VQSaveStop::requested()) << "no conversion bound";
  std::atomic<bool> stop{false};
  {
    VQSaveStop scope(stop);
    EXPECT_FALSE(VQSaveStop::requested());
    EXPECT_FALSE(scope.gaveWay());
    stop = true;
    // Another thread saves nothing of this conversion.
    bool elsewhere = true;
    std::thread([&] { elsewhere = VQSaveStop::requested(); }).join();
    EXPECT_FALSE(elsewhere);
    {
      // A save within a save: the inner binding is heard while it lasts.
      std::atomic<bool> inner{false};
      VQSaveStop nested(inner);
      EXPECT_FALSE(VQSaveStop::requested());
      EXPECT_NO_THROW(VQSaveStop::throwIfRequested());
    }
    EXPECT_FALSE(scope.gaveWay()) << "not asked since the stop";
    EXPECT_THROW(VQSaveStop::throwIfRequested(), vq::VQSaveStopped);
    EXPECT_TRUE(scope.gaveWay());
  }
  EXPECT_FALSE(VQSaveStop::requested());
}

}  // namespace
