/*
 * Rasterises PDF pages in grey through pdftoppm, reads them back as PGM, shrinks them by area
 * averaging and scores how alike two of them are with a mean structural similarity built from
 * summed-area tables. ComparePages ties these together: it resizes both pages to the source's
 * shape, scores the output against the source and a white page against the source, and turns the
 * two scores into a gain. PlacedWords stands apart: it parses pdftotext's bounding-box output into
 * one page's words and their boxes.
 */
#include "support/PageLikeness.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace vqtest {

GreyImage ReadPGM(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  GreyImage image;
  int most = 0;
  in >> magic >> image.width >> image.height >> most;
  // The header is read as four tokens separated by white space; this consumes the single
  // white-space byte that ends it, so the next read starts at the first pixel byte.
  in.get();
  // Only P5 with a maximum of 255 is accepted; any other header, a short file or a missing file
  // yields a default image of width 0.
  if (!in || magic != "P5" || most != 255 || image.width <= 0 || image.height <= 0) return {};
  std::string bytes(static_cast<size_t>(image.width) * image.height, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!in) return {};
  image.pixels.reserve(bytes.size());
  for (const char b : bytes) image.pixels.push_back(static_cast<unsigned char>(b));
  return image;
}

// Each page takes one pdftoppm run, and -singlefile makes it write exactly `<stem>-<page>.pgm`,
// the name read back. One page that fails empties the whole result, so callers never get a partial
// list; a page count of 0 also gives none.
std::vector<GreyImage> RenderGreyPages(const fs::path& pdf, const fs::path& stem, int dpi) {
  std::vector<GreyImage> pages;
  const int count = pdfPageCount(pdf);
  for (int page = 1; page <= count; ++page) {
    const std::string name = fmt::format("{}-{}", stem.string(), page);
    runCommand(fmt::format("pdftoppm -gray -r {0} -f {1} -l {1} -singlefile '{2}' '{3}' 2> /dev/null", dpi, page,
                           pdf.string(), name));
    GreyImage image = ReadPGM(name + ".pgm");
    if (image.width == 0) return {};
    pages.push_back(std::move(image));
  }
  return pages;
}

GreyImage Resized(const GreyImage& image, int width, int height) {
  if (image.width == width && image.height == height) return image;
  GreyImage out{width, height, std::vector<double>(static_cast<size_t>(width) * height)};
  // sx and sy are how many source pixels one output pixel spans. For 1000 pixels brought to 300,
  // sx is about 3.333, so output column 1 covers [3.333, 6.667): column 3 weighs 0.667, columns 4
  // and 5 weigh 1, column 6 weighs 0.667, and the weighted sum is divided by their total of 3.333.
  const double sx = static_cast<double>(image.width) / width, sy = static_cast<double>(image.height) / height;
  // The share of source pixel `k` that the span [from, to) covers.
  auto overlap = [](double from, double to, int k) {
    return std::max(0.0, std::min(to, k + 1.0) - std::max(from, 1.0 * k));
  };
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double sum = 0, area = 0;
      for (int v = static_cast<int>(y0); v < std::min(image.height, static_cast<int>(std::ceil(y1))); ++v)
        for (int u = static_cast<int>(x0); u < std::min(image.width, static_cast<int>(std::ceil(x1))); ++u) {
          const double w = overlap(y0, y1, v) * overlap(x0, x1, u);
          sum += w * image.at(u, v);
          area += w;
        }
      // A pixel that covers no source area reads as white.
      out.pixels[static_cast<size_t>(y) * width + x] = area > 0 ? sum / area : 255;
    }
  }
  return out;
}

namespace {

// Sums over every window, from a table of sums of the rectangles that start
// at the top left corner.
class WindowSums {
 public:
  // sums_ has an extra row and column of zeros at index 0, so sums_[index(x, y)] holds the sum of
  // f over every pixel left of column x and above row y, filled from the three neighbours already
  // computed. f gets the pixel of `other` at the same place, or 0 without one, which is how the
  // cross products for the covariance are summed.
  WindowSums(const GreyImage& image, int window, double (*f)(double, double), const GreyImage* other = nullptr)
      : w_(image.width + 1), window_(window), sums_(static_cast<size_t>(w_) * (image.height + 1), 0.0) {
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        sums_[index(x + 1, y + 1)] = f(image.at(x, y), other ? other->at(x, y) : 0) + sums_[index(x, y + 1)] +
                                     sums_[index(x + 1, y)] - sums_[index(x, y)];
  }
  // The mean over the window whose top left pixel is (x, y).
  double mean(int x, int y) const {
    // Inclusion and exclusion over four corners; x + window and y + window must stay within the
    // image, which StructuralSimilarity keeps by visiting only the across by down window
    // positions.
    const int r = x + window_, b = y + window_;
    return (sums_[index(r, b)] - sums_[index(x, b)] - sums_[index(r, y)] + sums_[index(x, y)]) / (window_ * window_);
  }

 private:
  size_t index(int x, int y) const { return static_cast<size_t>(y) * w_ + x; }
  int w_, window_;
  std::vector<double> sums_;
};

}  // namespace

// Each window's means, variances and covariance come from the five tables as E[p], E[p²] - E[p]²
// and E[pq] - E[p]E[q], and the windows' scores are averaged with equal weight; a 300 x 388 pair
// with window 7 has 294 x 382 windows.
double StructuralSimilarity(const GreyImage& a, const GreyImage& b, int window) {
  if (a.width != b.width || a.height != b.height || a.width < window || a.height < window) return NAN;
  // The usual constants for 8-bit pixels: they keep flat windows (white
  // margins) from dividing nothing by nothing.
  const double c1 = std::pow(0.01 * 255, 2), c2 = std::pow(0.03 * 255, 2);
  const WindowSums ma(a, window, [](double p, double) { return p; });
  const WindowSums mb(b, window, [](double p, double) { return p; });
  const WindowSums aa(a, window, [](double p, double) { return p * p; });
  const WindowSums bb(b, window, [](double p, double) { return p * p; });
  const WindowSums ab(
      a, window, [](double p, double q) { return p * q; }, &b);
  double total = 0;
  const int across = a.width - window + 1, down = a.height - window + 1;
  for (int y = 0; y < down; ++y)
    for (int x = 0; x < across; ++x) {
      const double mx = ma.mean(x, y), my = mb.mean(x, y);
      const double vx = aa.mean(x, y) - mx * mx, vy = bb.mean(x, y) - my * my, cxy = ab.mean(x, y) - mx * my;
      total += (2 * mx * my + c1) * (2 * cxy + c2) / ((mx * mx + my * my + c1) * (vx + vy + c2));
    }
  return total / (static_cast<double>(across) * down);
}

PageLikeness ComparePages(const GreyImage& source, const GreyImage& output, int width) {
  // The height keeps the source's aspect ratio and is at least 8, above the default window of 7: a
  // 1700 x 2200 source at width 300 gets round(388.24) = 388. The output is stretched to that
  // shape whatever its own.
  const int height = std::max(8, static_cast<int>(std::lround(1.0 * width * source.height / source.width)));
  const GreyImage a = Resized(source, width, height), b = Resized(output, width, height);
  const GreyImage white{width, height, std::vector<double>(a.pixels.size(), 255.0)};
  PageLikeness likeness;
  likeness.similarity = StructuralSimilarity(a, b);
  likeness.blank = StructuralSimilarity(a, white);
  // A page with next to nothing on it has no room to gain.
  likeness.gain =
      likeness.blank < 0.999 ? std::max(-1.0, (likeness.similarity - likeness.blank) / (1 - likeness.blank)) : NAN;
  return likeness;
}

// Runs pdftotext in bounding-box mode on the one page and parses its output as XML; a failed run
// or unparsable output gives no words. Every `word` element anywhere in the tree becomes one
// PlacedWord from its text and its xMin, yMin, xMax and yMax attributes, in document order.
std::vector<PlacedWord> PlacedWords(const fs::path& pdf, int page) {
  std::string html;
  std::vector<PlacedWord> words;
  if (runCommand(fmt::format("pdftotext -f {0} -l {0} -bbox -enc UTF-8 '{1}' - 2> /dev/null", page, pdf.string()),
                 &html) != 0)
    return words;
  pugi::xml_document doc;
  if (!doc.load_string(html.c_str())) return words;
  for (const auto& found : doc.select_nodes("//word")) {
    const pugi::xml_node w = found.node();
    words.push_back({w.text().get(), w.attribute("xMin").as_double(), w.attribute("yMin").as_double(),
                     w.attribute("xMax").as_double(), w.attribute("yMax").as_double()});
  }
  return words;
}

}  // namespace vqtest
