/*
 * Keeps each font's code readings in most-recently-shown order: a lookup moves its font to the
 * front, and a new font replaces an expired entry or the oldest.
 */
#include "pdf/VQPDFCodeReadings.h"

#include <algorithm>

namespace vq {

std::shared_ptr<VQPDFCodeReadings::Font> VQPDFCodeReadings::of(const std::shared_ptr<VQPDFFont>& font) {
  for (size_t k = 0; k < fonts_.size(); ++k) {
    if (fonts_[k]->address != font.get() || fonts_[k]->font.expired()) continue;
    // Rotating entries 0..k brings entry k to the front and shifts the earlier ones back by one.
    if (k > 0)
      std::rotate(fonts_.begin(), fonts_.begin() + static_cast<std::ptrdiff_t>(k),
                  fonts_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
    return fonts_.front();
  }
  // A font that went leaves its place first.
  const auto gone = std::find_if(fonts_.begin(), fonts_.end(), [](const auto& f) { return f->font.expired(); });
  if (gone != fonts_.end()) fonts_.erase(gone);
  else if (fonts_.size() >= kFontsKept) fonts_.pop_back();
  auto made = std::make_shared<Font>();
  made->font = font;
  made->address = font.get();
  fonts_.insert(fonts_.begin(), made);
  return made;
}

}  // namespace vq
