#pragma once
// Link annotations: drawn only from an appearance stream when they have one.
#include <optional>
#include <string>

#include "pdf/annots/VQPDFAnnot.h"

namespace vq {

class VQPDFAnnotLink : public VQPDFAnnot {
 public:
  std::shared_ptr<VQPDFAnnot> copy() const override { return std::make_shared<VQPDFAnnotLink>(*this); }
  // A link without an appearance stream draws nothing, whatever else it
  // says: only its kind is kept. A long document's links (a table of
  // contents, every reference of a manual) are mostly such, a dozen
  // entries read from each in vain.
  void initWithPDFDictionary(const pdf::Object& dictionary) override {
    if (dictionary.get("AP").isDictionary()) {
      VQPDFAnnot::initWithPDFDictionary(dictionary);
      return;
    }
    initWithoutAppearance();
  }
  // The link as a dictionary without an appearance stream reads.
  void initWithoutAppearance() { type = "Link"; }
  // Whether `dictionary` is, by a glance at its syntax alone (see
  // pdf::Object::glanceAtDictionary), a link without an appearance entry,
  // which initWithoutAppearance reads as reading it would: false where
  // the glance cannot tell.
  static bool GlancesWithoutAppearance(const pdf::Object& dictionary) {
    const auto keys = dictionary.glanceAtDictionary();
    if (!keys) return false;
    bool link = false;
    for (const auto& [key, name] : *keys) {
      if (key == "AP" || (key == "Type" && name != "Annot")) return false;
      if (key == "Subtype") link = name == "Link";
    }
    return link;
  }
  std::optional<std::string> destination;
  std::optional<std::string> URL;
};

}  // namespace vq
