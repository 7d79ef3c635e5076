#include "platform/pdf/PdfObjectReads.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "platform/pdf/PdfCharClasses.h"
#include "platform/pdf/PdfObjectImpl.h"

namespace vq::pdf {

namespace {

// An object stream lists at most this many objects here; a larger /N is
// taken as damage, and its objects are read by qpdf.
constexpr long long kMostObjectsInAStream = 1 << 20;
// Object streams kept decoded.
constexpr size_t kStreamsKept = 8;
// The description qpdf gives what it parses, for its messages (which are
// discarded).
const std::string kDescription = "object";

std::optional<long long> integerToken(QPDFTokenizer& tokenizer, const std::shared_ptr<InputSource>& input) {
  const QPDFTokenizer::Token token = tokenizer.readToken(input, "");
  if (token.getType() != QPDFTokenizer::tt_integer) return std::nullopt;
  try {
    return std::stoll(token.getValue());
  } catch (...) {
    return std::nullopt;
  }
}

// ---- glancing at a dictionary's syntax

// The bytes of an object read for a glance: a dictionary longer than this
// is read as usual.
constexpr size_t kGlanceWindow = 1024;
// Brackets nested deeper than this in a glanced dictionary end the glance.
constexpr int kGlanceDepth = 16;

// The bytes qpdf's tokenizer reads as white space, and the PDF character
// classes too: the two disagree on others (a vertical tab, a NUL byte),
// which end a glance.
bool isGlanceSpace(unsigned char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f'; }

bool isHexDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether digits (at most 15 of them, see GlanceReader::next) make a number
// an int holds: qpdf warns of an object number or generation past that and
// reads another in its place.
bool fitsAnInt(std::string_view digits) {
  long long value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value <= std::numeric_limits<int>::max();
}

// The tokens of plain PDF syntax, read as qpdf reads them; whatever qpdf
// would warn about, mend or read otherwise is Bad.
class GlanceReader {
 public:
  enum class Kind {
    Bad,
    End,
    Name,
    String,
    Integer,
    Real,
    Keyword,
    Reference,
    ArrayOpen,
    ArrayClose,
    DictOpen,
    DictClose,
    Word
  };
  struct Token {
    Kind kind = Kind::Bad;
    std::string_view text;  // a name without its "/", a number, a word
  };

  explicit GlanceReader(std::string_view bytes) : bytes_(bytes) {}

  Token next() {
    while (at_ < bytes_.size() && isGlanceSpace(static_cast<unsigned char>(bytes_[at_]))) ++at_;
    if (at_ >= bytes_.size()) return {Kind::End, {}};
    const size_t start = at_;
    switch (bytes_[at_]) {
      case '/': {
        const std::optional<std::string_view> name = regularRun(++at_);
        // Escapes (#xx) are left to qpdf, which decodes them.
        if (!name || name->find('#') != std::string_view::npos) return {};
        return {Kind::Name, *name};
      }
      case '(':
        return literalString();
      case '<':
        if (at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '<') {
          at_ += 2;
          return {Kind::DictOpen, {}};
        }
        for (++at_; at_ < bytes_.size(); ++at_) {
          const auto c = static_cast<unsigned char>(bytes_[at_]);
          if (c == '>') {
            ++at_;
            return {Kind::String, bytes_.substr(start, at_ - start)};
          }
          if (!isHexDigit(c) && !isGlanceSpace(c)) return {};
        }
        return {};
      case '>':
        if (at_ + 1 < bytes_.size() && bytes_[at_ + 1] == '>') {
          at_ += 2;
          return {Kind::DictClose, {}};
        }
        return {};
      case '[':
        ++at_;
        return {Kind::ArrayOpen, {}};
      case ']':
        ++at_;
        return {Kind::ArrayClose, {}};
      default:
        break;
    }
    const std::optional<std::string_view> run = regularRun(at_);
    if (!run || run->empty()) return {};  // ")", "{", "}", a comment, a control byte
    const std::string_view word = *run;
    if (word == "R") return {Kind::Reference, word};
    if (word == "true" || word == "false" || word == "null") return {Kind::Keyword, word};
    const size_t sign = word[0] == '+' || word[0] == '-' ? 1 : 0;
    const std::string_view unsigned_ = word.substr(sign);
    // Integers of more digits than a long long holds are left to qpdf.
    if (allDigits(unsigned_)) return unsigned_.size() <= 15 ? Token{Kind::Integer, word} : Token{};
    const size_t dot = unsigned_.find('.');
    if (dot != std::string_view::npos && unsigned_.size() > 1 && (dot == 0 || allDigits(unsigned_.substr(0, dot))) &&
        (dot + 1 == unsigned_.size() || allDigits(unsigned_.substr(dot + 1))))
      return {Kind::Real, word};
    if (std::all_of(word.begin(), word.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }))
      return {Kind::Word, word};
    return {};
  }

  // Whether the value that `first` starts reads plainly to its end.
  bool value(const Token& first, int depth) {
    switch (first.kind) {
      case Kind::Name:
      case Kind::String:
      case Kind::Real:
      case Kind::Keyword:
        return true;
      case Kind::Integer: {
        // A reference is two integers and R; an integer followed by anything
        // else stands alone.
        const size_t back = at_;
        const Token generation = next();
        if (generation.kind == Kind::Integer) {
          if (next().kind == Kind::Reference)
            return allDigits(first.text) && first.text.find_first_not_of('0') != std::string_view::npos &&
                   allDigits(generation.text) && fitsAnInt(first.text) && fitsAnInt(generation.text);
        }
        at_ = back;
        return true;
      }
      case Kind::ArrayOpen:
        if (depth >= kGlanceDepth) return false;
        for (;;) {
          const Token item = next();
          if (item.kind == Kind::ArrayClose) return true;
          if (!value(item, depth + 1)) return false;
        }
      case Kind::DictOpen: {
        if (depth >= kGlanceDepth) return false;
        // qpdf warns of a key written twice here too, as in the glanced
        // dictionary itself.
        std::vector<std::string_view> keys;
        for (;;) {
          const Token key = next();
          if (key.kind == Kind::DictClose) return true;
          if (key.kind != Kind::Name || std::find(keys.begin(), keys.end(), key.text) != keys.end()) return false;
          keys.push_back(key.text);
          if (!value(next(), depth + 1)) return false;
        }
      }
      default:
        return false;
    }
  }

 private:
  // The regular bytes from `from` on (moving past them); nullopt where one
  // of them is not printable ASCII.
  std::optional<std::string_view> regularRun(size_t from) {
    at_ = from;
    while (at_ < bytes_.size() && IsPDFRegular(static_cast<unsigned char>(bytes_[at_]))) ++at_;
    const std::string_view run = bytes_.substr(from, at_ - from);
    for (const char c : run)
      if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) return std::nullopt;
    return run;
  }

  Token literalString() {
    const size_t start = at_;
    int depth = 0;
    while (at_ < bytes_.size()) {
      const char c = bytes_[at_++];
      if (c == '\\') {
        ++at_;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        return {Kind::String, bytes_.substr(start, at_ - start)};
      }
    }
    return {};
  }

  std::string_view bytes_;
  size_t at_ = 0;
};

}  // namespace

std::optional<DictionaryGlance> GlanceAtDictionarySyntax(std::string_view syntax, bool inFile) {
  using Kind = GlanceReader::Kind;
  GlanceReader reader(syntax);
  if (reader.next().kind != Kind::DictOpen) return std::nullopt;
  DictionaryGlance keys;
  for (;;) {
    const GlanceReader::Token key = reader.next();
    if (key.kind == Kind::DictClose) break;
    // qpdf keeps one of the values of a key written twice, with a warning.
    if (key.kind != Kind::Name ||
        std::any_of(keys.begin(), keys.end(), [&](const auto& entry) { return entry.first == key.text; }))
      return std::nullopt;
    const GlanceReader::Token value = reader.next();
    if (!reader.value(value, 1)) return std::nullopt;
    keys.emplace_back(std::string(key.text), value.kind == Kind::Name ? std::string(value.text) : std::string());
  }
  if (inFile) {
    // A dictionary followed by anything else is a stream's, or damaged.
    const GlanceReader::Token end = reader.next();
    if (end.kind != Kind::Word || end.text != "endobj") return std::nullopt;
  }
  return keys;
}

std::shared_ptr<const XrefIndex> XrefIndex::of(QPDF& q) {
  auto index = std::make_shared<XrefIndex>();
  const std::map<QPDFObjGen, QPDFXRefEntry> table = q.getXRefTable();
  index->numbers_.reserve(table.size());
  index->entries_.reserve(table.size());
  // The table is in the order of numbers, and of generations within one:
  // the last generation of a number is the one kept.
  for (const auto& [og, entry] : table) {
    const int number = og.getObj();
    const int type = entry.getType();
    // (Generations past what an entry holds are left to qpdf.)
    if (number <= 0 || (type != 1 && type != 2) || og.getGen() < 0 || og.getGen() > 0xFFFF) continue;
    if (index->numbers_.empty() || index->numbers_.back() != number) {
      index->numbers_.push_back(number);
      index->entries_.emplace_back();
    }
    Entry& e = index->entries_.back();
    e.type = static_cast<uint8_t>(type);
    e.generation = static_cast<uint16_t>(og.getGen());
    e.field1 = type == 1 ? entry.getOffset() : entry.getObjStreamNumber();
    e.field2 = type == 1 ? 0 : entry.getObjStreamIndex();
  }
  index->numbers_.shrink_to_fit();
  index->entries_.shrink_to_fit();
  index->qpdfs_ = std::make_unique<std::atomic<bool>[]>(index->entries_.size());
  return index;
}

size_t XrefIndex::slot(int number) const {
  // Most files number their objects 1, 2, 3 and so on: the entry of a
  // number then stands at that number less one, and is found without a
  // search.
  const size_t guess = static_cast<size_t>(number) - 1;
  if (number > 0 && guess < numbers_.size() && numbers_[guess] == number) return guess;
  const auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
  return it != numbers_.end() && *it == number ? static_cast<size_t>(it - numbers_.begin()) : npos;
}

bool XrefIndex::isQpdfs(int number) const {
  const size_t at = slot(number);
  return at != npos && qpdfs_[at].load(std::memory_order_relaxed);
}

void XrefIndex::markQpdfs(int number) const {
  const size_t at = slot(number);
  if (at != npos) qpdfs_[at].store(true, std::memory_order_relaxed);
}

const XrefIndex::Entry* XrefIndex::find(QPDFObjGen og) const {
  const size_t at = slot(og.getObj());
  if (at == npos) return nullptr;
  const Entry& e = entries_[at];
  return e.generation == og.getGen() ? &e : nullptr;
}

ObjectReads::ObjectReads(std::shared_ptr<const XrefIndex> xref, std::shared_ptr<InputSource> file, QPDF& context,
                         bool keep)
    : xref_(std::move(xref)), file_(std::move(file)), context_(context), keep_(keep) {}

ObjectReads::~ObjectReads() = default;

const ObjectReads::ObjectStream& ObjectReads::loadStream(int number) {
  for (size_t k = 0; k < streams_.size(); ++k) {
    if (streams_[k].number != number) continue;
    std::rotate(streams_.begin(), streams_.begin() + static_cast<std::ptrdiff_t>(k),
                streams_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    return streams_.front();
  }
  if (streams_.size() >= kStreamsKept) streams_.pop_back();
  streams_.insert(streams_.begin(), readStream(number));
  return streams_.front();
}

ObjectReads::ObjectStream ObjectReads::readStream(int number) {
  ObjectStream out;
  out.number = number;
  QPDFObjectHandle s = context_.getObject(number, 0);
  if (!s.isStream()) return out;
  QPDFObjectHandle dict = s.getDict();
  QPDFObjectHandle n = dict.getKey("/N"), first = dict.getKey("/First");
  if (!n.isInteger() || !first.isInteger() || n.getIntValue() < 0 || n.getIntValue() > kMostObjectsInAStream ||
      first.getIntValue() < 0)
    return out;
  // The stream is read through an Object for its bounds on decoding; the
  // object is the context's own, not kept past this.
  const std::optional<std::string> data = Object::Impl::wrap(s, nullptr).decodedData();
  if (!data) return out;
  auto input = std::make_shared<BufferInputSource>("object stream", *data);
  QPDFTokenizer tokenizer;
  for (long long k = 0; k < n.getIntValue(); ++k) {
    const auto object = integerToken(tokenizer, input), offset = integerToken(tokenizer, input);
    if (!object || !offset) {
      out.objects.clear();
      return out;
    }
    out.objects.emplace_back(static_cast<int>(*object), *offset);
  }
  out.first = first.getIntValue();
  out.data = std::move(input);
  return out;
}

std::optional<ObjectReads::Located> ObjectReads::locate(QPDFObjGen og, QPDFTokenizer& tokenizer) {
  const XrefIndex::Entry* entry = xref_ ? xref_->find(og) : nullptr;
  if (!entry) return std::nullopt;
  const std::string& description = kDescription;
  if (entry->type == 1) {
    file_->seek(entry->field1, SEEK_SET);
    const auto number = integerToken(tokenizer, file_), generation = integerToken(tokenizer, file_);
    const QPDFTokenizer::Token keyword = tokenizer.readToken(file_, description);
    if (number != og.getObj() || generation != og.getGen() || keyword.getType() != QPDFTokenizer::tt_word ||
        keyword.getValue() != "obj")
      return std::nullopt;
    return Located{file_, entry->field1, true};
  }
  if (og.getGen() != 0) return std::nullopt;
  const ObjectStream& stream = loadStream(static_cast<int>(entry->field1));
  if (!stream.data) return std::nullopt;
  const size_t index = static_cast<size_t>(std::max(entry->field2, 0));
  std::optional<long long> offset;
  if (index < stream.objects.size() && stream.objects[index].first == og.getObj()) {
    offset = stream.objects[index].second;
  } else {
    for (const auto& [object, at] : stream.objects)
      if (object == og.getObj()) offset = at;
  }
  if (!offset) return std::nullopt;
  const qpdf_offset_t start = stream.first + *offset;
  stream.data->seek(start, SEEK_SET);
  return Located{stream.data, start, false};
}

bool ObjectReads::endsObject(const Located& at, QPDFTokenizer& tokenizer) {
  // A stream's data is qpdf's to read; "endobj" (or anything else, which
  // qpdf would warn about and take as the end) closes any other object.
  if (!at.inFile) return true;
  const QPDFTokenizer::Token next = tokenizer.readToken(at.input, kDescription, true);
  return next.getType() == QPDFTokenizer::tt_word && next.getValue() == "endobj";
}

std::optional<std::pair<QPDFObjectHandle, uint64_t>> ObjectReads::parse(QPDFObjGen og) {
  QPDFTokenizer tokenizer;
  const std::optional<Located> at = locate(og, tokenizer);
  if (!at) return std::nullopt;
  bool empty = false;
  QPDFObjectHandle object = QPDFObjectHandle::parse(at->input, kDescription, tokenizer, empty, nullptr, &context_);
  if (empty || !endsObject(*at, tokenizer)) return std::nullopt;
  ++parsed_;
  return std::pair{object, static_cast<uint64_t>(std::max<qpdf_offset_t>(at->input->tell() - at->from, 0))};
}

std::optional<std::pair<QPDFObjectHandle, uint64_t>> ObjectReads::parseWithoutKids(QPDFObjGen og) {
  QPDFTokenizer tokenizer;
  const std::optional<Located> at = locate(og, tokenizer);
  if (!at) return std::nullopt;
  const std::shared_ptr<InputSource>& input = at->input;
  const qpdf_offset_t start = input->tell();
  using T = QPDFTokenizer;
  if (tokenizer.readToken(input, kDescription).getType() != T::tt_dict_open) return std::nullopt;
  // The dictionary's entries are followed token by token: a key, then its
  // value (one token, a reference of three, or a bracketed group). Where
  // anything else stands, the whole object is left to the ordinary read.
  enum class Expect { Key, Value, AfterInteger, AfterTwoIntegers };
  Expect expect = Expect::Key;
  std::vector<std::pair<qpdf_offset_t, qpdf_offset_t>> cuts;  // the /Kids entries with arrays, key and value
  qpdf_offset_t keyStart = 0;
  bool kids = false;
  qpdf_offset_t end = -1;
  while (end < 0) {
    const qpdf_offset_t before = input->tell();
    const T::Token token = tokenizer.readToken(input, kDescription);
    const T::token_type_e type = token.getType();
    if (type == T::tt_bad || type == T::tt_eof) return std::nullopt;
    if (expect == Expect::AfterInteger && type == T::tt_integer) {
      expect = Expect::AfterTwoIntegers;
      continue;
    }
    if (expect == Expect::AfterTwoIntegers) {
      if (type != T::tt_word || token.getValue() != "R") return std::nullopt;
      expect = Expect::Key;
      continue;
    }
    if (expect == Expect::Key || expect == Expect::AfterInteger) {
      if (type == T::tt_dict_close) {
        end = input->tell();
        break;
      }
      if (type != T::tt_name) return std::nullopt;
      keyStart = before;
      kids = token.getValue() == "/Kids";
      expect = Expect::Value;
      continue;
    }
    // A value.
    if (type == T::tt_array_open || type == T::tt_dict_open) {
      int depth = 1;
      while (depth > 0) {
        const T::token_type_e inner = tokenizer.readToken(input, kDescription).getType();
        if (inner == T::tt_bad || inner == T::tt_eof) return std::nullopt;
        if (inner == T::tt_array_open || inner == T::tt_dict_open) ++depth;
        else if (inner == T::tt_array_close || inner == T::tt_dict_close) --depth;
      }
      if (kids && type == T::tt_array_open) cuts.emplace_back(keyStart, input->tell());
      expect = Expect::Key;
    } else if (type == T::tt_integer) {
      expect = Expect::AfterInteger;
    } else if (type == T::tt_dict_close || type == T::tt_array_close) {
      return std::nullopt;
    } else {
      expect = Expect::Key;
    }
  }
  // The dictionary's own syntax less the cut entries, read by qpdf's parser
  // as the whole would have been.
  std::string text;
  qpdf_offset_t from = start;
  auto take = [&](qpdf_offset_t to) {
    if (to <= from) return;
    const size_t length = static_cast<size_t>(to - from);
    const size_t was = text.size();
    text.resize(was + length);
    input->seek(from, SEEK_SET);
    text.resize(was + input->read(text.data() + was, length));
    text += ' ';
  };
  for (const auto& [cutFrom, cutTo] : cuts) {
    take(cutFrom);
    from = cutTo;
  }
  take(end);
  input->seek(end, SEEK_SET);
  if (!endsObject(*at, tokenizer)) return std::nullopt;
  const qpdf_offset_t after = input->tell();
  auto rest = std::make_shared<BufferInputSource>("object", text);
  bool empty = false;
  QPDFTokenizer own;
  QPDFObjectHandle object = QPDFObjectHandle::parse(rest, kDescription, own, empty, nullptr, &context_);
  if (empty || !object.isDictionary()) return std::nullopt;
  ++parsed_;
  return std::pair{object, static_cast<uint64_t>(std::max<qpdf_offset_t>(after - at->from, 0))};
}

std::optional<QPDFObjectHandle> ObjectReads::held(QPDFObjGen og) const {
  if (auto it = kept_.find(og); it != kept_.end()) return it->second;
  if (auto it = page_.find(og); it != page_.end()) return it->second;
  return std::nullopt;
}

std::optional<QPDFObjectHandle> ObjectReads::readWithoutKids(QPDFObjGen og) {
  if (keep_) {
    if (auto object = held(og)) return object;
    if (auto it = nodes_.find(og); it != nodes_.end()) return it->second;
  }
  if (!xref_ || xref_->isQpdfs(og.getObj())) return std::nullopt;
  std::optional<std::pair<QPDFObjectHandle, uint64_t>> node;
  try {
    node = parseWithoutKids(og);
  } catch (...) {
    node.reset();
  }
  if (!node) return std::nullopt;
  if (keep_) {
    nodes_.emplace(og, node->first);
    keptBytes_ += node->second;
  }
  return node->first;
}

std::optional<QPDFObjectHandle> ObjectReads::read(QPDFObjGen og) {
  if (keep_) {
    if (auto object = held(og)) return object;
  }
  if (!xref_ || xref_->isQpdfs(og.getObj())) return std::nullopt;
  std::optional<std::pair<QPDFObjectHandle, uint64_t>> object;
  try {
    object = parse(og);
  } catch (...) {
    object.reset();
  }
  if (!object) {
    xref_->markQpdfs(og.getObj());
    return std::nullopt;
  }
  if (keep_) {
    const size_t at = xref_->slot(og.getObj());
    if (at < readBefore_.size() && readBefore_[at]) {
      kept_.emplace(og, object->first);
      keptBytes_ += object->second;
    } else {
      page_.emplace(og, object->first);
    }
  }
  return object->first;
}

std::optional<DictionaryGlance> ObjectReads::glanceAtDictionary(QPDFObjGen og) {
  if (keep_ && held(og)) return std::nullopt;
  if (!xref_ || xref_->isQpdfs(og.getObj())) return std::nullopt;
  try {
    QPDFTokenizer tokenizer;
    const std::optional<Located> at = locate(og, tokenizer);
    if (!at) return std::nullopt;
    std::string bytes(kGlanceWindow, '\0');
    bytes.resize(at->input->read(bytes.data(), bytes.size()));
    return GlanceAtDictionarySyntax(bytes, at->inFile);
  } catch (...) {
    return std::nullopt;
  }
}

QPDFObjectHandle ObjectReads::follow(const QPDFObjectHandle& reference) {
  if (!reference.isIndirect()) return reference;
  if (auto object = read(reference.getObjGen())) return *object;
  return reference;
}

void ObjectReads::nextPage() {
  if (page_.empty()) return;
  if (readBefore_.empty() && xref_) readBefore_.resize(xref_->size());
  for (const auto& [og, object] : page_)
    if (const size_t at = xref_->slot(og.getObj()); at < readBefore_.size()) readBefore_[at] = true;
  page_.clear();
}

}  // namespace vq::pdf
