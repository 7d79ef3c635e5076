/*
 * Builds, writes, describes and clones tab runs. RunTapWithTabPostion records the stop and the
 * width the tab covers. writeWithXMLWriter writes the run properties and an empty w:tab element,
 * leaving the stop itself to whoever writes the paragraph. cloneObject copies the run fields and
 * then both measures.
 */
#include "docx/capture/VQDocxRunTab.h"

#include <fmt/format.h>

#include "office/VQOpenXMLNameSpace.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {

// Only the two measures are set; the run properties are those of a newly made run.
std::shared_ptr<VQDocxRunTab> VQDocxRunTab::RunTapWithTabPostion(double tabPostion, double tabWidth) {
  auto tab = std::make_shared<VQDocxRunTab>();
  tab->tabPostion = tabPostion;
  tab->tabWidth = tabWidth;
  return tab;
}

void VQDocxRunTab::writeWithXMLWriter(XMLFileWriter& writer) {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "r");
  VQDocxUtilities::WriteRProperty(rProperty(), writer);
  // The tab element is empty and carries no position; the jump comes from the paragraph's tab
  // stops.
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "tab");
  writer.writeEndElement();
  writer.writeEndElement();
}

std::string VQDocxRunTab::description() const {
  return fmt::format("<{}: {}: {:f} {:f}>", className(), fmt::ptr(this), tabPostion, tabWidth);
}

std::shared_ptr<VQDocxObject> VQDocxRunTab::cloneObject() const {
  auto copy = std::make_shared<VQDocxRunTab>();
  // The run's own fields are copied first, then the two tab measures.
  copyRunFieldsTo(*copy);
  copy->tabPostion = tabPostion;
  copy->tabWidth = tabWidth;
  return copy;
}

}  // namespace vq
