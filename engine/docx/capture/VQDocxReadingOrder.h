#pragma once
// The lines of a paragraph that hold Hebrew or Arabic, put in the order they
// are read. The page gives a line's runs left to right as painted; Word sets
// a paragraph's text from the order it is read in, right-to-left runs marked
// so (w:rtl), in a paragraph marked right to left (w:bidi) where the
// paragraph reads so.
#include <vector>

#include "docx/capture/VQDocxParagraph.h"

namespace vq {

// Puts each group of runs (a line, left to right as painted) in reading
// order: runs that hold both directions are cut where the direction changes,
// the text of each right-to-left stretch is turned round and its run marked
// right to left. Tabs and pictures keep their places among the words.
// Answers whether the paragraph reads right to left (most of its lines do);
// the groups are left as they are when no line holds right-to-left text,
// unless the paragraph is of figures and signs alone on rows read right to
// left (VQDocxRunText::readsWithRightToLeftRow), which reads so too.
bool VQDocxPutGroupsInReadingOrder(std::vector<VQDocxParagraph::RunGroup>& groups);

}  // namespace vq
