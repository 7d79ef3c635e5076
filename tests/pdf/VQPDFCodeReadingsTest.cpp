#include "pdf/VQPDFCodeReadings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ParserRecorder.h"

namespace {

// A font whose storage goes with it, apart from its count of owners: the
// next font made may well stand where it stood.
std::shared_ptr<vqtest::FakeFont> NewFont() { return std::shared_ptr<vqtest::FakeFont>(new vqtest::FakeFont(true)); }

}  // namespace

// A font's readings are its own: found again while it lives, and never
// lent to a font made after it went, wherever that one is made.
TEST(VQPDFCodeReadings, BelongToTheirFontWhileItLives) {
  vq::VQPDFCodeReadings readings;
  auto first = NewFont();
  auto other = NewFont();
  readings.of(first)->codes['A'] = vq::VQPDFCodeReading{.text = "A"};
  EXPECT_FALSE(readings.of(other)->codes['A']);
  ASSERT_TRUE(readings.of(first)->codes['A']);
  EXPECT_EQ(readings.of(first)->codes['A']->text, "A");

  first.reset();
  // Fonts made now may take the place of the one that went.
  std::vector<std::shared_ptr<vqtest::FakeFont>> later;
  later.reserve(4);
  for (int k = 0; k < 4; ++k) {
    later.push_back(NewFont());
    EXPECT_FALSE(readings.of(later.back())->codes['A']);
  }
  // Readings given out stay whole after their font went.
  auto kept = readings.of(other);
  kept->codes['B'] = vq::VQPDFCodeReading{.text = "B"};
  other.reset();
  ASSERT_TRUE(kept->codes['B']);
  EXPECT_EQ(kept->codes['B']->text, "B");
}

// A two-byte font's codes are kept as first read, up to a bound: past it a
// code is read anew by its caller, and those kept stay as they were.
TEST(VQPDFCodeReadings, TwoByteCodesKeptUpToABound) {
  vq::VQPDFCodeReadings readings;
  auto font = NewFont();
  const auto kept = readings.of(font);
  constexpr size_t kMost = vq::VQPDFCodeReadings::Font::kMostTwoByteCodes;
  size_t reads = 0;
  const auto read = [&] { return vq::VQPDFCodeReading{.text = std::to_string(++reads)}; };
  for (size_t code = 0; code < kMost; ++code) ASSERT_TRUE(kept->twoByteCode(static_cast<uint16_t>(code), read));
  EXPECT_EQ(kept->twoByteCode(0, read)->text, "1");
  EXPECT_FALSE(kept->twoByteCode(static_cast<uint16_t>(kMost), read));
  EXPECT_EQ(reads, kMost);
  EXPECT_EQ(kept->twoByteCodes.size(), kMost);
}
