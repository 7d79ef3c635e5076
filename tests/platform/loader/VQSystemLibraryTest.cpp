#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/loader/VQSystemLibrary.h"

// A function of a library the program carries itself.
int vqLinkedTwice(int n) { return 2 * n; }

namespace {

#define VQ_TEST_C_FUNCTIONS(F) F(atoi) F(labs)
VQ_SYSTEM_LIBRARY(CLibrary, cLibrary, "libc.so.6", VQ_TEST_C_FUNCTIONS)
// No such library is installed: only the program has it.
#define VQ_TEST_LINKED_FUNCTIONS(F) F(vqLinkedTwice)
VQ_SYSTEM_LIBRARY(LinkedLibrary, linkedLibrary, "libvq-linked.so.1", VQ_TEST_LINKED_FUNCTIONS)

// What is missing is named, so that a page that needed it fails with a reason.
std::string failureOf(void (*load)()) {
  try {
    load();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(SystemLibrary, FunctionsAreReachedAndWhatIsMissingIsNamed) {
  EXPECT_EQ(cLibrary().labs(-7), 7);
  EXPECT_EQ(cLibrary().atoi("42"), 42);
  EXPECT_EQ(&cLibrary(), &cLibrary());
  EXPECT_NE(failureOf([] { vq::OpenSystemLibrary("libvq-no-such-library.so.9"); }).find("libvq-no-such-library.so.9"),
            std::string::npos);
  EXPECT_NE(failureOf([] {
              vq::SystemLibraryFunction(vq::OpenSystemLibrary("libc.so.6"), "libc.so.6", "vq_none");
            }).find("vq_none"),
            std::string::npos);
}

// A library the program carries is not opened: its table is filled from the
// program, and a function it lacks is named as one of an opened library is.
TEST(SystemLibrary, ALinkedLibraryIsReachedInTheProgram) {
  vq::LinkSystemLibrary("libvq-linked.so.1", [](const char* name) -> void* {
    return std::string(name) == "vqLinkedTwice" ? reinterpret_cast<void*>(&vqLinkedTwice) : nullptr;
  });
  EXPECT_EQ(linkedLibrary().vqLinkedTwice(21), 42);
  EXPECT_NE(failureOf([] {
              vq::SystemLibraryFunction(vq::OpenSystemLibrary("libvq-linked.so.1"), "libvq-linked.so.1", "vq_none");
            }).find("vq_none"),
            std::string::npos);
  // Other libraries are still opened.
  EXPECT_EQ(cLibrary().labs(-3), 3);
}

}  // namespace
