/*
 * Caches parsed fonts at two levels. A per-thread VQPDFFontCache maps a font's object number,
 * generation and resource name to the parsed font, so that it can be reused from page to page. A
 * VQPDFSharedFonts pool of weak references lets the caches of several threads converge on one font
 * object. VQPDFThreadFontCaches hands each thread its cache, drops the fonts tied to the previous
 * document when the thread moves to another file instance, and calls startPage. startPage evicts
 * fonts unused for more than kPagesKept pages, oldest first, while the estimated weight exceeds
 * the budget.
 */
#include "pdf/VQPDFFontCache.h"

#include <algorithm>
#include <vector>

#include "fonts/VQPDFFontDescriptor.h"
#include "platform/text/FontFace.h"

namespace vq {

namespace {

// What a font keeps in memory, about: its embedded face, and its own tables.
size_t weightOf(const VQPDFFont* font) {
  // A rough estimate: a font with an embedded face reporting 100000 bytes weighs 4096 + 100000.
  constexpr size_t kFontBytes = 4 * 1024;
  if (!font) return 0;
  const auto& descriptor = font->fontDescriptor;
  return kFontBytes + (descriptor && descriptor->embFont ? descriptor->embFont->memoryWeight() : 0);
}

}  // namespace

std::shared_ptr<VQPDFFont> VQPDFSharedFonts::find(const VQPDFFontKey& key) {
  std::lock_guard lock(mutex_);
  auto it = fonts_.find(key);
  return it == fonts_.end() ? nullptr : it->second.lock();
}

// The first live font offered under a key wins, and a later offer returns that earlier font.
// Expired slots are swept only once the map reaches sweepAt_, which is then set to twice the
// surviving count plus 64: with 10 survivors, the next sweep waits for 84 entries.
std::shared_ptr<VQPDFFont> VQPDFSharedFonts::offer(const VQPDFFontKey& key, const std::shared_ptr<VQPDFFont>& font) {
  std::lock_guard lock(mutex_);
  std::weak_ptr<VQPDFFont>& slot = fonts_[key];
  if (auto first = slot.lock()) return first;
  slot = font;
  if (fonts_.size() >= sweepAt_) {
    std::erase_if(fonts_, [](const auto& entry) { return entry.second.expired(); });
    sweepAt_ = 2 * fonts_.size() + 64;
  }
  return font;
}

std::shared_ptr<VQPDFFontCollection> VQPDFFontCache::collectionForDictionary(const pdf::Object& fontDictionary) {
  auto collection = std::make_shared<VQPDFFontCollection>();
  if (!fontDictionary.isDictionary()) return collection;
  // A font met before is known by its dictionary's number, which the
  // reference gives: its dictionary is not read again page after page.
  for (const auto& [key, dict] : fontDictionary.entries()) {
    const pdf::ObjectId id = dict.id();
    std::shared_ptr<VQPDFFont> font;
    auto cacheKey = std::make_tuple(id.number, id.generation, key);
    // Only indirect fonts are looked up and stored; a direct font dictionary has no object number
    // and is parsed anew each time.
    auto known = id.isIndirect() ? fonts_.find(cacheKey) : fonts_.end();
    if (known != fonts_.end()) {
      font = known->second.font;
      known->second.lastPage = page_;
    } else if (!dict.isDictionary()) {
      continue;
    } else if (id.isIndirect()) {
      // The shared pool is asked before parsing. A newly parsed font joins the pool only when it
      // holds no document objects.
      if (shared_) font = shared_->find(cacheKey);
      if (!font) {
        font = VQPDFFont::NewFontWithDictionary(dict, key);
        if (shared_ && font && !font->holdsDocumentObjects()) font = shared_->offer(cacheKey, font);
      }
      // At kMostFonts entries the map is cleared wholesale rather than trimmed, and the weight is
      // reset to match.
      if (fonts_.size() >= kMostFonts) {
        fonts_.clear();
        weight_ = 0;
      }
      const size_t weight = weightOf(font.get());
      fonts_.emplace(cacheKey, Entry{font, page_, weight});  // a failed font is remembered too
      weight_ += weight;
    } else {
      font = VQPDFFont::NewFontWithDictionary(dict, key);
    }
    if (font) collection->fonts()[key] = std::move(font);
  }
  return collection;
}

// The page counter advances on every call, and eviction runs only above budget. Only fonts last
// used more than kPagesKept pages ago are candidates, so the weight may stay above the budget.
// Erasing from a std::map leaves the other collected iterators valid.
void VQPDFFontCache::startPage(size_t budget) {
  ++page_;
  if (weight_ <= budget) return;
  std::vector<std::map<VQPDFFontKey, Entry>::iterator> unused;
  for (auto it = fonts_.begin(); it != fonts_.end(); ++it)
    if (it->second.lastPage + kPagesKept < page_) unused.push_back(it);
  std::stable_sort(unused.begin(), unused.end(),
                   [](const auto& a, const auto& b) { return a->second.lastPage < b->second.lastPage; });
  for (auto it : unused) {
    if (weight_ <= budget) break;
    weight_ -= it->second.weight;
    fonts_.erase(it);
  }
}

// Fonts that hold no document objects stay, and may still be reused in the next document.
void VQPDFFontCache::dropDocumentFonts() {
  for (auto it = fonts_.begin(); it != fonts_.end();) {
    if (it->second.font && it->second.font->holdsDocumentObjects()) {
      weight_ -= it->second.weight;
      it = fonts_.erase(it);
    } else {
      ++it;
    }
  }
}

std::shared_ptr<VQPDFFontCache> VQPDFThreadFontCaches::forPage(const pdf::Page& page) {
  const std::weak_ptr<const void> instance = page.dictionary().fileInstance();
  std::lock_guard lock(mutex_);
  // Each thread has one entry, keyed by its id and made on its first call.
  Entry& entry = caches_[std::this_thread::get_id()];
  // Two weak pointers with neither ordered before the other share one owner, which means the same
  // file instance, even after it has expired.
  const bool sameInstance = !entry.fileInstance.owner_before(instance) && !instance.owner_before(entry.fileInstance);
  if (!entry.cache) {
    entry = Entry{instance, std::make_shared<VQPDFFontCache>()};
    entry.cache->setSharedFonts(shared_);
  } else if (!sameInstance) {
    entry.fileInstance = instance;
    entry.cache->dropDocumentFonts();
  }
  // The threads of a conversion share the budget, as they share the fonts.
  entry.cache->startPage(fontBytesKept_ / std::max<size_t>(caches_.size(), 1));
  return entry.cache;
}

}  // namespace vq
