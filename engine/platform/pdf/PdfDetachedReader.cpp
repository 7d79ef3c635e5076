#include "platform/pdf/PdfDetachedReader.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/pdf/PdfDocumentImpl.h"
#include "platform/pdf/PdfFileSource.h"
#include "platform/pdf/PdfObjectImpl.h"

namespace vq::pdf {

namespace {

// An object stream lists at most this many objects here; a larger /N is
// taken as damage, and its objects are read by qpdf.
constexpr long long kMostObjectsInAStream = 1 << 20;

std::optional<long long> integerToken(QPDFTokenizer& tokenizer, const std::shared_ptr<InputSource>& input) {
  const QPDFTokenizer::Token token = tokenizer.readToken(input, "");
  if (token.getType() != QPDFTokenizer::tt_integer) return std::nullopt;
  try {
    return std::stoll(token.getValue());
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

struct DetachedReader::Impl {
  std::shared_ptr<QPDF> q;
  // False where objects are read through qpdf (an encrypted file, whose
  // strings qpdf decrypts as it reads them, or one read from repaired
  // bytes): they are then kept by this reader's own instance, let go with it.
  bool detached = false;
  std::map<QPDFObjGen, QPDFXRefEntry> xref;
  std::shared_ptr<InputSource> file;

  // The object streams read last, most recent first: objects asked for one
  // after another (an item, then its destination) lie in a few streams side
  // by side. Each is decoded and its list of objects read once while kept.
  struct ObjectStream {
    int number = 0;
    std::shared_ptr<InputSource> data;               // null for a stream that cannot be read
    std::vector<std::pair<int, long long>> objects;  // object number, offset from `first`
    long long first = 0;
  };
  static constexpr size_t kStreamsKept = 8;
  std::vector<ObjectStream> streams;

  // The object stream `number`, read now unless kept; null data when it
  // cannot be read.
  const ObjectStream& loadStream(int number) {
    for (size_t k = 0; k < streams.size(); ++k) {
      if (streams[k].number != number) continue;
      std::rotate(streams.begin(), streams.begin() + static_cast<std::ptrdiff_t>(k),
                  streams.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      return streams.front();
    }
    if (streams.size() >= kStreamsKept) streams.pop_back();
    streams.insert(streams.begin(), readStream(number));
    return streams.front();
  }

  ObjectStream readStream(int number) {
    ObjectStream out;
    out.number = number;
    QPDFObjectHandle s = q->getObject(number, 0);
    if (!s.isStream()) return out;
    QPDFObjectHandle dict = s.getDict();
    QPDFObjectHandle n = dict.getKey("/N"), first = dict.getKey("/First");
    if (!n.isInteger() || !first.isInteger() || n.getIntValue() < 0 || n.getIntValue() > kMostObjectsInAStream ||
        first.getIntValue() < 0)
      return out;
    const std::optional<std::string> data = Object::Impl::wrap(s, q).decodedData();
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

  // The object parsed alone; nullopt where qpdf is to read it (a stream, or
  // bytes that are not where the cross-reference puts them).
  std::optional<QPDFObjectHandle> readDetached(QPDFObjGen og) {
    const auto entry = xref.find(og);
    if (entry == xref.end()) return std::nullopt;
    QPDFTokenizer tokenizer;
    bool empty = false;
    const std::string description = "object " + og.unparse(' ');
    if (entry->second.getType() == 1) {
      file->seek(entry->second.getOffset(), SEEK_SET);
      const auto number = integerToken(tokenizer, file), generation = integerToken(tokenizer, file);
      const QPDFTokenizer::Token keyword = tokenizer.readToken(file, description);
      if (number != og.getObj() || generation != og.getGen() || keyword.getType() != QPDFTokenizer::tt_word ||
          keyword.getValue() != "obj")
        return std::nullopt;
      QPDFObjectHandle object = QPDFObjectHandle::parse(file, description, tokenizer, empty, nullptr, q.get());
      const QPDFTokenizer::Token next = tokenizer.readToken(file, description, true);
      if (empty || (next.getType() == QPDFTokenizer::tt_word && next.getValue() == "stream")) return std::nullopt;
      return object;
    }
    if (entry->second.getType() != 2 || og.getGen() != 0) return std::nullopt;
    const ObjectStream& stream = loadStream(entry->second.getObjStreamNumber());
    if (!stream.data) return std::nullopt;
    const size_t index = static_cast<size_t>(std::max(entry->second.getObjStreamIndex(), 0));
    std::optional<long long> offset;
    if (index < stream.objects.size() && stream.objects[index].first == og.getObj()) {
      offset = stream.objects[index].second;
    } else {
      for (const auto& [object, at] : stream.objects)
        if (object == og.getObj()) offset = at;
    }
    if (!offset) return std::nullopt;
    stream.data->seek(stream.first + *offset, SEEK_SET);
    QPDFObjectHandle object = QPDFObjectHandle::parse(stream.data, description, tokenizer, empty, nullptr, q.get());
    if (empty) return std::nullopt;
    return object;
  }
};

DetachedReader::DetachedReader(const Document& document) : impl_(std::make_unique<Impl>()) {
  const Document::Impl& d = document.impl();
  try {
    impl_->q = OpenQPDF(d.path, d.passwordBytes, d.repairedBytes);
    if (!impl_->q->isEncrypted() && !d.repairedBytes) {
      impl_->xref = impl_->q->getXRefTable();
      impl_->file = std::make_shared<PdfFileSource>(d.path);
      impl_->detached = true;
    }
  } catch (...) {
    impl_->detached = false;
  }
}

DetachedReader::~DetachedReader() = default;

Object DetachedReader::catalog() {
  if (!impl_->q) return Object();
  try {
    return resolve(Object::Impl::wrap(impl_->q->getTrailer().getKey("/Root"), impl_->q));
  } catch (...) {
    return Object();
  }
}

Object DetachedReader::entry(const Object& dictionary, const std::string& key) {
  const auto& impl = dictionary.impl();
  if (!impl || impl->direct || !dictionary.isDictionary()) return dictionary.get(key);
  try {
    QPDFObjectHandle dict = impl->handle.isStream() ? impl->handle.getDict() : impl->handle;
    return Object::Impl::wrap(dict.getKey("/" + key), impl->owner);
  } catch (...) {
    return Object();
  }
}

Object DetachedReader::resolve(const Object& object) {
  const ObjectId id = object.id();
  if (!id.isIndirect()) return object;
  if (!impl_->q) return Object();
  const QPDFObjGen og(id.number, id.generation);
  try {
    if (impl_->detached)
      if (auto handle = impl_->readDetached(og)) return Object::Impl::wrap(std::move(*handle), impl_->q);
    return Object::Impl::wrap(impl_->q->getObject(og), impl_->q);
  } catch (...) {
    return Object();
  }
}

}  // namespace vq::pdf
