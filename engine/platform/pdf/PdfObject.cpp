/*
 * Reads PDF objects as values: an Object holds either a qpdf handle from one file instance or a
 * direct value built here by the make functions (inline images, parsed syntax). Every accessor
 * first asks type(), which reads a pending reference through ObjectReads once. It then answers
 * from the direct fields, or from qpdf inside guarded, so that a damaged object reads as null or
 * nullopt rather than throwing. Stream data is piped through a BoundedSink within a bound taken
 * from /Length. Direct values turn back into qpdf handles (ToQPDFHandle) so that DecodeWithFilters
 * can decode them in a scratch qpdf.
 */
#include "platform/pdf/PdfObject.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFExc.hh>

#include <map>
#include <stdexcept>

#include "platform/diagnostics/VQDiagnostics.h"
#include "platform/pdf/PdfFileSource.h"
#include "platform/pdf/PdfObjectImpl.h"
#include "platform/pdf/PdfObjectReads.h"

namespace vq::pdf {

namespace {

// Decoded data of one stream is kept up to a bound: a small Flate bomb
// would otherwise expand to gigabytes. Past the bound the data is cut and
// decoding stops; what came before is kept, as with a truncated stream.
constexpr size_t kMostDecodedBytes = size_t{64} << 20;  // 64 MiB
// Streams that stand for much more than that compressed (large scans) may
// expand this many times their stored length.
constexpr size_t kMostExpansion = 16;

// Thrown from inside qpdf's pipeline to stop decoding once the bound is passed; only pipeBounded
// catches it.
struct DecodingStopped : std::runtime_error {
  DecodingStopped() : std::runtime_error("decoded stream data past its bound") {}
};

class BoundedSink : public Pipeline {
 public:
  BoundedSink(std::string& out, size_t bound) : Pipeline("bounded", nullptr), out_(out), bound_(bound) {}
  void write(unsigned char const* data, size_t len) override {
    // The room never underflows: with out already at the bound it is 0. With a bound of 64 MiB, 10
    // bytes of room and a write of 100 bytes, 10 bytes are kept, cut_ is set and decoding stops.
    const size_t room = bound_ - std::min(bound_, out_.size());
    out_.append(reinterpret_cast<const char*>(data), std::min(len, room));
    if (len > room) {
      cut_ = true;
      throw DecodingStopped();
    }
  }
  // The data already sits in out_, so there is nothing left to flush.
  void finish() override {}
  bool cut() const { return cut_; }

 private:
  std::string& out_;
  size_t bound_;
  bool cut_ = false;
};

// A missing, non-integer, zero, negative or over-64 MiB /Length gets 64 MiB. A /Length of 1 MiB
// gives max(64, 16) = 64 MiB, and one of 10 MiB gives 160 MiB. Because the stored length is at
// most 64 MiB here, the product stays at or below 1 GiB and cannot overflow.
size_t decodedBound(QPDFObjectHandle stream) {
  QPDFObjectHandle length = stream.getDict().getKey("/Length");
  const long long stored = length.isInteger() ? length.getIntValue() : 0;
  if (stored <= 0 || static_cast<unsigned long long>(stored) > kMostDecodedBytes) return kMostDecodedBytes;
  return std::max(kMostDecodedBytes, static_cast<size_t>(stored) * kMostExpansion);
}

// Pipes a stream's data through qpdf into `out`, within the bound; answers
// whether qpdf filtered it. nullopt when qpdf failed before the bound.
std::optional<bool> pipeBounded(QPDFObjectHandle stream, std::string& out, qpdf_stream_decode_level_e level) {
  // Lasts for the whole pipe, so this thread's reads of the stream's bytes are left out of its
  // source's object bytes.
  const StreamDataReading reading;
  BoundedSink sink(out, decodedBound(stream));
  bool filtered = false;
  bool ok = false;
  try {
    // Passes no encoding flags, suppresses warnings and does not retry. `filtered` is set to
    // whether qpdf tried to filter the data.
    ok = stream.pipeStreamData(&sink, &filtered, 0, level, true, false);
  } catch (const DecodingStopped&) {
  }
  // The throw unwinds before `ok` and `filtered` are assigned, so a cut stream is reported as
  // filtered exactly when decoding was asked for. It keeps the data that came before the bound.
  if (sink.cut()) {
    VQDiagnose(VQDiagnosticCategory::PDF, "A stream decodes to more data than is kept; the rest is skipped.");
    return level == qpdf_dl_none ? false : true;
  }
  // Failed without reaching the bound: there is no usable data.
  if (!ok) return std::nullopt;
  return filtered;
}

}  // namespace

namespace {

// A direct value has no handle, owner or reads; only its typed fields are used.
std::shared_ptr<Object::Impl> newDirect(ObjectType type) {
  auto impl = std::make_shared<Object::Impl>();
  impl->direct = true;
  impl->type = type;
  return impl;
}

// qpdf resolves references and may throw on a damaged file while it does;
// a damaged object reads as null here rather than as an exception.
template <typename F, typename R>
R guarded(F&& f, R fallback) {
  // Any exception, of whatever type, becomes the fallback value.
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}

// Filters whose output the image decoders take still encoded; the list includes the short names
// DCT and CCF.
bool isImageFilter(const std::string& name) {
  return name == "DCTDecode" || name == "DCT" || name == "JPXDecode" || name == "CCITTFaxDecode" || name == "CCF" ||
         name == "JBIG2Decode";
}

// Maps the short filter names of inline images to their full names; any other name comes back
// unchanged. ToQPDFHandle applies this to every direct name it converts.
std::string canonicalFilter(const std::string& name) {
  static const std::map<std::string, std::string> abbreviations = {
      {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"},  {"LZW", "LZWDecode"}, {"Fl", "FlateDecode"},
      {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"}};
  auto it = abbreviations.find(name);
  return it == abbreviations.end() ? name : it->second;
}

// A Filter entry (a name or an array of names) as a list; DecodeParms (a
// dictionary, null or an array) as a list of the same length.
void filterLists(const Object& dictionary, std::vector<std::string>* filters, std::vector<Object>* parms) {
  Object f = dictionary.get("Filter");
  // A single name becomes a one-item list. A non-name array element becomes "", which keeps the
  // lists aligned by index.
  if (f.isName()) {
    filters->push_back(*f.name());
  } else if (f.isArray()) {
    for (const Object& e : f.elements()) filters->push_back(e.name().value_or(""));
  }
  Object p = dictionary.get("DecodeParms");
  // The short key DP is used only when DecodeParms is absent.
  if (p.isNull()) p = dictionary.get("DP");
  // Exactly one parameter is pushed per filter. An array gives its i-th element (null when it is
  // short), and a lone filter takes the whole entry. With several filters and a non-array entry,
  // each gets null: [/A85 /Fl] with one dictionary yields two nulls.
  for (size_t i = 0; i < filters->size(); ++i) {
    if (p.isArray()) {
      parms->push_back(p.at(i));
    } else {
      parms->push_back(filters->size() == 1 ? p : Object());
    }
  }
}

// Predictor parameters within what any real image or stream uses. qpdf
// sizes its row buffers from them, so a few bytes claiming a million
// colours and two billion columns would allocate gigabytes.
bool sensiblePredictor(const Object& parms) {
  // Null or any non-dictionary parameters name no predictor, so there is nothing to size.
  if (!parms.isDictionary()) return true;
  auto integer = [&](const char* key, long long fallback) {
    const auto value = parms.get(key).integer();
    return value ? static_cast<long long>(*value) : fallback;
  };
  // A Predictor that is absent or 1 means no prediction; the other keys are then not checked.
  if (integer("Predictor", 1) <= 1) return true;
  const long long colors = integer("Colors", 1);
  const long long bits = integer("BitsPerComponent", 8);
  const long long columns = integer("Columns", 1);
  constexpr long long kMostColors = 32, kMostColumns = 1 << 20;
  // For example, Colors 33, BitsPerComponent 3 or Columns 0 each fail, and the stream is then not
  // decoded.
  return colors >= 1 && colors <= kMostColors && (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16) &&
         columns >= 1 && columns <= kMostColumns;
}

bool sensiblePredictors(const Object& parms) {
  // Each element of an array of parameters, one per filter, must pass; null elements pass.
  if (!parms.isArray()) return sensiblePredictor(parms);
  for (const Object& e : parms.elements())
    if (!sensiblePredictor(e)) return false;
  return true;
}

}  // namespace

// ---- construction of direct values

Object Object::Impl::wrap(QPDFObjectHandle handle, std::shared_ptr<QPDF> owner) {
  // Without reads, qpdf resolves references itself; owner keeps the instance alive while this
  // object lives.
  auto impl = std::make_shared<Impl>();
  impl->handle = std::move(handle);
  impl->owner = std::move(owner);
  return Object(std::move(impl));
}

Object Object::Impl::wrap(QPDFObjectHandle handle, std::shared_ptr<QPDF> owner, std::shared_ptr<ObjectReads> reads) {
  auto impl = std::make_shared<Impl>();
  // Only an indirect handle with reads is left pending. settle() reads it through ObjectReads on
  // the first type(), while direct handles already hold their values.
  impl->pending = reads && handle.isIndirect();
  impl->handle = std::move(handle);
  impl->owner = std::move(owner);
  impl->reads = std::move(reads);
  return Object(std::move(impl));
}

Object Object::Impl::parentNode(const Object& node) {
  const std::shared_ptr<Impl>& impl = node.impl();
  // Only a dictionary on an instance with reads takes this path. Direct values and other nodes
  // fall through to a plain get.
  if (impl && !impl->direct && impl->reads && node.type() == ObjectType::Dictionary) {
    std::optional<QPDFObjectHandle> read;
    QPDFObjGen og;
    try {
      // The reference itself: asking the node for its value would read
      // the parent whole.
      const QPDFObjectHandle parent = impl->handle.getKey("/Parent");
      if (parent.isIndirect()) {
        og = parent.getObjGen();
        read = impl->reads->readWithoutKids(og);
      }
    } catch (...) {
      // Any failure, whether in the key lookup or the read, falls back to the ordinary lookup
      // below.
      read.reset();
    }
    if (read) {
      auto view = std::make_shared<Impl>();
      view->handle = std::move(*read);
      view->owner = impl->owner;
      view->reads = impl->reads;
      // id() prefers readId, so the parent reports its own number whatever the handle read
      // carries.
      view->readId = ObjectId{og.getObj(), og.getGen()};
      return Object(std::move(view));
    }
  }
  return node.get("Parent");
}

void Object::Impl::settle() {
  // Runs once: pending is cleared before the read, so a read that yields nothing is not tried
  // again. The handle then stays the reference for qpdf to resolve.
  if (!pending) return;
  pending = false;
  const QPDFObjGen og = handle.getObjGen();
  if (auto object = reads->read(og)) {
    handle = std::move(*object);
    readId = ObjectId{og.getObj(), og.getGen()};
  }
}
Object Object::Impl::makeBoolean(bool value) {
  auto impl = newDirect(ObjectType::Boolean);
  impl->boolean = value;
  return Object(std::move(impl));
}
Object Object::Impl::makeInteger(int64_t value) {
  auto impl = newDirect(ObjectType::Integer);
  impl->integer = value;
  return Object(std::move(impl));
}
Object Object::Impl::makeReal(double value) {
  auto impl = newDirect(ObjectType::Real);
  impl->real = value;
  return Object(std::move(impl));
}
Object Object::Impl::makeName(std::string value) {
  auto impl = newDirect(ObjectType::Name);
  impl->text = std::move(value);
  return Object(std::move(impl));
}
Object Object::Impl::makeString(std::string bytes) {
  auto impl = newDirect(ObjectType::String);
  impl->text = std::move(bytes);
  return Object(std::move(impl));
}
Object Object::Impl::makeOperator(std::string name) {
  auto impl = newDirect(ObjectType::Operator);
  impl->text = std::move(name);
  return Object(std::move(impl));
}
Object Object::Impl::makeArray(std::vector<Object> items) {
  auto impl = newDirect(ObjectType::Array);
  impl->items = std::move(items);
  return Object(std::move(impl));
}
Object Object::Impl::makeDictionary(std::vector<std::pair<std::string, Object>> entries) {
  auto impl = newDirect(ObjectType::Dictionary);
  impl->entries = std::move(entries);
  return Object(std::move(impl));
}
Object Object::Impl::makeStream(Object dictionary, std::string data) {
  auto impl = newDirect(ObjectType::Stream);
  impl->dictionary = dictionary.isDictionary() ? std::move(dictionary) : makeDictionary({});
  impl->data = std::move(data);
  return Object(std::move(impl));
}

// ---- Object

Object::Object() = default;
Object::Object(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

// A null impl_ is Null. Every accessor below relies on this: once type() is not Null, impl_ is
// set.
ObjectType Object::type() const {
  if (!impl_) return ObjectType::Null;
  if (impl_->direct) return impl_->type;
  impl_->settle();
  return guarded(
      [&] {
        // qpdf type codes not listed here, such as null or reserved, and any exception read as
        // Null.
        switch (impl_->handle.getTypeCode()) {
          case ::ot_boolean:
            return ObjectType::Boolean;
          case ::ot_integer:
            return ObjectType::Integer;
          case ::ot_real:
            return ObjectType::Real;
          case ::ot_name:
            return ObjectType::Name;
          case ::ot_string:
            return ObjectType::String;
          case ::ot_array:
            return ObjectType::Array;
          case ::ot_dictionary:
            return ObjectType::Dictionary;
          case ::ot_stream:
            return ObjectType::Stream;
          case ::ot_operator:
            return ObjectType::Operator;
          default:
            return ObjectType::Null;
        }
      },
      ObjectType::Null);
}

std::optional<bool> Object::boolean() const {
  if (type() != ObjectType::Boolean) return std::nullopt;
  if (impl_->direct) return impl_->boolean;
  return guarded([&]() -> std::optional<bool> { return impl_->handle.getBoolValue(); }, std::optional<bool>());
}

std::optional<int64_t> Object::integer() const {
  if (type() != ObjectType::Integer) return std::nullopt;
  if (impl_->direct) return impl_->integer;
  return guarded([&]() -> std::optional<int64_t> { return impl_->handle.getIntValue(); }, std::optional<int64_t>());
}

std::optional<double> Object::number() const {
  ObjectType t = type();
  if (t != ObjectType::Integer && t != ObjectType::Real) return std::nullopt;
  if (impl_->direct) return t == ObjectType::Integer ? static_cast<double>(impl_->integer) : impl_->real;
  return guarded([&]() -> std::optional<double> { return impl_->handle.getNumericValue(); }, std::optional<double>());
}

std::optional<std::string> Object::name() const {
  if (type() != ObjectType::Name) return std::nullopt;
  if (impl_->direct) return impl_->text;
  return guarded(
      [&]() -> std::optional<std::string> {
        std::string n = impl_->handle.getName();
        // qpdf names carry their leading slash ("/Type"), while direct names are stored without
        // it; both come out as "Type".
        if (!n.empty() && n[0] == '/') n.erase(0, 1);
        return n;
      },
      std::optional<std::string>());
}

std::optional<std::string> Object::bytes() const {
  if (type() != ObjectType::String) return std::nullopt;
  if (impl_->direct) return impl_->text;
  return guarded([&]() -> std::optional<std::string> { return impl_->handle.getStringValue(); },
                 std::optional<std::string>());
}

std::optional<std::string> Object::text() const {
  auto b = bytes();
  if (!b) return std::nullopt;
  // The string's bytes are converted to UTF-8 by TextStringToUTF8.
  return TextStringToUTF8(*b);
}

size_t Object::size() const {
  if (type() != ObjectType::Array) return 0;
  if (impl_->direct) return impl_->items.size();
  // A negative count from qpdf is clamped to 0.
  return guarded([&] { return static_cast<size_t>(std::max(0, impl_->handle.getArrayNItems())); }, size_t{0});
}

Object Object::at(size_t index) const {
  if (type() != ObjectType::Array) return Object();
  if (impl_->direct) return index < impl_->items.size() ? impl_->items[index] : Object();
  return guarded(
      [&] {
        // An index past the end gives a null Object, as in the direct branch.
        if (index >= static_cast<size_t>(std::max(0, impl_->handle.getArrayNItems()))) return Object();
        return impl_->child(impl_->handle.getArrayItem(static_cast<int>(index)));
      },
      Object());
}

std::vector<Object> Object::elements() const {
  if (type() != ObjectType::Array) return {};
  if (impl_->direct) return impl_->items;
  std::vector<Object> out;
  // Built one index at a time through at(), so each element is wrapped the same way a single
  // lookup would wrap it.
  size_t n = size();
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(at(i));
  return out;
}

// A key whose value is null counts as absent.
bool Object::has(const std::string& key) const { return !get(key).isNull(); }

Object Object::get(const std::string& key) const {
  ObjectType t = type();
  if (t != ObjectType::Dictionary && t != ObjectType::Stream) return Object();
  if (impl_->direct) {
    // A direct stream keeps its entries in its own dictionary Object.
    if (t == ObjectType::Stream) return impl_->dictionary.get(key);
    // A linear search; with duplicate keys the first one wins.
    for (const auto& [k, v] : impl_->entries) {
      if (k == key) return v;
    }
    return Object();
  }
  return guarded(
      [&] {
        QPDFObjectHandle dict = t == ObjectType::Stream ? impl_->handle.getDict() : impl_->handle;
        // Callers give keys without the slash that qpdf expects.
        const std::string name = "/" + key;
        if (impl_->reads) {
          // qpdf's test for a key reads the value it names: the value is
          // read here instead.
          const Object value = impl_->child(dict.getKey(name));
          // A value that reads as null, even after being read through reads, is answered as
          // absent.
          return value.isNull() ? Object() : value;
        }
        // qpdf answers a missing key with a null object made for it, with a
        // description of where it was looked for: asking first costs a
        // lookup, where most keys asked for are optional and absent.
        if (!dict.hasKey(name)) return Object();
        QPDFObjectHandle value = dict.getKey(name);
        if (value.isNull()) return Object();
        // Wrapped without reads, so further lookups go through qpdf.
        return Impl::wrap(value, impl_->owner);
      },
      Object());
}

std::vector<std::string> Object::keys() const {
  ObjectType t = type();
  if (t != ObjectType::Dictionary && t != ObjectType::Stream) return {};
  if (impl_->direct) {
    if (t == ObjectType::Stream) return impl_->dictionary.keys();
    std::vector<std::string> out;
    for (const auto& e : impl_->entries) out.push_back(e.first);
    return out;
  }
  return guarded(
      [&] {
        QPDFObjectHandle dict = t == ObjectType::Stream ? impl_->handle.getDict() : impl_->handle;
        std::vector<std::string> out;
        // Strips the slash, as name() does.
        auto add = [&](const std::string& k) { out.push_back(k.size() > 0 && k[0] == '/' ? k.substr(1) : k); };
        if (impl_->reads) {
          // A key whose value is null is no key; qpdf's list of keys reads
          // every value to tell, so the values are read here instead.
          for (const auto& [k, value] : dict.getDictAsMap())
            if (!impl_->child(value).isNull()) add(k);
          return out;
        }
        for (const std::string& k : dict.getKeys()) add(k);
        return out;
      },
      std::vector<std::string>());
}

std::optional<std::vector<std::pair<std::string, std::string>>> Object::glanceAtDictionary() const {
  // Only an unsettled reference read through reads can be glanced at. Once type() has settled it,
  // this answers nullopt.
  if (!impl_ || impl_->direct || !impl_->pending || !impl_->reads) return std::nullopt;
  return impl_->reads->glanceAtDictionary(impl_->handle.getObjGen());
}

std::vector<std::pair<std::string, Object>> Object::entries() const {
  ObjectType t = type();
  if (t != ObjectType::Dictionary && t != ObjectType::Stream) return {};
  if (impl_->direct) return t == ObjectType::Stream ? impl_->dictionary.entries() : impl_->entries;
  return guarded(
      [&] {
        QPDFObjectHandle dict = t == ObjectType::Stream ? impl_->handle.getDict() : impl_->handle;
        std::vector<std::pair<std::string, Object>> out;
        auto bare = [](const std::string& k) { return k.size() > 0 && k[0] == '/' ? k.substr(1) : k; };
        if (impl_->reads) {
          for (auto [k, value] : dict.getDictAsMap()) {
            // A reference stays unread (see ObjectReads); a direct null is no entry.
            if (!value.isIndirect() && value.isNull()) continue;
            out.emplace_back(bare(k), impl_->child(value));
          }
          return out;
        }
        // Without reads, each key is listed by qpdf and its value wrapped with the same owner.
        for (const std::string& k : dict.getKeys()) out.emplace_back(bare(k), Impl::wrap(dict.getKey(k), impl_->owner));
        return out;
      },
      std::vector<std::pair<std::string, Object>>());
}

Object Object::streamDictionary() const {
  if (type() != ObjectType::Stream) return Object();
  if (impl_->direct) return impl_->dictionary;
  // The dictionary is wrapped through child, like any value found in this object.
  return guarded([&] { return impl_->child(impl_->handle.getDict()); }, Object());
}

std::optional<std::string> Object::rawData() const {
  if (type() != ObjectType::Stream) return std::nullopt;
  if (impl_->direct) return impl_->data;
  return guarded(
      [&]() -> std::optional<std::string> {
        std::string out;
        // Raw means still filtered; qpdf decrypts regardless.
        if (!pipeBounded(impl_->handle, out, qpdf_dl_none)) return std::nullopt;
        return out;
      },
      std::optional<std::string>());
}

std::optional<std::string> Object::decodedData() const {
  if (type() != ObjectType::Stream) return std::nullopt;
  // A direct stream accepts the long keys, then the short ones. With no filter its data is already
  // plain.
  if (impl_->direct) {
    Object dict = impl_->dictionary;
    Object filters = dict.get("Filter");
    if (filters.isNull()) filters = dict.get("F");
    Object parms = dict.get("DecodeParms");
    if (parms.isNull()) parms = dict.get("DP");
    if (filters.isNull()) return impl_->data;
    return DecodeWithFilters(impl_->data, filters, parms);
  }
  return guarded(
      [&]() -> std::optional<std::string> {
        std::vector<std::string> filters;
        std::vector<Object> parms;
        filterLists(*this, &filters, &parms);
        // Checked before piping, because qpdf sizes its row buffers from these parameters.
        for (const Object& p : parms)
          if (!sensiblePredictor(p)) return std::nullopt;
        std::string out;
        // At this level qpdf decodes general and run-length filters but leaves lossy image filters
        // as they are.
        const auto filtered = pipeBounded(impl_->handle, out, qpdf_dl_specialized);
        if (!filtered) return std::nullopt;
        // qpdf leaves data it cannot decode (image filters, unknown
        // filters) as it is; that is not decoded data.
        if (!*filtered && !filters.empty()) return std::nullopt;
        return out;
      },
      std::optional<std::string>());
}

std::optional<Object::ImageFilterData> Object::dataForImageFilter() const {
  if (type() != ObjectType::Stream) return std::nullopt;
  Object dict = streamDictionary();
  std::vector<std::string> filters;
  std::vector<Object> parms;
  filterLists(dict, &filters, &parms);
  // Inline images name their filters only with F and DP, which filterLists does not read.
  if (impl_->direct && filters.empty()) {
    // Inline images name their filters with the short keys.
    Object f = dict.get("F");
    if (f.isName()) filters.push_back(*f.name());
    if (f.isArray()) {
      for (const Object& e : f.elements()) filters.push_back(e.name().value_or(""));
    }
    Object p = dict.get("DP");
    for (size_t i = 0; i < filters.size(); ++i)
      parms.push_back(p.isArray() ? p.at(i) : (filters.size() == 1 ? p : Object()));
  }
  ImageFilterData result;
  // With no filter or a non-image last filter, the data is fully decoded and no filter is named.
  if (filters.empty() || !isImageFilter(filters.back())) {
    auto data = decodedData();
    if (!data) return std::nullopt;
    result.data = std::move(*data);
    return result;
  }
  auto raw = rawData();
  if (!raw) return std::nullopt;
  result.filter = canonicalFilter(filters.back());
  // parms holds one entry per filter, so back() exists whenever filters is not empty.
  result.parms = parms.back();
  if (filters.size() == 1) {
    result.data = std::move(*raw);
    return result;
  }
  std::vector<Object> prefixFilters;
  std::vector<Object> prefixParms;
  // For example, [/FlateDecode /DCTDecode] gives the raw data Flate-decoded, filter DCTDecode and
  // parms taken from the last entry.
  for (size_t i = 0; i + 1 < filters.size(); ++i) {
    prefixFilters.push_back(Impl::makeName(filters[i]));
    prefixParms.push_back(parms[i]);
  }
  auto data = DecodeWithFilters(*raw, Impl::makeArray(prefixFilters), Impl::makeArray(prefixParms));
  if (!data) return std::nullopt;
  result.data = std::move(*data);
  return result;
}

ObjectId Object::id() const {
  // Direct values have no number and answer a default ObjectId.
  if (!impl_ || impl_->direct) return ObjectId{};
  if (impl_->readId.isIndirect()) return impl_->readId;
  QPDFObjGen og = impl_->handle.getObjGen();
  return ObjectId{og.getObj(), og.getGen()};
}

std::weak_ptr<const void> Object::fileInstance() const {
  // The weak pointer expires once the instance is let go. Objects from ParseDirectObject have no
  // owner and give an empty one.
  return impl_ ? std::weak_ptr<const void>(impl_->owner) : std::weak_ptr<const void>();
}

bool Object::sameObject(const Object& other) const {
  if (!impl_ || !other.impl_) return false;
  if (impl_ == other.impl_) return true;
  if (impl_->direct || other.impl_->direct) return false;
  ObjectId a = id();
  ObjectId b = other.id();
  // Numbered objects are the same only on the same instance: object 12 0 from two threads'
  // instances compares unequal.
  if (a.isIndirect() || b.isIndirect()) return a == b && impl_->owner == other.impl_->owner;
  return impl_->handle.isSameObjectAs(other.impl_->handle);
}

// ---- conversions to qpdf and decoding

QPDFObjectHandle ToQPDFHandle(const Object& object) {
  const auto& impl = object.impl();
  if (!impl) return QPDFObjectHandle::newNull();
  // A handle-based object hands back its handle unchanged; direct values are rebuilt recursively
  // below.
  if (!impl->direct) return impl->handle;
  switch (impl->type) {
    case ObjectType::Boolean:
      return QPDFObjectHandle::newBool(impl->boolean);
    case ObjectType::Integer:
      return QPDFObjectHandle::newInteger(impl->integer);
    case ObjectType::Real:
      // The real is written with six decimal places.
      return QPDFObjectHandle::newReal(impl->real, 6);
    case ObjectType::Name:
      return QPDFObjectHandle::newName("/" + canonicalFilter(impl->text));
    case ObjectType::String:
      return QPDFObjectHandle::newString(impl->text);
    case ObjectType::Operator:
      return QPDFObjectHandle::newOperator(impl->text);
    case ObjectType::Array: {
      std::vector<QPDFObjectHandle> items;
      for (const Object& e : impl->items) items.push_back(ToQPDFHandle(e));
      return QPDFObjectHandle::newArray(items);
    }
    case ObjectType::Dictionary: {
      std::map<std::string, QPDFObjectHandle> entries;
      for (const auto& [k, v] : impl->entries) entries["/" + k] = ToQPDFHandle(v);
      return QPDFObjectHandle::newDictionary(entries);
    }
    // Direct streams and nulls both become a qpdf null.
    default:
      return QPDFObjectHandle::newNull();
  }
}

std::optional<std::string> DecodeWithFilters(const std::string& data, const Object& filters, const Object& parms) {
  if (!sensiblePredictors(parms)) return std::nullopt;
  try {
    // A fresh empty PDF holds the stream, so direct data decodes without any file's instance.
    QPDF scratch;
    scratch.setSuppressWarnings(true);
    scratch.emptyPDF();
    QPDFObjectHandle stream = scratch.newStream();
    stream.replaceStreamData(data, ToQPDFHandle(filters), ToQPDFHandle(parms));
    std::string out;
    const auto filtered = pipeBounded(stream, out, qpdf_dl_specialized);
    if (!filtered) return std::nullopt;
    // Same rule as decodedData: data that qpdf left unfiltered while filters were named is no
    // decoded data. With no filters, the data comes back as given.
    if (!*filtered && !filters.isNull()) return std::nullopt;
    return out;
  } catch (...) {
    return std::nullopt;
  }
}

Object ParseDirectObject(const std::string& syntax) {
  try {
    // The parsed value has no owner; syntax that fails to parse gives a null Object.
    return Object::Impl::wrap(QPDFObjectHandle::parse(syntax), nullptr);
  } catch (...) {
    return Object();
  }
}

}  // namespace vq::pdf
