/*
 * Builds and serialises a properties-only write item. The two factories set propertyWriteType to 1
 * or 2 and fill the records that type needs, and writeWithXMLWriter switches on that type to call
 * the matching utility writer. Any record a factory does not set keeps the default the constructor
 * gave it.
 */
#include "docx/capture/VQDocxProperty.h"

#include <fmt/format.h>

#include "office/docx/VQDocxUtilities.h"

namespace vq {

VQDocxProperty::VQDocxProperty()
    : pProperty(VQDocxUtilities::defaultPProperty()),
      rProperty(VQDocxUtilities::defaultRProperty()),
      sectProperty(VQDocxUtilities::defaultSectPropertyHiden()) {}

std::shared_ptr<VQDocxProperty> VQDocxProperty::NewWriteSectProperty(const VQDocx_SectPr& sectProperty) {
  auto item = std::make_shared<VQDocxProperty>();
  // Type 1 uses only sectProperty, so the paragraph and run records keep their defaults and are
  // never written.
  item->propertyWriteType = 1;
  item->sectProperty = sectProperty;
  return item;
}

std::shared_ptr<VQDocxProperty> VQDocxProperty::NewWrite1BlankParagraphWithProperty(const VQDocx_PPr& pProperty,
                                                                                    const VQDocx_RPr& rProperty,
                                                                                    const VQDocx_SectPr& sectProperty) {
  auto item = std::make_shared<VQDocxProperty>();
  item->propertyWriteType = 2;
  item->pProperty = pProperty;
  item->rProperty = rProperty;
  item->sectProperty = sectProperty;
  return item;
}

void VQDocxProperty::writeWithXMLWriter(XMLFileWriter& writer) {
  switch (propertyWriteType) {
    case 1:
      // The serialiser writes whatever record it is given; a hidden section
      // property must leave no trace in the body.
      if (sectProperty.shouldWrite) VQDocxUtilities::WriteSectProperty(sectProperty, writer);
      break;
    case 2:
      // The section record is passed on here whatever its shouldWrite flag says.
      VQDocxUtilities::Write1BlankParagraphWithProperty(pProperty, rProperty, sectProperty, writer);
      break;
    default:
      break;
  }
}

std::string VQDocxProperty::description() const {
  return fmt::format("<{}: {}:[propertyWriteType:{}]>", className(), fmt::ptr(this), propertyWriteType);
}

std::shared_ptr<VQDocxObject> VQDocxProperty::cloneObject() const {
  // Copies field by field into a fresh item, so any field added to the class must also be copied
  // here.
  auto copy = std::make_shared<VQDocxProperty>();
  copy->propertyWriteType = propertyWriteType;
  copy->pProperty = pProperty;
  copy->rProperty = rProperty;
  copy->sectProperty = sectProperty;
  return copy;
}

}  // namespace vq
