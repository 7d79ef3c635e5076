/*
 * Turns source documents and converted files into lists of normalised words and compares them.
 * NormalisedWords and IdeographWords make the word lists, and SourceWalker reads an ODF flat XML
 * or HTML source (WalkedPlainText a .txt one) into column streams and into paragraphs that carry
 * their table row. CompareWords and CompareShapeWords first weigh per-word counts in
 * CompareCounts, then find out-of-order words with KeptInCommonSubsequence. The `explained` map
 * carries missing or doubled words from the counting step into the order step, so that those words
 * are not also reported as out of order. CompareParagraphs matches output paragraphs to source
 * ones through the same subsequence, and ExpectWordsInEveryFormat converts to each format, checks
 * it and prints one row of results.
 */
#include "WordCheck.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <string_view>

#include "Producers.h"
#include "support/OutputText.h"
#include "support/TestSupport.h"

namespace rtest {

namespace {

std::string Utf8(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Han, Hiragana or Katakana by the script property only; Hangul is not among them, so Korean words
// stay whole.
bool Ideographic(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(c, &status);
  return script == USCRIPT_HAN || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA;
}

bool IsPunctuation(UChar32 c) { return (U_GET_GC_MASK(c) & U_GC_P_MASK) != 0; }

std::string NormaliseToken(const std::string& token) {
  // An optional opening parenthesis, then one to three digits, one letter or up to seven
  // Roman-numeral letters, then "." or ")": "(3)", "a)" and "iv." all match.
  static const std::regex listLabel(R"(^\(?([0-9]{1,3}|[A-Za-z]|[ivxlcdmIVXLCDM]{1,7})[.)]$)");
  // Digits with optional sign and thousands commas and a fractional part, as in "-1,018.20".
  static const std::regex decimal(R"(^[-+]?[0-9][0-9,]*\.[0-9]+$)");
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(token);
  bool onlyMarks = true;
  // Punctuation, symbol and private-use characters all count as marks; an empty token stays
  // onlyMarks and comes back empty, so callers drop it.
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
    onlyMarks &= (U_GET_GC_MASK(u.char32At(i)) & (U_GC_P_MASK | U_GC_S_MASK | U_GC_CO_MASK)) != 0;
  if (onlyMarks || std::regex_match(token, listLabel)) return "";
  // Only punctuation (category P) is trimmed from the ends, by whole code points; a symbol such as
  // a currency sign stays on the word.
  int32_t begin = 0, end = u.length();
  while (begin < end && IsPunctuation(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
  while (end > begin && IsPunctuation(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  std::string word = Utf8(u.tempSubStringBetween(begin, end));
  // "18.20" keeps up to its last non-zero digit, giving "18.2"; "100.0" is cut after its dot,
  // giving "100.", and the dot is then dropped, giving "100". The dot stops the trim before the
  // integer's own zeros.
  if (std::regex_match(word, decimal)) {
    word.erase(word.find_last_not_of('0') + 1);
    if (word.back() == '.') word.pop_back();
  }
  return word;
}

// The letters and digits of a word, for telling a glued word by its parts.
std::string Letters(const std::string& word) {
  // "sketches.Below" gives "sketchesBelow", which CompareCounts looks up among joined neighbours.
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(word);
  icu::UnicodeString out;
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1))
    if (u_isalnum(u.char32At(i))) out.append(u.char32At(i));
  return Utf8(out);
}

// Which words of `a` a longest common subsequence of `a` and `b` keeps.
std::vector<bool> KeptInCommonSubsequence(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = a.size(), m = b.size();
  // length[i][j] is the longest common subsequence of a[i..] and b[j..], filled from the ends
  // backwards; the table takes (n+1)*(m+1) counters.
  std::vector<std::vector<uint32_t>> length(n + 1, std::vector<uint32_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      length[i][j] = a[i] == b[j] ? length[i + 1][j + 1] + 1 : std::max(length[i + 1][j], length[i][j + 1]);
  std::vector<bool> kept(n, false);
  // Walks forward, keeping a match only where it adds to the subsequence's length, and otherwise
  // skips on the side that keeps the longer rest, `a` on a tie. For a = {x, y} and b = {y, x}: at
  // (0,0) the two skips tie at 1, so x is skipped; y then matches, giving kept = {false, true}.
  for (size_t i = 0, j = 0; i < n && j < m;) {
    if (a[i] == b[j] && length[i][j] == length[i + 1][j + 1] + 1) {
      kept[i++] = true;
      ++j;
    } else if (length[i + 1][j] >= length[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return kept;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// ---- source documents ----

struct SourceWalker {
  // Starts with one empty stream so that text before any NewColumn mark has somewhere to go; the
  // same holds for the first paragraph and its row.
  std::vector<std::string> streams{std::string()};
  // The text of each element that bounds words, the text around a nested
  // one (a list item's paragraph, a frame's) in pieces of its own.
  std::vector<std::string> paragraphs{std::string()};
  // The table row each paragraph stands in, 0 for none.
  std::vector<size_t> rows{0};
  // rowCount numbers every table row in document order from 1, across all tables; row is the one
  // being walked, 0 outside tables.
  size_t rowCount = 0, row = 0;

  // Keeps paragraphs and rows the same length, each new paragraph tagged with the current row.
  void startParagraph() {
    paragraphs.emplace_back();
    rows.push_back(row);
  }

  // The ODF style name or the HTML class marks a column start.
  static bool StartsColumn(const pugi::xml_node& node) {
    return std::string_view(node.attribute("text:style-name").value()) == "NewColumn" ||
           std::string_view(node.attribute("class").value()) == "NewColumn";
  }

  // Text goes both to the current stream and to the current paragraph; an element's children are
  // walked before its siblings, so both keep document order.
  void walk(const pugi::xml_node& node) {
    for (const auto& child : node.children()) {
      if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
        streams.back() += child.value();
        paragraphs.back() += child.value();
        continue;
      }
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = child.name();
      // These elements and everything under them add no words.
      if (name == "office:annotation" || name == "office:binary-data" || name == "svg:title" || name == "svg:desc" ||
          name == "style" || name == "script")
        continue;
      // The new stream opens before the element's own text, so the marked paragraph leads the new
      // column.
      if (StartsColumn(child)) streams.emplace_back();
      if (name == "text:s") {
        // text:c gives the count of spaces; a missing or zero count still writes one. The
        // paragraph needs only one space to part its words.
        streams.back() += std::string(std::max(1, child.attribute("text:c").as_int()), ' ');
        paragraphs.back() += ' ';
      } else if (name == "text:tab" || name == "text:line-break" || name == "br") {
        streams.back() += '\n';
        paragraphs.back() += ' ';
      } else {
        // Every element but a span of text bounds the words inside it.
        const bool inline_ = name == "text:span" || name == "text:a" || name == "span" || name == "em" ||
                             name == "strong" || name == "b" || name == "i" || name == "a";
        const bool tableRow = name == "table:table-row" || name == "tr";
        const size_t outerRow = row;
        // The row number holds for this subtree only and is restored afterwards, so a table nested
        // in a cell numbers its own rows and the outer row resumes.
        if (tableRow) row = ++rowCount;
        // Opening a paragraph both before and after a block element puts the text around a nested
        // block into separate paragraphs; the empty ones this leaves are dropped by
        // SourceParagraphs.
        if (!inline_) streams.back() += '\n', startParagraph();
        walk(child);
        row = outerRow;
        if (!inline_) streams.back() += '\n', startParagraph();
      }
    }
  }
};

}  // namespace

std::vector<std::string> NormalisedWords(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  const icu::UnicodeString normal = nfkc->normalize(icu::UnicodeString::fromUTF8(text), status);
  // A normaliser failure gives no words at all.
  if (U_FAILURE(status)) return {};
  icu::UnicodeString mapped;
  for (int32_t i = 0; i < normal.length(); i = normal.moveIndex32(i, 1)) {
    const UChar32 c = normal.char32At(i);
    // NFKC has already folded compatibility forms. Format characters are dropped; the first group
    // of cases becomes an apostrophe, the second a double quote and the third a hyphen-minus.
    if (u_charType(c) == U_FORMAT_CHAR) continue;
    switch (c) {
      case 0x2018:
      case 0x2019:
      case 0x201A:
      case 0x201B:
      case 0x2032:
      case 0x02BC:
        mapped.append(static_cast<UChar32>('\''));
        break;
      case 0x201C:
      case 0x201D:
      case 0x201E:
      case 0x2033:
        mapped.append(static_cast<UChar32>('"'));
        break;
      case 0x2010:
      case 0x2011:
        mapped.append(static_cast<UChar32>('-'));
        break;
      default:
        mapped.append(c);
    }
  }
  // A leader of dots (a table of contents' between a title and its page)
  // parts the words it stands between, as a tab would.
  static const std::regex leader(R"(\.{3,}|(\xE2\x80\xA6)+)");
  // The leader is replaced before splitting, so "Contents.....7" gives the words "Contents" and
  // "7".
  const std::string text_ = std::regex_replace(Utf8(mapped), leader, " ");
  std::vector<std::string> words;
  // Tokens that normalise to nothing (pure marks, list labels) are left out.
  for (const auto& token : vqtest::SplitWords(text_))
    if (std::string word = NormaliseToken(token); !word.empty()) words.push_back(std::move(word));
  return words;
}

// A word holding an ideograph is respaced with a space on either side of each ideograph and
// normalised again. Two Han characters followed by "abc" therefore give three words, and
// punctuation between ideographs becomes a token of its own and is dropped.
std::vector<std::string> IdeographWords(const std::string& text) {
  std::vector<std::string> words;
  for (const auto& word : NormalisedWords(text)) {
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(word);
    icu::UnicodeString spaced;
    bool ideographic = false;
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
      const UChar32 c = u.char32At(i);
      if (Ideographic(c)) spaced.append(' ').append(c).append(' '), ideographic = true;
      else spaced.append(c);
    }
    if (!ideographic) {
      words.push_back(word);
      continue;
    }
    for (auto& w : NormalisedWords(Utf8(spaced))) words.push_back(std::move(w));
  }
  return words;
}

// Each character is reported once, in order of first appearance; "U+%04X" needs at most eight
// characters, so the 16-byte buffer holds any code point.
std::vector<std::string> UnsearchableCharacters(const std::string& text) {
  std::vector<std::string> found;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
    const UChar32 c = u.char32At(i);
    if ((c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE) || (c >= 0x2E80 && c <= 0x2FDF) || c == 0xFFFD) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
      if (std::find(found.begin(), found.end(), name) == found.end()) found.push_back(name);
    }
  }
  return found;
}

namespace {

// Everything but the order: missing, doubled, glued and unexpected words.
// `explained` gets, per word, how many of its out-of-order places a missing
// word accounts for.
WordCheck CompareCounts(const std::vector<std::string>& all, const std::vector<std::string>& output,
                        std::map<std::string, long>& explained) {
  // Source "a b a" against output "a" gives a -1 and b -1; a positive count means extra copies in
  // the output.
  std::map<std::string, long> surplus;  // output count minus source count
  for (const auto& w : output) ++surplus[w];
  for (const auto& w : all) --surplus[w];

  WordCheck check;
  // Glued words: the letters of two to five neighbouring source words.
  std::set<std::string> neighbours;
  // From each source word, the letters of the next one to four words are appended in turn, so runs
  // of two to five words are recorded.
  for (size_t i = 0; i < all.size(); ++i) {
    std::string joined = Letters(all[i]);
    for (size_t k = i + 1; k < all.size() && k < i + 5; ++k) neighbours.insert(joined += Letters(all[k]));
  }
  // A word short by n is listed missing n times, taken at its first source places.
  for (const auto& w : all)
    if (surplus[w] < 0 && explained[w]++ < -surplus[w]) check.missing.push_back(w);
  for (const auto& [w, n] : surplus) {
    if (n <= 0) continue;
    // A surplus word found in the source is doubled. Otherwise it is glued when its letters equal
    // a run of neighbours: source "sketches. Below" and output "sketches.Below" give one glued
    // word, and "sketches" and "Below" as missing. Anything else is unexpected.
    const bool inSource = std::find(all.begin(), all.end(), w) != all.end();
    auto& list = inSource ? check.doubled : neighbours.count(Letters(w)) ? check.glued : check.unexpected;
    for (long k = 0; k < n; ++k) list.push_back(w);
  }
  return check;
}

// The words of `run` that no longest common subsequence with `reference`
// keeps, beyond those `explained` accounts for (which they use up).
void AddOutOfOrder(const std::vector<std::string>& run, const std::vector<std::string>& reference,
                   std::map<std::string, long>& explained, std::vector<std::string>& outOfOrder) {
  // Each word the subsequence drops first uses up one excuse from `explained` and is listed only
  // when none is left.
  const std::vector<bool> kept = KeptInCommonSubsequence(run, reference);
  for (size_t i = 0; i < run.size(); ++i) {
    if (kept[i]) continue;
    if (explained[run[i]] > 0) --explained[run[i]];
    else outOfOrder.push_back(run[i]);
  }
}

std::vector<std::string> Concatenated(const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> all;
  for (const auto& s : parts) all.insert(all.end(), s.begin(), s.end());
  return all;
}

}  // namespace

// Counting runs on the concatenated streams so that a word in two streams is weighed once.
WordCheck CompareWords(const std::vector<std::vector<std::string>>& streams, const std::vector<std::string>& output,
                       bool streamsMayInterleave) {
  const std::vector<std::string> all = Concatenated(streams);
  std::map<std::string, long> explained;
  // The same `explained` map is shared by every stream's order check.
  WordCheck check = CompareCounts(all, output, explained);
  // Out of order: source words that no longest common subsequence keeps,
  // beyond those that are missing outright.
  if (!streamsMayInterleave) AddOutOfOrder(all, output, explained, check.outOfOrder);
  else
    for (const auto& run : streams) AddOutOfOrder(run, output, explained, check.outOfOrder);
  return check;
}

// Two empty lists count as the same order, which avoids 0/0; one empty list gives 0. Source "a b
// c" against "a c b" keeps 2 words, giving 2*2/6, about 0.67.
double WordOrder(const std::vector<std::string>& source, const std::vector<std::string>& output) {
  if (source.empty() && output.empty()) return 1;
  const std::vector<bool> kept = KeptInCommonSubsequence(source, output);
  const auto common = static_cast<double>(std::count(kept.begin(), kept.end(), true));
  return 2 * common / static_cast<double>(source.size() + output.size());
}

WordCheck CompareShapeWords(const std::vector<std::vector<std::string>>& streams,
                            const std::vector<std::vector<std::string>>& shapes) {
  const std::vector<std::string> all = Concatenated(streams);
  std::map<std::string, long> unused;
  // Counting on all shapes together; its excuse map is set aside, and doubled words are used as
  // excuses instead.
  WordCheck check = CompareCounts(all, Concatenated(shapes), unused);
  std::map<std::string, long> explained;  // words doubled are told already
  for (const auto& w : check.doubled) ++explained[w];
  // Each shape is matched against the whole source on its own, so the order of the shapes does not
  // count.
  for (const auto& shape : shapes) AddOutOfOrder(shape, all, explained, check.outOfOrder);
  return check;
}

std::string WordCheck::describe() const {
  std::string out;
  auto add = [&](const char* what, const std::vector<std::string>& words) {
    if (!words.empty())
      out += "  " + std::string(what) + " (" + std::to_string(words.size()) + "): " + Joined(words) + "\n";
  };
  add("missing", missing);
  add("doubled", doubled);
  add("glued", glued);
  add("unexpected", unexpected);
  add("out of order", outOfOrder);
  return out;
}

// Two missing and one glued give "m2 g1".
std::string WordCheck::summary() const {
  if (ok()) return "ok";
  std::string out;
  auto add = [&](const char* tag, size_t n) {
    if (n) out += (out.empty() ? "" : " ") + std::string(tag) + std::to_string(n);
  };
  add("m", missing.size());
  add("d", doubled.size());
  add("g", glued.size());
  add("u", unexpected.size());
  add("o", outOfOrder.size());
  return out;
}

// Works on a copy; the check passed in is left as it is.
WordCheck Without(const WordCheck& check, unsigned kinds) {
  WordCheck rest = check;
  if (kinds & kMissing) rest.missing.clear();
  if (kinds & kDoubled) rest.doubled.clear();
  if (kinds & kGlued) rest.glued.clear();
  if (kinds & kUnexpected) rest.unexpected.clear();
  if (kinds & kOutOfOrder) rest.outOfOrder.clear();
  return rest;
}

// Without(check, ~kinds) clears every kind outside `kinds`, so what is left fails only through a
// fault of one of `kinds`.
bool Shows(const WordCheck& check, unsigned kinds) { return !Without(check, ~kinds).ok(); }

namespace {

// A plain-text source: paragraphs apart by blank lines, each maybe led by a
// "#N " mark (the type size a producer sets it in), which is no word of it.
SourceWalker WalkedPlainText(const std::filesystem::path& source) {
  SourceWalker walker;
  std::ifstream in(source, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // Without a multiline flag, ^ anchors at the paragraph's start, so only a mark that opens the
  // paragraph is removed.
  static const std::regex mark(R"(^#[0-9.]+ )");
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\n\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = std::regex_replace(text.substr(at, end - at), mark, "");
    // Plain text has one stream; every block also opens a new paragraph after itself.
    walker.streams.back() += paragraph + "\n";
    walker.paragraphs.back() += paragraph;
    walker.startParagraph();
    // Stepping past the two newlines; after the last block this passes the end and stops the loop.
    at = end + 2;
  }
  return walker;
}

// The source read through; an empty walker when it cannot be read.
SourceWalker WalkedSource(const std::filesystem::path& source) {
  // The kind of source is chosen by extension alone; any extension but .txt is parsed as XML.
  if (source.extension() == ".txt") return WalkedPlainText(source);
  pugi::xml_document doc;
  SourceWalker walker;
  // Blanks alone between inline elements (two spans of words) part words too.
  if (!doc.load_file(source.c_str(), pugi::parse_default | pugi::parse_ws_pcdata)) return walker;
  // An HTML file without html/body, or an ODF file without office:document/office:body, gives a
  // null node, and walking it adds nothing.
  const pugi::xml_node root = source.extension() == ".html" ? doc.child("html").child("body")
                                                            : doc.child("office:document").child("office:body");
  walker.walk(root);
  return walker;
}

}  // namespace

std::vector<std::vector<std::string>> SourceStreams(const std::filesystem::path& source) {
  std::vector<std::vector<std::string>> streams;
  // Empty streams stay in the list, so stream positions match the NewColumn marks.
  for (const auto& text : WalkedSource(source).streams) streams.push_back(NormalisedWords(text));
  return streams;
}

std::vector<SourceParagraph> SourceParagraphs(const std::filesystem::path& source) {
  const SourceWalker walker = WalkedSource(source);
  std::vector<SourceParagraph> paragraphs;
  // Paragraphs without words are dropped, so positions here no longer match the walker's.
  for (size_t i = 0; i < walker.paragraphs.size(); ++i)
    if (auto words = NormalisedWords(walker.paragraphs[i]); !words.empty())
      paragraphs.push_back({std::move(words), walker.rows[i]});
  return paragraphs;
}

ParagraphCheck CompareParagraphs(const std::vector<SourceParagraph>& source,
                                 const std::vector<OutputParagraph>& output) {
  ParagraphCheck check;
  check.sourceCount = source.size();
  check.outputCount = output.size();
  // Every word of the source with its paragraph, every output word with its
  // paragraph, and the source paragraph of each output word a longest common
  // subsequence of the two keeps.
  std::vector<std::string> sourceWords, outputWords;
  std::vector<size_t> sourceOf, outputOf;
  for (size_t p = 0; p < source.size(); ++p)
    for (const auto& w : source[p].words) sourceWords.push_back(w), sourceOf.push_back(p);
  for (size_t p = 0; p < output.size(); ++p)
    for (const auto& w : output[p].words) outputWords.push_back(w), outputOf.push_back(p);
  // The output words come first here, so `kept` marks output words.
  const std::vector<bool> kept = KeptInCommonSubsequence(outputWords, sourceWords);
  std::vector<std::set<size_t>> sourcesOfOutput(output.size());
  // The kept words form a subsequence of sourceWords, so this forward scan for the next equal
  // source word always finds one before running off the end.
  for (size_t i = 0, j = 0; i < outputWords.size(); ++i) {
    if (!kept[i]) continue;
    while (sourceWords[j] != outputWords[i]) ++j;
    sourcesOfOutput[outputOf[i]].insert(sourceOf[j++]);
  }
  std::set<size_t> splitSources;
  for (size_t p = 0; p < output.size(); ++p) {
    // The cells of one table row may be one line of the output.
    const auto& sources = sourcesOfOutput[p];
    // Output paragraphs that draw on several source paragraphs all in the same nonzero row, such
    // as the cells of row 3 read as one line, do not count as joined.
    const bool oneRow = !sources.empty() && source[*sources.begin()].row != 0 &&
                        std::all_of(sources.begin(), sources.end(),
                                    [&](size_t s) { return source[s].row == source[*sources.begin()].row; });
    if (sources.size() > 1 && !oneRow) check.joined.push_back(Joined(output[p].words));
    // A source paragraph that went on from the paragraph before without a
    // break between them.
    if (p == 0 || output[p].afterBreak || sourcesOfOutput[p].empty()) continue;
    // Looks back to the nearest earlier paragraph with matched words. If that paragraph's last
    // source equals this one's first, the source paragraph ran across them; splitSources lists
    // each source paragraph only once.
    for (size_t q = p; q-- > 0;) {
      if (sourcesOfOutput[q].empty()) continue;
      const size_t s = *sourcesOfOutput[p].begin();
      if (*sourcesOfOutput[q].rbegin() == s && splitSources.insert(s).second)
        check.split.push_back(Joined(source[s].words));
      break;
    }
  }
  return check;
}

std::vector<std::vector<std::string>> PieceWords(const std::filesystem::path& out, const std::string& format) {
  std::vector<std::vector<std::string>> pieces;
  if (format == "pptx") {
    // A slide gives one piece per shape, a workbook one per cell's shown text, and any other
    // format is read as CSV tables, one piece per field.
    for (const auto& shape : vqtest::PptxShapeTexts(vqtest::ZipParts(out))) pieces.push_back(IdeographWords(shape));
  } else if (format == "xlsx") {
    for (const auto& cell : vqtest::XlsxCells(vqtest::ZipParts(out))) pieces.push_back(IdeographWords(cell.shown));
  } else {
    for (const auto& table : vqtest::CsvTables(out))
      for (const auto& row : vqtest::CsvRows(vqtest::readFile(table)))
        for (const auto& field : row) pieces.push_back(IdeographWords(field));
  }
  return pieces;
}

namespace {

// How one format's output at `out` keeps the source's words, and the text it
// was read as (for a failure's message).
std::pair<WordCheck, std::string> CheckFormat(const std::filesystem::path& out, const std::string& format,
                                              const std::vector<std::string>& source) {
  // Flowing formats are read as one stream in one order.
  if (format == "txt" || format == "html" || format == "rtf" || format == "docx") {
    std::string text = vqtest::OutputText(out, format);
    return {CompareWords({source}, IdeographWords(text), false), std::move(text)};
  }
  const auto pieces = PieceWords(out, format);
  std::string text;
  // The message text shows each piece's words on a line of its own, ended by "|".
  for (const auto& p : pieces) {
    for (const auto& w : p) text += w + " ";
    text += "|\n";
  }
  return {CompareShapeWords({source}, pieces), std::move(text)};
}

// Expects the check to find no fault but the known one, which must still
// show; answers the format's cell of the results table.
std::string ExpectWords(const std::string& name, const std::string& format, const WordCheck& check,
                        const std::string& text, const std::map<std::string, KnownFault>& knownFaults) {
  // A format's own entry wins over the "*" entry.
  auto known = knownFaults.find(format);
  if (known == knownFaults.end()) known = knownFaults.find("*");
  if (known == knownFaults.end()) {
    EXPECT_TRUE(check.ok()) << name << " to " << format << ":\n" << check.describe() << text;
    return check.summary();
  }
  const auto& [kinds, why] = known->second;
  const bool shows = Shows(check, kinds);
  EXPECT_TRUE(shows) << name << " to " << format << " no longer shows its known fault (" << why
                     << "): take it off the list";
  const WordCheck rest = Without(check, kinds);
  EXPECT_TRUE(rest.ok()) << name << " to " << format << ", beside its known fault (" << why << "):\n"
                         << rest.describe() << text;
  if (shows) std::printf("  %s to %s, known: %s\n%s", name.c_str(), format.c_str(), why, check.describe().c_str());
  // "known" while the known fault shows and nothing else does, "ok(known)" once it has gone (the
  // test then fails above), and otherwise the other faults' summary.
  return rest.ok() ? (shows ? "known" : "ok(known)") : rest.summary();
}

}  // namespace

void ExpectWordsInEveryFormat(const std::string& name, const std::filesystem::path& pdf, const vqtest::ScratchDir& dir,
                              const std::vector<std::string>& source,
                              const std::map<std::string, KnownFault>& knownFaults) {
  std::string table = "  " + name;
  // The name is padded to 32 columns and each cell to 14, so rows line up unless a value is
  // longer.
  table.resize(std::max<size_t>(table.size(), 32), ' ');
  for (const auto& format : kTextFormats) {
    const std::filesystem::path out = OutputPath(dir, format);
    // A failed conversion returns from here, leaving the remaining formats unchecked and no row
    // printed.
    ASSERT_EQ(RunConverter(pdf, format, out), 0) << format;
    const auto [check, text] = CheckFormat(out, format, source);
    std::string cell = " " + format + ":" + ExpectWords(name, format, check, text, knownFaults);
    cell.resize(std::max<size_t>(cell.size(), 14), ' ');
    table += cell;
  }
  std::printf("%s\n", table.c_str());
}

std::vector<std::vector<std::string>> TextBlocks(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> blocks(1);
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // Lines starting with "#" are skipped without ending a block.
    if (line.rfind("#", 0) == 0) continue;
    // Runs of blank lines end only one block, since an empty block is not followed by another.
    if (!line.empty()) blocks.back().push_back(line);
    else if (!blocks.back().empty()) blocks.emplace_back();
  }
  // Drops the empty block left by trailing blank lines; an empty file gives no blocks.
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

std::string ParagraphCheck::describe() const {
  std::string out =
      "  " + std::to_string(outputCount) + " paragraphs for the source's " + std::to_string(sourceCount) + "\n";
  for (const auto& p : joined) out += "  joined: " + p + "\n";
  for (const auto& p : split) out += "  split: " + p + "\n";
  return out;
}

// Twelve output paragraphs for ten source paragraphs with two joined give "12/10 j2"; a clean
// check gives "ok 10/10".
std::string ParagraphCheck::summary() const {
  std::string out = std::to_string(outputCount) + "/" + std::to_string(sourceCount);
  if (!joined.empty()) out += " j" + std::to_string(joined.size());
  if (!split.empty()) out += " s" + std::to_string(split.size());
  return ok() ? "ok " + out : out;
}

}  // namespace rtest
