#pragma once
// A path the page fills by the nonzero winding rule, told in terms of the
// even-odd rule: DOCX and PPTX shapes cannot say their fill rule, and the
// renderers fill them even-odd, so a star drawn as one crossing outline, or
// a square drawn inside another turning the same way, shows a hole there
// that the page does not have.
//
// The answer is worked out on the path with its curves cut into short lines
// (a tenth of a point at most off the curve, at the path's own scale), and
// whatever differs only within a hundredth of a unit is taken as the same:
// call it with the path where a unit is about a point on the page.
#include "platform/graphics/VQPath.h"

namespace vq {

class VQFillRule {
 public:
  VQFillRule() = delete;

  struct EvenOdd {
    enum class Kind {
      Same,       // the even-odd fill of the path covers what its nonzero fill does
      Rewritten,  // the even-odd fill of `path`, some sub-paths left out, does
      Differs,    // no shape covers it so: only a picture shows the fill as painted
      Unknown,    // too large a path to work out; taken as drawn
    };
    Kind kind = Kind::Same;
    Path path;  // Rewritten: the sub-paths kept, as the page drew them

    // A path only filled is written as the rewritten shape; a stroked one
    // keeps every sub-path's outline, so it shows only as a picture too.
    bool rewritesShape(bool stroked) const { return kind == Kind::Rewritten && !stroked; }
    bool showsOnlyAsPicture(bool stroked) const {
      return kind == Kind::Differs || (kind == Kind::Rewritten && stroked);
    }
  };

  // The work the paths of one page may take together. Each path takes at
  // most some tenths of a second, but a page may fill thousands (a form of
  // thousands of edges drawn over and over): once its work is spent, the
  // page's further paths are taken as drawn (Unknown).
  class PageWork {
   public:
    // `most` edges looked at, as a path's own limit counts them (some
    // seconds' work).
    explicit PageWork(double most = 1e8) : left_(most) {}

   private:
    friend class VQFillRule;
    double left_;
  };

  // How `path`, filled by the nonzero winding rule, fills by the even-odd
  // rule, taking its work from the page's. A rewrite leaves out whole
  // sub-paths (a square inside another turning the same way adds nothing to
  // the nonzero fill), so it is for a path that is filled only: a stroke
  // would lose their outlines.
  static EvenOdd NonzeroAsEvenOdd(const Path& path, PageWork& work);
  // The same for a path alone.
  static EvenOdd NonzeroAsEvenOdd(const Path& path) {
    PageWork alone;
    return NonzeroAsEvenOdd(path, alone);
  }
};

}  // namespace vq
