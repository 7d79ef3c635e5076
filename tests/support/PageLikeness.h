#pragma once
// How much a page laid out from a converted document looks like the PDF's
// page: both rasterised in grey, brought to one size and compared by their
// structural similarity, scored against what an empty page would score.
#include <filesystem>
#include <string>
#include <vector>

namespace vqtest {

// A grey page, 0 black to 255 white, row by row.
struct GreyImage {
  int width = 0, height = 0;
  std::vector<double> pixels;
  double at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a binary PGM of 8-bit grey; empty (width 0) when it cannot.
GreyImage ReadPGM(const std::filesystem::path& file);

// Every page of `pdf` rendered in grey by pdftoppm at `dpi`, its files
// written next to `stem`; none when it cannot be rendered.
std::vector<GreyImage> RenderGreyPages(const std::filesystem::path& pdf, const std::filesystem::path& stem, int dpi);

// `image` at `width` x `height`, each pixel the mean of the area of the
// image it covers (the pages are only ever made smaller).
GreyImage Resized(const GreyImage& image, int width, int height);

// The mean structural similarity of two images of one size over every
// `window` x `window` square of pixels (uniform weights; 1 when alike).
double StructuralSimilarity(const GreyImage& a, const GreyImage& b, int window = 7);

struct PageLikeness {
  double similarity = 0;  // of the output page to the source page
  double blank = 0;       // of a white page to the source page
  // (similarity - blank) / (1 - blank), no less than -1: 0 is no nearer the
  // source than an empty page, 1 the same page; undefined (NaN) when the
  // source page is itself blank.
  double gain = 0;
};

// Compares an output page with the source page, both brought to the source
// page's shape at `width` pixels across.
PageLikeness ComparePages(const GreyImage& source, const GreyImage& output, int width = 300);

// A word of a PDF's page where pdftotext finds it: its box in points from
// the page's top left.
struct PlacedWord {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
};

// The words of page `page` of `pdf`, in the order pdftotext reads them;
// none when it cannot read the page.
std::vector<PlacedWord> PlacedWords(const std::filesystem::path& pdf, int page = 1);

}  // namespace vqtest
