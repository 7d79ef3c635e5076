#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <deque>
#include <set>

#include "platform/pdf/PdfDetachedReader.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfObjectImpl.h"
#include "support/TestSupport.h"

using vq::pdf::DetachedReader;
using vq::pdf::Document;
using vq::pdf::Object;

namespace {

// A document whose catalog reaches objects of every kind through
// references, some of them nested in direct arrays and dictionaries.
void writeFixture(const std::string& path, qpdf_object_stream_e objectStreams) {
  QPDF q;
  q.emptyPDF();
  auto make = [&](const std::string& text) { return q.makeIndirectObject(QPDFObjectHandle::parse(text)); };
  QPDFObjectHandle leaf = make("<< /Kind /Leaf /Text (a \\(string\\) with \\\\ escapes) /Hex <00ff10> >>");
  QPDFObjectHandle number = make("3.25");
  QPDFObjectHandle array = make("[1 2.5 /Name true null (x)]");
  array.appendItem(leaf);
  QPDFObjectHandle holder = make("<< /Nested << /Deeper [ << /Z 1 >> ] >> >>");
  holder.getKey("/Nested").replaceKey("/Leaf", leaf);
  holder.replaceKey("/Number", number);
  holder.replaceKey("/Array", array);
  holder.replaceKey("/Stream", q.makeIndirectObject(q.newStream("0 0 m 1 1 l S")));
  q.getRoot().replaceKey("/Holder", holder);
  QPDFWriter w(q, path.c_str());
  w.setStaticID(true);
  w.setObjectStreamMode(objectStreams);
  w.write();
}

// Every object the catalog reaches, read through a detached reader, against
// the same object as qpdf reads it: alike, references inside named by their
// numbers and not followed.
void expectEveryReachedObjectAlike(const std::string& path, const std::string& password) {
  auto document = Document::open(path, password);
  ASSERT_TRUE(document);
  QPDF q;
  q.processFile(path.c_str(), password.c_str());
  DetachedReader reader(*document);
  std::set<QPDFObjGen> seen;
  std::deque<Object> pending{reader.catalog()};
  ASSERT_TRUE(pending.front().isDictionary());
  const QPDFObjGen root = q.getTrailer().getKey("/Root").getObjGen();
  seen.insert(root);
  std::deque<QPDFObjGen> ids{root};
  while (!pending.empty()) {
    const Object object = pending.front();
    const QPDFObjGen og = ids.front();
    pending.pop_front();
    ids.pop_front();
    ASSERT_TRUE(object.impl());
    EXPECT_EQ(object.impl()->handle.unparseResolved(), q.getObject(og).unparseResolved()) << og.unparse(' ');
    // The references it holds, found without resolving them.
    std::vector<QPDFObjectHandle> inner{object.impl()->handle.isStream() ? object.impl()->handle.getDict()
                                                                         : object.impl()->handle};
    for (size_t k = 0; k < inner.size(); ++k) {
      QPDFObjectHandle h = inner[k];
      if (k > 0 && h.isIndirect()) {
        if (!seen.insert(h.getObjGen()).second) continue;
        pending.push_back(reader.resolve(Object::Impl::wrap(h, object.impl()->owner)));
        ids.push_back(h.getObjGen());
        continue;
      }
      if (h.isArray())
        for (int i = 0; i < h.getArrayNItems(); ++i) inner.push_back(h.getArrayItem(i));
      else if (h.isDictionary())
        for (const auto& key : h.getKeys()) inner.push_back(h.getKey(key));
    }
  }
  EXPECT_GE(seen.size(), 5u);
}

}  // namespace

TEST(DetachedReader, ReadsObjectsAsQpdfDoes) {
  vqtest::ScratchDir dir;
  struct Case {
    const char* name;
    qpdf_object_stream_e objectStreams;
  };
  for (const Case c : {Case{"plain", qpdf_o_disable}, Case{"object streams", qpdf_o_generate}}) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir / (std::string(c.name) + ".pdf")).string();
    writeFixture(path, c.objectStreams);
    expectEveryReachedObjectAlike(path, "");
  }
}

TEST(DetachedReaderCorpus, ReadsObjectsAsQpdfDoes) {
  // Object streams written by a producer, and an encrypted file, whose
  // objects the reader leaves to qpdf to decrypt.
  for (const auto& [name, password] : {std::pair{"columns-multicol.pdf", ""}, {"encrypted-aes128-user.pdf", "user"}}) {
    SCOPED_TRACE(name);
    expectEveryReachedObjectAlike(vqtest::corpusFile(name).string(), password);
  }
}
