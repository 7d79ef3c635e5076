#include "platform/pdf/PdfDetachedReader.h"

#include <utility>

#include "platform/pdf/PdfDocumentImpl.h"
#include "platform/pdf/PdfFileSource.h"
#include "platform/pdf/PdfObjectImpl.h"
#include "platform/pdf/PdfObjectReads.h"

namespace vq::pdf {

struct DetachedReader::Impl {
  std::shared_ptr<QPDF> q;
  // Null where objects are read through qpdf (an encrypted file, or one
  // read from repaired bytes): they are then kept by this reader's own
  // instance, let go with it.
  std::unique_ptr<ObjectReads> reads;
};

DetachedReader::DetachedReader(const Document& document) : impl_(std::make_unique<Impl>()) {
  const Document::Impl& d = document.impl();
  try {
    impl_->q = OpenQPDF(d.path, d.passwordBytes, d.repairedBytes);
    if (!impl_->q->isEncrypted() && !d.repairedBytes)
      impl_->reads = std::make_unique<ObjectReads>(XrefIndex::of(*impl_->q), std::make_shared<PdfFileSource>(d.path),
                                                   *impl_->q, false);
  } catch (...) {
    impl_->reads.reset();
  }
}

DetachedReader::~DetachedReader() {
  // The reads hold objects of the instance: they go first.
  impl_->reads.reset();
}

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
    if (impl_->reads)
      if (auto handle = impl_->reads->read(og)) return Object::Impl::wrap(std::move(*handle), impl_->q);
    return Object::Impl::wrap(impl_->q->getObject(og), impl_->q);
  } catch (...) {
    return Object();
  }
}

}  // namespace vq::pdf
