/*
 * Builds a one-page PDF in memory with qpdf, writes it into a scratch directory and reopens it
 * through the engine's PDF layer, so tests read font dictionaries as the engine reads a real file.
 * Fonts are gathered into one /Font dictionary by addFont and must all be added before the first
 * fonts() call, since later additions never reach the file already opened. The free functions swap
 * the installed-font provider for a fixed list and decode a whole byte string with a font.
 */
#include "FontFixture.h"

#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

namespace vqtest {

// emptyPDF leaves a document without pages, so fonts() adds the single page that carries the /Font
// resources.
FontFixture::FontFixture() : qpdf_(std::make_unique<QPDF>()) {
  qpdf_->emptyPDF();
  fontDict_ = QPDFObjectHandle::newDictionary();
}

QPDFObjectHandle FontFixture::parse(const std::string& text) { return QPDFObjectHandle::parse(qpdf_.get(), text); }

QPDFObjectHandle FontFixture::stream(const std::string& data, const std::string& dictionary) {
  QPDFObjectHandle s = QPDFObjectHandle::newStream(qpdf_.get(), data);
  QPDFObjectHandle extra = parse(dictionary);
  for (const auto& key : extra.getKeys()) s.getDict().replaceKey(key, extra.getKey(key));
  return s;
}

void FontFixture::addFont(const std::string& key, QPDFObjectHandle font) {
  // Each font becomes an indirect object, as fonts are in real files; adding under a used key
  // replaces the earlier font.
  fontDict_.replaceKey("/" + key, qpdf_->makeIndirectObject(font));
}

vq::pdf::Object FontFixture::fonts() {
  if (!document_) {
    QPDFObjectHandle page = parse("<< /Type /Page /MediaBox [0 0 200 200] >>");
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/Font", fontDict_);
    page.replaceKey("/Resources", resources);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(qpdf_.get(), "BT ET"));
    QPDFPageDocumentHelper(*qpdf_).addPage(qpdf_->makeIndirectObject(page), false);
    std::string path = (dir_ / "fonts.pdf").string();
    QPDFWriter writer(*qpdf_, path.c_str());
    writer.write();
    vq::pdf::OpenError error{};
    document_ = vq::pdf::Document::open(path, "", &error);
    EXPECT_TRUE(document_) << "fixture PDF did not open";
    // document_ stays empty here, so a later call writes and opens the file again.
    if (!document_) return vq::pdf::Object();
  }
  auto page = document_->page(1);
  return page ? page->resources().get("Font") : vq::pdf::Object();
}

}  // namespace vqtest

#include "platform/text/InstalledFonts.h"

namespace vqtest {

namespace {
class ListedFaces : public vq::text::FontProvider {
 public:
  explicit ListedFaces(std::vector<vq::text::InstalledFace> faces) : faces_(std::move(faces)) {}
  // Returns a copy of the list on each call.
  std::vector<vq::text::InstalledFace> faces() const override { return faces_; }

 private:
  std::vector<vq::text::InstalledFace> faces_;
};
}  // namespace

void useInstalledFaces(const std::vector<std::array<const char*, 4>>& faces) {
  std::vector<vq::text::InstalledFace> listed;
  for (const auto& [family, style, full, ps] : faces)
    listed.push_back({family, style, full, ps, "/nonexistent.ttf", 0});
  useInstalledFaceFiles(std::move(listed));
}

void useInstalledFaceFiles(std::vector<vq::text::InstalledFace> faces) {
  vq::text::InstalledFonts::setProvider(std::make_shared<ListedFaces>(std::move(faces)));
}

void useFakeInstalledFonts() {
  // Set anew for every test: a test of its own list may have run before.
  useInstalledFaces({{"Liberation Sans", "Regular", "Liberation Sans", "LiberationSans"},
                     {"Liberation Sans", "Bold", "Liberation Sans Bold", "LiberationSans-Bold"},
                     {"Liberation Serif", "Regular", "Liberation Serif", "LiberationSerif"},
                     {"Liberation Mono", "Regular", "Liberation Mono", "LiberationMono"}});
}

std::string decodeAll(const vq::VQPDFFont& font, const std::string& bytes) {
  std::string out;
  size_t i = 0;
  while (i < bytes.size()) {
    auto c = font.getNextChar(std::string_view(bytes).substr(i));
    out += c.text;
    // The loop ends only if each call consumes at least one byte.
    i += c.bytesUsed;
  }
  return out;
}

}  // namespace vqtest
