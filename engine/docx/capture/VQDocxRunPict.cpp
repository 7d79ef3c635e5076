/*
 * Writes the VML frame shared by floating drawing runs and clones them. A drawing opens its shape
 * with WriteShapeStart, adds fill and stroke attributes with WriteShapeFillAndStroke while the
 * shape's start tag is still open, writes its own content, and closes with
 * WritePageWrapAndEndShape. The calls pair: the run, picture and shape opened at the start are the
 * three elements ended after the wrap. Clones carry the run fields plus the stacking order and the
 * right-to-left page width.
 */
#include "docx/capture/VQDocxRunPict.h"

#include <fmt/format.h>

#include <cmath>

#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {

std::string VQDocxRunPict::description() const {
  return fmt::format("<{}: {}:[pdfScanIndex:{}]>", className(), fmt::ptr(this), static_cast<int64_t>(pdfScanIndex()));
}

std::shared_ptr<VQDocxObject> VQDocxRunPict::cloneObject() const {
  auto copy = std::make_shared<VQDocxRunPict>();
  // Copies the run's fields first, then the two picture fields, so a drawing kind can reuse it for
  // the base part of its own copy.
  copyPictFieldsTo(*copy);
  return copy;
}

void VQDocxRunPict::copyPictFieldsTo(VQDocxRunPict& to) const {
  copyRunFieldsTo(to);
  to.pictZIndex = pictZIndex;
  to.rightToLeftPageWidth = rightToLeftPageWidth;
}

void VQDocxRunPict::WriteShapeFillAndStroke(XMLFileWriter& writer, bool filled,
                                            const std::optional<std::string>& fillcolor, bool stroked,
                                            double strokeweight, const std::optional<std::string>& strokecolor) {
  // VML writes its booleans as "t" and "f"; the fill colour is written only for a filled shape
  // that has one.
  writer.writeAttribute("filled", filled ? "t" : "f");
  if (filled && fillcolor) writer.writeAttribute("fillcolor", *fillcolor);
  writer.writeAttribute("stroked", stroked ? "t" : "f");
  // An unstroked shape gets neither a weight nor a colour. A stroked one has its weight rounded to
  // whole points: 0.6 gives "1pt" and 1.4 gives "1pt".
  if (!stroked) return;
  // A weight that is no number is written as 0: Word refuses "nan".
  writer.writeAttribute("strokeweight", fmt::format("{:.0f}pt", std::isfinite(strokeweight) ? strokeweight : 0.0));
  if (strokecolor) writer.writeAttribute("strokecolor", *strokecolor);
}

void VQDocxRunPict::WriteShapeStart(XMLFileWriter& writer, const char* id, const char* shapeType) const {
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "r");
  VQDocxUtilities::WriteRProperty(rProperty(), writer);
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w, "pict");
  // Without a shape type the element is a plain rect carrying only its id.
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_v, shapeType ? "shape" : "rect");
  writer.writeAttribute("id", id);
  // A rect ends here. A typed shape also names its type as o:spid, and references it in "type"
  // with a leading "#".
  if (!shapeType) return;
  writer.writeAttributeWithNamespace(gl_namespace_xmlns_o, "spid", shapeType);
  writer.writeAttribute("type", std::string("#") + shapeType);
}

void VQDocxRunPict::WritePageWrapAndEndShape(XMLFileWriter& writer) {
  // Both anchors point to the page, so the drawing's offsets count from the page's edges rather
  // than from the paragraph.
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_w10, "wrap");
  writer.writeAttribute("anchorx", "page");
  writer.writeAttribute("anchory", "page");
  writer.writeEndElement();
  writer.writeEndElement();  // shape
  writer.writeEndElement();  // pict
  writer.writeEndElement();  // r
}

}  // namespace vq
