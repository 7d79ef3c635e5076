/*
 * Gives a text-path picture run its display frame, a deep copy, and its VML shape output. The
 * frame and every written measure come from pictInfo. Without pictInfo the frame is zero and
 * writing uses a default-constructed info. Writing opens a shape, builds its style string, and
 * writes fill and stroke. It then writes an extrusion element and a textpath holding the run's
 * text with a style taken from its run properties, and closes the shape with page wrap.
 */
#include "docx/capture/VQDocxRunTextPath.h"

#include <fmt/format.h>

#include <cmath>

#include "docx/capture/VQDocxMeasures.h"
#include "office/VQOpenXMLNameSpace.h"
#include "office/XMLFileWriter.h"
#include "office/docx/VQDocxUtilities.h"

namespace vq {

Rect VQDocxRunTextPath::displayRect() const {
  if (!pictInfo) return RectZero;
  return RectMake(pictInfo->displayX, pictInfo->displayY, pictInfo->displayWidth, pictInfo->displayHeight);
}

std::shared_ptr<VQDocxObject> VQDocxRunTextPath::cloneObject() const {
  auto copy = std::make_shared<VQDocxRunTextPath>();
  copyPictFieldsTo(*copy);
  copy->runText = runText;
  if (pictInfo) {
    std::unique_ptr<VQDocxRunPictInfo> info = pictInfo->copy();
    // copy() returns the base info type, so the cast relies on the copy having the text-path
    // info's own dynamic type.
    copy->pictInfo = std::shared_ptr<VQDocxTextPathInfo>(static_cast<VQDocxTextPathInfo*>(info.release()));
  }
  return copy;
}

void VQDocxRunTextPath::writeWithXMLWriter(XMLFileWriter& writer) {
  const auto& v = gl_namespace_xmlns_v;
  // Taken by value, so the shape is still written when pictInfo is null.
  const VQDocxTextPathInfo info = pictInfo ? *pictInfo : VQDocxTextPathInfo();
  // A measure that is no number is written as 0: Word refuses "nan".
  using docxmeasure::finiteOr;

  WriteShapeStart(writer, "TextPath 1", "_x0000_t136");
  std::string style = fmt::format("position:{};left:{:.2f};text-align:{};", "absolute", 0.0, "left");
  style += fmt::format("margin-left:{:.2f}pt;margin-top:{:.2f}pt;",
                       finiteOr(writtenLeft(info.displayX, std::fabs(info.displayWidth))), finiteOr(info.displayY));
  // Width and height are written as magnitudes, and writtenLeft is handed the width's magnitude to
  // match.
  style += fmt::format("width:{:.2f}pt;height:{:.2f}pt;", std::fabs(finiteOr(info.displayWidth)),
                       std::fabs(finiteOr(info.displayHeight)));
  style += fmt::format("mso-position-horizontal-relative:{};mso-position-vertical-relative:{};", "page", "page");
  // Only a nonzero finite rotation is written, rounded to whole degrees: 45.6 gives "rotation:46".
  if (info.rotation != 0 && std::isfinite(info.rotation)) style += fmt::format("rotation:{:.0f};", info.rotation);
  if (info.flipX && info.flipY) style += "flip:x y;";
  else if (info.flipX) style += "flip:x;";
  else if (info.flipY) style += "flip:y;";
  // z-index is the style's last entry, so it takes no trailing semicolon.
  style += fmt::format("z-index:{}", pictZIndex);
  writer.writeAttribute("style", style);
  WriteShapeFillAndStroke(writer, info.filled, info.fillcolorString(), info.stroked, info.strokeweight,
                          info.strokecolorString());
  writer.writeStartElementWithNamespace(gl_namespace_xmlns_o, "extrusion");
  writer.writeAttributeWithNamespace(v, "ext", "view");
  writer.writeAttribute("autorotationcenter", "t");
  writer.writeEndElement();
  writer.writeStartElementWithNamespace(v, "textpath");
  writer.writeAttribute("style", VQDocxUtilities::TextPathStyleForRProperty(rProperty()));
  writer.writeAttribute("string", runText);
  writer.writeEndElement();
  WritePageWrapAndEndShape(writer);
}

}  // namespace vq
