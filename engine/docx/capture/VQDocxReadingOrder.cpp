#include "docx/capture/VQDocxReadingOrder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "common/VQBidi.h"
#include "docx/capture/VQDocxRunTab.h"
#include "docx/capture/VQDocxRunText.h"
#include "platform/text/Utf8.h"

namespace vq {
namespace {

// What a run that shows no text stands for among the words: a tab parts
// them, a picture stands between them as an object.
constexpr std::string_view kTabPiece = "\t";
constexpr std::string_view kObjectPiece = "\xEF\xBF\xBC";  // U+FFFC

std::vector<std::string_view> piecesOf(const VQDocxParagraph::RunGroup& group) {
  std::vector<std::string_view> pieces;
  pieces.reserve(group.size());
  for (const auto& run : group) {
    if (const auto* text = RunOfClass<VQDocxRunText>(run.get())) pieces.push_back(text->runText());
    else if (RunOfClass<VQDocxRunTab>(run.get())) pieces.push_back(kTabPiece);
    else pieces.push_back(kObjectPiece);
  }
  return pieces;
}

bool holdsRightToLeft(const VQDocxParagraph::RunGroup& group) {
  return std::any_of(group.begin(), group.end(), [](const auto& run) {
    const auto* text = RunOfClass<VQDocxRunText>(run.get());
    return text && bidi::HasRightToLeft(text->runText());
  });
}

// Whether the paragraph is of figures and signs alone that stand on rows
// read right to left (amounts in the cells of a right-to-left table): it
// reads so too, its minus sign first.
bool readsWithRightToLeftRows(const std::vector<VQDocxParagraph::RunGroup>& groups) {
  bool any = false;
  for (const auto& group : groups)
    for (const auto& run : group)
      if (const auto* text = RunOfClass<VQDocxRunText>(run.get()); text && !text->runText().empty()) {
        if (!text->readsWithRightToLeftRow) return false;
        any = true;
      }
  return any;
}

// The direction a line reads in. A line whose parts tabs set a column
// apart (an item and its amount) reads as a row of a table: from the right
// only where its right-most part holds right-to-left text, so that a Hebrew
// item left of its amount comes before it, as the page shows it.
bidi::Direction directionOf(const std::vector<std::string_view>& pieces) {
  const auto tab = std::find(pieces.rbegin(), pieces.rend(), kTabPiece);
  if (tab == pieces.rend()) return bidi::LineDirection(pieces);
  const size_t rightMostFrom = static_cast<size_t>(pieces.rend() - tab);
  return bidi::PartsReadRightToLeft(pieces, rightMostFrom) ? bidi::Direction::RightToLeft
                                                           : bidi::Direction::LeftToRight;
}

// A word processor orders the text after a tab by the letters before it,
// across the tab: an amount after a Hebrew item takes the item's direction,
// and its digit groups, a blank apart, swap places. A left-to-right mark
// (no width, no glyph) after the tab starts the text there afresh, in the
// line's direction, as the page sets it at its stop.
std::shared_ptr<VQDocxRunText> leftToRightMark(const VQDocxRunText& after) {
  auto mark = after.clone();
  mark->setRunText("\u200E");
  mark->textWidth = 0;
  mark->outsideSpacing = 0;
  mark->mutableRProperty().rtl = 0;
  return mark;
}

// A copy of a run with no text, which keeps whether the run's text starts
// or ends with a blank.
std::shared_ptr<VQDocxRunText> withoutText(const VQDocxRunText& run) {
  auto copy = run.clone();
  copy->setRunText({});
  copy->isSpaceFirst = run.isSpaceFirst;
  copy->isSpaceLast = run.isSpaceLast;
  return copy;
}

}  // namespace

bool VQDocxPutGroupsInReadingOrder(std::vector<VQDocxParagraph::RunGroup>& groups) {
  const bool letterless = std::none_of(groups.begin(), groups.end(), holdsRightToLeft);
  if (letterless && !readsWithRightToLeftRows(groups)) return false;
  // The paragraph's direction is the one its lines lean to together (its
  // first line's where they lean neither way, or where it is the only one):
  // a line of a Hebrew paragraph may hold more Latin words than Hebrew
  // ones. A row whose parts tabs set apart leans as its parts read.
  long leaning = 0;
  std::optional<bidi::Direction> first;
  for (const auto& group : groups) {
    const std::vector<std::string_view> pieces = piecesOf(group);
    const bidi::Direction d = directionOf(pieces);
    if (!first) first = d;
    const long own = bidi::Leaning(pieces);
    if (std::find(pieces.begin(), pieces.end(), kTabPiece) == pieces.end()) leaning += own;
    else leaning += (d == bidi::Direction::RightToLeft ? 1 : -1) * std::max(1L, std::labs(own));
  }
  const bidi::Direction base = letterless                           ? bidi::Direction::RightToLeft
                               : groups.size() == 1 || leaning == 0 ? *first
                               : leaning > 0                        ? bidi::Direction::RightToLeft
                                                                    : bidi::Direction::LeftToRight;

  for (auto& group : groups) {
    const std::vector<std::string_view> pieces = piecesOf(group);
    const std::vector<bidi::Segment> segments = bidi::ReadingOrder(pieces, base);
    if (segments.empty()) continue;
    VQDocxParagraph::RunGroup read;
    read.reserve(segments.size() + 1);
    // A run is cut into as many stretches as its text changes direction,
    // at every character at worst: each stretch is cut from a copy of the
    // run without its text, made and counted once.
    std::vector<std::shared_ptr<VQDocxRunText>> emptied(group.size());
    std::vector<size_t> characters(group.size());
    bool afterTab = false;
    for (const bidi::Segment& s : segments) {
      const auto& run = group[s.piece];
      const auto* text = RunOfClass<VQDocxRunText>(run.get());
      if (!text) {
        read.push_back(run);
        afterTab = RunOfClass<VQDocxRunTab>(run.get()) != nullptr;
        continue;
      }
      if (afterTab && base == bidi::Direction::LeftToRight) read.push_back(leftToRightMark(*text));
      afterTab = false;
      if (!emptied[s.piece]) {
        emptied[s.piece] = withoutText(*text);
        characters[s.piece] = text::utf8CharacterCount(text->runText());
      }
      auto part = emptied[s.piece]->clone();
      // The spacing that keeps the line's width goes with the characters.
      const size_t all = characters[s.piece];
      const size_t mine = text::utf8CharacterCount(s.text);
      if (all > 0 && mine < all) part->outsideSpacing = text->outsideSpacing * static_cast<double>(mine) / all;
      part->setRunText(s.text);
      part->mutableRProperty().rtl = s.rightToLeft ? 1 : 0;
      read.push_back(std::move(part));
    }
    group = std::move(read);
  }
  return base == bidi::Direction::RightToLeft;
}

}  // namespace vq
