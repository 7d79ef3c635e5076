#pragma once
// The engine's access to a front beyond what a host sees: the exporter of
// its next conversions, given instead of the built-in choice for the
// destination type. Tests drive the fronts with exporters of their own
// through it; it is no part of the installed headers.
#include "exporter/VQPDFExporter.h"
#include "front/VQPapyrantFront.h"

namespace vq {

struct VQFrontAccess {
  // An empty factory restores the built-in choice.
  static void setExporterFactory(VQPapyrantFront& front, VQExporterFactory factory);
};

}  // namespace vq
