// The page renderer program draws pages and never reads their text, yet the
// PDF renderer's drawing front gathers the text of every page it draws, for
// a reader that selects or searches it: every glyph, and every replacement
// text of a marked span, goes into a model of the page's characters, which
// is laid out into words and lines when the page ends. That costs what
// extracting the text costs: a page of 100,000 glyphs on one line took as
// long to draw as pdftotext takes to read it (15 s and more, where drawing
// it takes a tenth of a second), and a replacement text took a hundred
// bytes a character, 1.6 GB for one of 16 MB.
//
// The front hands glyphs and spans to the text layer of the PDF library
// through three functions, which this program defines itself, doing
// nothing: the dynamic linker resolves the front's calls to them, as it
// does the cairo guards', and the text the front gathers stays empty. The
// drawing is the same. Should a later library name them otherwise, these
// go unused, and the text is gathered as before.

// ActualText::addChar(const GfxState*, double, double, double, double,
// CharCode, int, const Unicode*, int), ActualText::begin(const GfxState*,
// const GooString*) and ActualText::end(const GfxState*), each with `this`
// first, as a member function takes it.
extern "C" {
__attribute__((visibility("default"))) void vq_text_add_char(
    void*, const void*, double, double, double, double, unsigned, int, const unsigned*,
    int) __asm__("_ZN10ActualText7addCharEPK8GfxStateddddjiPKji");
__attribute__((visibility("default"))) void vq_text_begin(void*, const void*, const void*) __asm__(
    "_ZN10ActualText5beginEPK8GfxStatePK9GooString");
__attribute__((visibility("default"))) void vq_text_end(void*, const void*) __asm__("_ZN10ActualText3endEPK8GfxState");

void vq_text_add_char(void*, const void*, double, double, double, double, unsigned, int, const unsigned*, int) {}
void vq_text_begin(void*, const void*, const void*) {}
void vq_text_end(void*, const void*) {}
}  // extern "C"
