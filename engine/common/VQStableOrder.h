#pragma once
// Stable ordering of a list by a numeric key, fast on the lists a page's
// layout sorts: the order is exactly that of repeatedly taking the first
// least element (equal keys keep the order they come in), found on the keys
// alone, each worked out once.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace vq {

// Stable sorts give the same order as repeatedly taking the first minimum.
// Each key is worked out once (a part's top walks its runs) and each element
// moves once, into its place: the order is found on the keys. Keys already
// in order (a line's runs mostly are, in x) are left as they stand; a key
// that is not a number never counts as in order, so such a list is sorted
// as before.
template <class K>
bool inOrder(const std::vector<std::pair<K, size_t>>& keyed) {
  for (size_t i = 1; i < keyed.size(); ++i)
    if (!(keyed[i - 1].first <= keyed[i].first)) return false;
  return true;
}
// Puts `v` in order of `key` by insertion, which moves an element only past
// greater keys: equal keys keep the order they come in. Gives up after
// `budget` moves, equal keys still in that order; false then.
template <class T, class Key>
bool insertInOrder(std::vector<T>& v, Key key, size_t budget = std::numeric_limits<size_t>::max()) {
  for (size_t i = 1; i < v.size(); ++i) {
    if (!(key(v[i]) < key(v[i - 1]))) continue;
    T moving = std::move(v[i]);
    const auto k = key(moving);
    size_t j = i;
    for (; j > 0 && k < key(v[j - 1]); --j) {
      if (budget == 0) {
        v[j] = std::move(moving);
        return false;
      }
      --budget;
      v[j] = std::move(v[j - 1]);
    }
    v[j] = std::move(moving);
  }
  return true;
}
// A number's bits as an unsigned integer that orders as the number does
// under `<`: a negative zero is zero, which `<` does not tell apart.
inline uint64_t orderedBits(double v) {
  if (v == 0) v = 0;
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}
// A page's runs share few keys: the glyphs of a line in one face share
// their top, bottom and baseline. Where the distinct keys are at most an
// eighth of the pairs, these alone are sorted, and each pair is put after
// the pairs before it of its key, which keeps equal keys in the order they
// come. Keys are told apart by their ordered bits, so that a negative zero
// is zero, as `<` has it. False, with `keyed` as it was, for more keys.
template <class K>
bool sortByDistinctKeys(std::vector<std::pair<K, size_t>>& keyed) {
  const size_t n = keyed.size();
  const size_t mostKeys = n / 8;
  size_t slots = 16;
  while (slots < 2 * mostKeys) slots *= 2;
  constexpr uint32_t kEmpty = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> slotKey(slots, kEmpty);  // index into `keys`
  std::vector<uint64_t> keys;
  std::vector<uint32_t> counts;
  std::vector<uint32_t> keyOf(n);
  keys.reserve(mostKeys);
  counts.reserve(mostKeys);
  for (size_t i = 0; i < n; ++i) {
    const uint64_t bits = orderedBits(static_cast<double>(keyed[i].first));
    size_t at = static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 32) & (slots - 1);
    while (slotKey[at] != kEmpty && keys[slotKey[at]] != bits) at = (at + 1) & (slots - 1);
    if (slotKey[at] == kEmpty) {
      if (keys.size() == mostKeys) return false;
      slotKey[at] = static_cast<uint32_t>(keys.size());
      keys.push_back(bits);
      counts.push_back(0);
    }
    keyOf[i] = slotKey[at];
    ++counts[slotKey[at]];
  }
  std::vector<uint32_t> byKey(keys.size());
  for (uint32_t k = 0; k < byKey.size(); ++k) byKey[k] = k;
  std::sort(byKey.begin(), byKey.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
  // Where each key's pairs start.
  uint32_t start = 0;
  for (const uint32_t k : byKey) {
    const uint32_t c = counts[k];
    counts[k] = start;
    start += c;
  }
  std::vector<std::pair<K, size_t>> sorted(n);
  for (size_t i = 0; i < n; ++i) sorted[counts[keyOf[i]]++] = keyed[i];
  keyed = std::move(sorted);
  return true;
}

template <class K>
void sortKeepingOrder(std::vector<std::pair<K, size_t>>& keyed);

// A page's runs come in stretches of one key (the glyphs of a line in one
// face share their top, bottom and baseline). Where the stretches are at
// most an eighth of the pairs, the stretches alone are put in order, each
// by its key and equal keys by where they stand, and each stretch keeps its
// pairs in the order they come: equal keys keep that order. False, `keyed`
// as it was, for more stretches.
template <class K>
bool sortByStretchesOfOneKey(std::vector<std::pair<K, size_t>>& keyed) {
  const size_t n = keyed.size();
  const size_t most = n / 8;
  std::vector<std::pair<K, size_t>> stretches;  // (key, its stretch's number)
  std::vector<size_t> starts;
  stretches.reserve(most);
  starts.reserve(most + 1);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && keyed[i].first == keyed[i - 1].first) continue;
    if (stretches.size() == most) return false;
    stretches.emplace_back(keyed[i].first, stretches.size());
    starts.push_back(i);
  }
  starts.push_back(n);
  sortKeepingOrder(stretches);
  std::vector<std::pair<K, size_t>> sorted;
  sorted.reserve(n);
  for (const auto& stretch : stretches)
    sorted.insert(sorted.end(), keyed.begin() + static_cast<std::ptrdiff_t>(starts[stretch.second]),
                  keyed.begin() + static_cast<std::ptrdiff_t>(starts[stretch.second + 1]));
  keyed = std::move(sorted);
  return true;
}

// Sorts (key, place) pairs, which come in place order, by key, keys that
// are all numbers, equal keys kept in place order. Short lists go through
// a comparison sort; a page's few thousand runs are put in order by
// insertion where they stand nearly in order, and otherwise go through a
// radix sort, a byte at a time from the lowest, of the keys' upper 32 bits
// (their sign, exponent and first 20 bits of fraction): each pass keeps
// the order of equal bytes, so the passes together keep the order of equal
// upper halves, and a byte that all keys share (the exponent's, mostly)
// costs no pass. Keys that only their lower bits tell apart, less than a
// millionth apart, are then put in order by insertion, which moves an
// element only past greater keys. A comparison sort of a page's runs was a
// tenth of its layout.
template <class K>
void sortKeepingOrder(std::vector<std::pair<K, size_t>>& keyed) {
  const size_t n = keyed.size();
  constexpr size_t kLeastForRadix = 128;
  if (n < kLeastForRadix || n > std::numeric_limits<uint32_t>::max()) {
    // Places are unique: ordered by key, then place, the order is the
    // stable one, and the sort needs no buffer to merge through.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
    });
    return;
  }
  // A page's runs often stand nearly in order (bottoms down the page in top
  // order, or the runs of a page of one column): insertion puts those in
  // order in a few moves. Past a budget of moves it gives up, having moved
  // each element only past greater keys, so equal keys still stand in the
  // order they came in, which is all the radix sort needs.
  if (sortByStretchesOfOneKey(keyed)) return;
  const auto first = [](const std::pair<K, size_t>& p) { return p.first; };
  if (insertInOrder(keyed, first, 2 * n)) return;
  if (sortByDistinctKeys(keyed)) return;
  struct Coded {
    uint32_t upper;  // the upper half of the key's ordered bits
    uint32_t at;     // where the pair stands in `keyed`
  };
  std::vector<Coded> from(n), to(n);
  uint32_t counts[4][256] = {};
  for (size_t i = 0; i < n; ++i) {
    const auto upper = static_cast<uint32_t>(orderedBits(static_cast<double>(keyed[i].first)) >> 32);
    from[i] = {upper, static_cast<uint32_t>(i)};
    ++counts[0][upper & 0xFF];
    ++counts[1][(upper >> 8) & 0xFF];
    ++counts[2][(upper >> 16) & 0xFF];
    ++counts[3][upper >> 24];
  }
  // Each pass's shift is a constant of its own.
  const auto pass = [&]<int digit>(std::integral_constant<int, digit>) {
    uint32_t* count = counts[digit];
    if (std::any_of(count, count + 256, [n](uint32_t c) { return c == n; })) return;
    uint32_t start = 0;
    for (int b = 0; b < 256; ++b) {
      const uint32_t c = count[b];
      count[b] = start;
      start += c;
    }
    for (const Coded& c : from) to[count[(c.upper >> (8 * digit)) & 0xFF]++] = c;
    from.swap(to);
  };
  pass(std::integral_constant<int, 0>());
  pass(std::integral_constant<int, 1>());
  pass(std::integral_constant<int, 2>());
  pass(std::integral_constant<int, 3>());
  std::vector<std::pair<K, size_t>> sorted;
  sorted.reserve(n);
  for (const Coded& c : from) sorted.push_back(keyed[c.at]);
  insertInOrder(sorted, first);
  keyed = std::move(sorted);
}
// The order, or empty when the elements stand in order already.
template <class T, class Key>
std::vector<size_t> stableOrderBy(const std::vector<T>& v, Key key) {
  using K = decltype(key(v.front()));
  std::vector<std::pair<K, size_t>> keyed;
  keyed.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) keyed.emplace_back(key(v[i]), i);
  std::vector<size_t> order;
  if (inOrder(keyed)) return order;
  // The pairs come in place order, so keeping equal keys in the order they
  // come gives the stable order. A key that is not a number is not ordered
  // by `<`: such a list keeps the stable sort on the key alone.
  if (std::none_of(keyed.begin(), keyed.end(), [](const auto& k) { return std::isnan(k.first); }))
    sortKeepingOrder(keyed);
  else std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  order.reserve(v.size());
  for (const auto& entry : keyed) order.push_back(entry.second);
  return order;
}
// The order in full, the identity where the elements stand in order.
template <class T, class Key>
std::vector<size_t> fullOrderBy(const std::vector<T>& v, Key key) {
  std::vector<size_t> order = stableOrderBy(v, key);
  if (order.empty()) {
    order.resize(v.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  }
  return order;
}
template <class T, class Key>
void stableSortBy(std::vector<T>& v, Key key) {
  if (v.size() < 2) return;
  // Most lists sorted here are short (a column's lines, a line's parts) and
  // stand in order already, or nearly: those are checked, or put in order
  // by insertion, where they stand, which moves an element only past
  // greater keys.
  constexpr size_t kMostForInsertion = 16;
  bool ordered = true, numbers = true;
  auto before = key(v.front());
  numbers = !std::isnan(before);
  for (size_t i = 1; i < v.size(); ++i) {
    const auto k = key(v[i]);
    numbers = numbers && !std::isnan(k);
    ordered = ordered && before <= k;
    before = k;
  }
  if (ordered) return;
  if (numbers && v.size() <= kMostForInsertion) {
    insertInOrder(v, key);
    return;
  }
  const std::vector<size_t> order = stableOrderBy(v, key);
  if (order.empty()) return;
  std::vector<T> sorted;
  sorted.reserve(v.size());
  for (size_t i : order) sorted.push_back(std::move(v[i]));
  v = std::move(sorted);
}

}  // namespace vq
