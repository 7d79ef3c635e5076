// The stable ordering must give exactly the order of a stable sort on every
// path it takes: short lists, lists nearly in order, lists in stretches of
// one key, lists of few distinct keys, and the radix sort of many keys, with ties, negative zeros and keys
// that differ only in their lowest bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "common/VQStableOrder.h"

namespace {

struct Item {
  double key;
  size_t id;
};

std::vector<size_t> Expected(std::vector<Item> items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.key < b.key; });
  std::vector<size_t> ids;
  for (const auto& i : items) ids.push_back(i.id);
  return ids;
}

std::vector<size_t> Got(std::vector<Item> items) {
  vq::stableSortBy(items, [](const Item& i) { return i.key; });
  std::vector<size_t> ids;
  for (const auto& i : items) ids.push_back(i.id);
  return ids;
}

TEST(StableOrder, MatchesAStableSortOnEveryPath) {
  std::mt19937 random(7);
  struct Case {
    const char* name;
    size_t size;
    std::function<double(size_t)> key;
  };
  std::uniform_real_distribution<double> any(-500, 500);
  std::uniform_int_distribution<int> few(0, 9);
  const std::vector<Case> cases = {
      {"short, ties", 12, [&](size_t) { return static_cast<double>(few(random)); }},
      {"many, distinct", 3000, [&](size_t) { return any(random); }},
      {"many, few keys", 3000, [&](size_t) { return static_cast<double>(few(random)) * 12.5; }},
      {"many, nearly in order", 3000, [&](size_t i) { return static_cast<double>(i) + (i % 50 == 0 ? -30.0 : 0.0); }},
      {"many, lowest bits apart", 1000,
       [&](size_t i) { return std::nextafter(100.0, 200.0 + static_cast<double>(i % 7)) + (i % 3 ? 0 : 1e-12); }},
      {"many, signed zeros", 600, [&](size_t i) { return i % 2 ? -0.0 : (i % 3 ? 0.0 : any(random)); }},
      // A page's runs: stretches of one key (a line's top), two columns
      // whose lines share their tops, and stretches of zeros of either sign.
      {"many, stretches of one key", 3000,
       [&](size_t i) { return static_cast<double>((i / 20) % 75) * 12.0 + (i % 400 == 7 ? 0.5 : 0.0); }},
      {"many, stretches of signed zeros", 2000,
       [&](size_t i) { return (i / 16) % 3 == 0 ? (i % 2 ? -0.0 : 0.0) : static_cast<double>(40 - (i / 16) % 40); }},
  };
  for (const auto& c : cases) {
    std::vector<Item> items;
    for (size_t i = 0; i < c.size; ++i) items.push_back({c.key(i), i});
    EXPECT_EQ(Got(items), Expected(items)) << c.name;
    // Reversed, so that the lists nearly in order become lists far from it.
    std::reverse(items.begin(), items.end());
    EXPECT_EQ(Got(items), Expected(items)) << c.name << ", reversed";
  }
}

TEST(StableOrder, OrderIsEmptyForAListInOrderAndFullOtherwise) {
  const std::vector<double> inOrder = {1, 1, 2, 3}, outOfOrder = {3, 1, 2, 1};
  const auto key = [](double v) { return v; };
  EXPECT_TRUE(vq::stableOrderBy(inOrder, key).empty());
  EXPECT_EQ(vq::fullOrderBy(inOrder, key), (std::vector<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(vq::fullOrderBy(outOfOrder, key), (std::vector<size_t>{1, 3, 2, 0}));
}

}  // namespace
