#pragma once
// The advances of an installed Type 1 face's characters, with its metrics
// and traits, kept between processes. Opening a Type 1 face reads and decrypts every glyph's program,
// which costs a short conversion more than measuring all of its text in it;
// the characters the face maps, with their advances, are written to the
// user's cache folder with a stamp of the font file and read back while the
// stamp holds.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/InstalledFonts.h"

namespace vq::text {

class FaceAdvances {
 public:
  // `advances` in character order (FontFace::characterAdvances).
  FaceAdvances(std::vector<std::pair<uint32_t, double>> advances, const FontMetrics& metrics, const FontTraits& traits)
      : advances_(std::move(advances)), metrics_(metrics), traits_(traits) {}
  // The advance at size 1 of a character the face has a glyph for, as
  // FontFace::advanceOfChar gives it; kNoGlyph for a character of the Basic
  // Multilingual Plane it has none for; nullopt for a character beyond that
  // plane the table does not hold (the face itself can tell).
  static constexpr double kNoGlyph = -1;
  std::optional<double> advance(uint32_t character) const;
  const std::vector<std::pair<uint32_t, double>>& advances() const { return advances_; }
  // The face's own, as FontFace gives them.
  const FontMetrics& metrics() const { return metrics_; }
  const FontTraits& traits() const { return traits_; }

 private:
  std::vector<std::pair<uint32_t, double>> advances_;
  FontMetrics metrics_;
  FontTraits traits_;
};

// Where the table of a face is kept ("face-advances-3-<hash>" in the user's
// cache folder); empty when there is no cache folder.
std::string FaceAdvancesPath(const InstalledFace& face);

// The table kept at `path` for the face, when it was written for that file
// and face index and the file's stamp still holds; nullopt otherwise (no
// file, another face's, damaged, or a font file changed since).
std::optional<FaceAdvances> ReadFaceAdvances(const std::string& path, const InstalledFace& face);

// Writes the table for the face with the font file's stamp, under a new name
// renamed into place; false when it cannot be written.
bool WriteFaceAdvances(const std::string& path, const InstalledFace& face, const FaceAdvances& table);

// The table of an installed face, kept for the process: read from the cache
// folder, or made from the face loaded and written there. nullptr for a face
// that is no Type 1 face (it opens cheaply) or cannot be loaded.
std::shared_ptr<const FaceAdvances> InstalledFaceAdvances(const InstalledFace& face);

// The metrics and traits of an installed face: from its kept table where it
// has one, else from the face loaded; nullopt when it cannot be loaded.
std::optional<FontMetrics> InstalledFaceMetrics(const InstalledFace& face);
std::optional<FontTraits> InstalledFaceTraits(const InstalledFace& face);

}  // namespace vq::text
