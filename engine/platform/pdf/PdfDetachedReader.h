#pragma once
// Reads objects of a document for a walk over many objects that no page
// needs (an outline's items and the destinations they name). qpdf keeps
// every object it has read for the life of its instance, and to read one
// object of an object stream it reads all of them (a hundred or more): such
// a walk through a document's own instance would leave most objects of a
// long document in memory, and cost the reading of them all. This reader
// parses each object it is asked for alone, from the file or from its
// object stream decoded once for the objects that follow it there, and
// keeps none of them: what it hands out lives as long as its caller holds
// it.
#include <memory>
#include <string>

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfObject.h"

namespace vq::pdf {

class DetachedReader {
 public:
  // Reads through an instance of its own, let go with the reader.
  explicit DetachedReader(const Document& document);
  ~DetachedReader();
  DetachedReader(const DetachedReader&) = delete;
  DetachedReader& operator=(const DetachedReader&) = delete;

  // The document's catalog, read here.
  Object catalog();
  // An entry of a dictionary as it is written: a reference stays one, where
  // Object::get would read what it names through the instance that holds
  // the dictionary. Null when absent.
  Object entry(const Object& dictionary, const std::string& key);
  // The entry, read here when it is a reference.
  Object get(const Object& dictionary, const std::string& key) { return resolve(entry(dictionary, key)); }
  // `object` itself when it is no reference; else the object it refers to,
  // read here. References inside what it returns stay references: their
  // id() names them, and they are read by handing them back to resolve().
  Object resolve(const Object& object);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vq::pdf
