/*
 * Writes XML as a stream into a file or into in-memory blocks, escaping text and dropping what XML
 * 1.0 cannot carry. Every piece goes through writeRaw into the fixed pending_ buffer, which
 * flushPending passes to handOn, and handOn writes it to the file or appends it to memory_. A
 * start tag stays open (newElement_) until content, a child or an end tag decides between ">" and
 * "/>". Open element names are stacked so writeEndElement needs no name. Bindings from setPrefix
 * are counted per level in namespaceCounts_, declared on the next start tag and removed when that
 * element ends.
 */
#include "office/XMLFileWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/text/Utf8.h"

namespace vq {

namespace {

// The two bindings every writer starts with; writeNamespaceAttributes needs the xmlns one to
// declare any other.
constexpr std::string_view kXMLNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXMLNSNamespace = "http://www.w3.org/2000/xmlns/";

// The ASCII bytes that escaped text carries as they are: all but the
// markup characters and the C0 controls XML 1.0 cannot carry.
constexpr std::array<bool, 256> kPassesEscaped = [] {
  // Zero-initialised, so every byte from 0x80 up and every control not allowed below is false and
  // stops the fast scan in filterText.
  std::array<bool, 256> passes{};
  for (int b = 0x20; b < 0x80; ++b) passes[b] = b != '&' && b != '<' && b != '>' && b != '"';
  passes[0x09] = passes[0x0A] = passes[0x0D] = true;
  return passes;
}();

// Runs of bytes that pass go out through `emit` in one piece; a dropped or
// replaced character ends the run.
template <typename Emit>
void filterText(std::string_view s, bool escapeMarkup, Emit&& emit) {
  // runStart is the first byte not yet emitted. For "a<b" escaped, "a" is flushed at i=1, "&lt;"
  // is emitted, runStart becomes 2 and the final flush emits "b".
  size_t runStart = 0;
  size_t i = 0;
  auto flush = [&](size_t end) {
    if (end > runStart) emit(s.substr(runStart, end - runStart));
  };
  while (i < s.size()) {
    // ASCII that stays as it is (nearly all of a document's text) goes on
    // without being decoded, a table look-up a byte.
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    // Without escapeMarkup only non-ASCII stops the scan, so markup and controls pass through
    // write() untouched.
    if (escapeMarkup) {
      while (i < s.size() && kPassesEscaped[bytes[i]]) ++i;
    } else {
      while (i < s.size() && bytes[i] < 0x80) ++i;
    }
    if (i == s.size()) break;
    char32_t cp = 0;
    const size_t len = text::decodeUTF8At(s, i, &cp);
    // A byte that starts no valid sequence is dropped alone, and the scan resumes at the next
    // byte.
    if (len == 0) {
      flush(i);
      ++i;
      runStart = i;
      continue;
    }
    std::string_view replacement;
    bool drop = false;
    if (escapeMarkup) {
      switch (cp) {
        case '&':
          replacement = "&amp;";
          break;
        case '<':
          replacement = "&lt;";
          break;
        case '>':
          replacement = "&gt;";
          break;
        case '"':
          replacement = "&quot;";
          break;
        default:
          // XML 1.0 cannot carry other C0 controls, nor the two noncharacters.
          drop = (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) || cp == 0xFFFE || cp == 0xFFFF;
      }
    }
    // A kept non-ASCII character just extends the run (i advances below); only a drop or a
    // replacement breaks it.
    if (drop || !replacement.empty()) {
      flush(i);
      if (!replacement.empty()) emit(replacement);
      i += len;
      runStart = i;
      continue;
    }
    i += len;
  }
  // i equals s.size() here, so this emits the trailing run.
  flush(i);
}

}  // namespace

std::unique_ptr<XMLFileWriter> XMLFileWriter::initWithPath(const std::string& path) {
  // "wb" truncates an existing file; a failed open gives nullptr instead of a writer without a
  // file.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return nullptr;
  return std::unique_ptr<XMLFileWriter>(new XMLFileWriter(path, file));
}

std::unique_ptr<XMLFileWriter> XMLFileWriter::initInMemory() {
  // With no file, memoryOpen_ alone makes isOpen() true and sends handOn's bytes to memory_.
  auto writer = std::unique_ptr<XMLFileWriter>(new XMLFileWriter({}, nullptr));
  writer->memoryOpen_ = true;
  return writer;
}

XMLFileWriter::XMLFileWriter(std::string path, std::FILE* file) : xmlPath_(std::move(path)), file_(file) {
  // The bottom level counts the two predeclared bindings, so they are never declared in the output
  // and never popped.
  namespaceCounts_.push_back(2);
  setPrefix("xml", kXMLNamespace);
  setPrefix("xmlns", kXMLNSNamespace);
}

// Errors are not reported here; closeFile is the call that throws on a failed write.
XMLFileWriter::~XMLFileWriter() {
  if (file_) {
    flushPending();
    std::fclose(file_);
  }
}

std::string XMLFileWriter::escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  filterText(text, true, [&](std::string_view piece) { out.append(piece); });
  return out;
}

void XMLFileWriter::writeRawPastPending(std::string_view bytes) {
  // A closed writer drops the bytes.
  if (!memoryOpen_ && !file_) return;
  flushPending();
  // Reached when bytes did not fit in what was left of pending_. After the flush, a piece smaller
  // than the buffer starts it afresh, and a larger one goes straight on. For example, 100 bytes
  // with 8150 used: the 8150 are handed on, then the 100 are copied in.
  if (bytes.size() < kPendingSize) {
    std::memcpy(pending_, bytes.data(), bytes.size());
    pendingUsed_ = bytes.size();
    return;
  }
  handOn(bytes);
}

void XMLFileWriter::flushPending() {
  if (pendingUsed_ == 0) return;
  const std::string_view bytes(pending_, pendingUsed_);
  pendingUsed_ = 0;
  handOn(bytes);
}

void XMLFileWriter::handOn(std::string_view bytes) {
  if (!memoryOpen_) {
    // A writer belongs to one thread at a time: the stream's lock is not needed.
    if (file_ && fwrite_unlocked(bytes.data(), 1, bytes.size(), file_) != bytes.size()) writeFailed_ = true;
    return;
  }
  while (!bytes.empty()) {
    // Blocks reserve kMemoryBlock, so capacity() marks a block's end and append never reallocates.
    // For example, 70 000 bytes into an empty text fill the first block to its capacity and start
    // a second block with the rest.
    if (memory_.empty() || memory_.back().size() == memory_.back().capacity()) {
      memory_.emplace_back();
      memory_.back().reserve(kMemoryBlock);
    }
    std::string& block = memory_.back();
    const size_t n = std::min(bytes.size(), block.capacity() - block.size());
    block.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
  }
}

std::string XMLFileWriter::takeText() {
  std::string text;
  const std::vector<std::string> blocks = takeTextBlocks();
  // The sizes are summed first so the joined string is allocated once.
  size_t size = 0;
  for (const auto& block : blocks) size += block.size();
  text.reserve(size);
  for (const auto& block : blocks) text += block;
  return text;
}

std::vector<std::string> XMLFileWriter::takeTextBlocks() {
  // Pending bytes belong to the text, so they are flushed before the blocks are taken; memory_ is
  // left empty.
  flushPending();
  return std::exchange(memory_, {});
}

void XMLFileWriter::write(std::string_view markup) {
  filterText(markup, false, [&](std::string_view piece) { writeRaw(piece); });
}

void XMLFileWriter::writeEscape(std::string_view text) {
  filterText(text, true, [&](std::string_view piece) { writeRaw(piece); });
}

void XMLFileWriter::writeLinebreak() { writeRaw(lineBreak_); }

void XMLFileWriter::writeIndentation() {
  // With no indentation set, the loop over level_ is skipped entirely.
  if (indentation_.empty()) return;
  for (int k = 0; k < level_; ++k) writeRaw(indentation_);
}

void XMLFileWriter::finishOpenStartTag() {
  // The start tag was left open so attributes and declarations could still follow; any content
  // closes it with ">".
  if (newElement_) {
    writeRaw(">");
    newElement_ = false;
  }
}

void XMLFileWriter::setPrefix(std::optional<std::string_view> prefix, std::optional<std::string_view> namespaceURI) {
  if (!namespaceURI) throw XMLWriterException("Namespace cannot be NULL");
  if (!prefix) throw XMLWriterException("Prefix cannot be NULL");
  // A URI or a prefix may have only one live binding: binding prefix "a" to a new URI while "a" is
  // bound throws.
  if (namespaceURIPrefixMap_.find(*namespaceURI) != namespaceURIPrefixMap_.end()) {
    throw XMLWriterException(fmt::format("Name namespace {} has already been set", *namespaceURI));
  }
  if (prefixNamespaceURIMap_.find(*prefix) != prefixNamespaceURIMap_.end()) {
    if (prefix->empty()) throw XMLWriterException("Default namespace has already been set");
    throw XMLWriterException(fmt::format("Prefix {} has already been set", *prefix));
  }
  // namespaceURIs_ and namespaceWritten_ grow index for index. The new binding lies above
  // namespaceCounts_.back(), so the next start tag declares it.
  namespaceURIs_.emplace_back(*namespaceURI);
  namespaceWritten_.push_back(false);
  namespaceURIPrefixMap_.emplace(std::string(*namespaceURI), std::string(*prefix));
  prefixNamespaceURIMap_.emplace(std::string(*prefix), std::string(*namespaceURI));
}

void XMLFileWriter::pushNamespaceStack() { namespaceCounts_.push_back(namespaceURIs_.size()); }

void XMLFileWriter::popNamespaceStack() {
  // The bottom level, holding xml and xmlns, is never popped.
  if (namespaceCounts_.size() < 2) return;
  const size_t top = namespaceCounts_.back();
  const size_t below = namespaceCounts_[namespaceCounts_.size() - 2];
  // Removes the bindings between the level below and this level's count. With counts {2, 4}, the
  // URIs at indices 3 and 2 go, together with their entries in both maps.
  for (size_t k = std::min(top, namespaceURIs_.size()); k > below; --k) {
    const std::string uri = namespaceURIs_[k - 1];
    auto it = namespaceURIPrefixMap_.find(uri);
    if (it != namespaceURIPrefixMap_.end()) {
      // The cached entry is forgotten before it is erased, so getPrefix never reads a freed node.
      if (lastPrefix_ == &*it) lastPrefix_ = nullptr;
      prefixNamespaceURIMap_.erase(it->second);
      namespaceURIPrefixMap_.erase(it);
    }
    namespaceURIs_.erase(namespaceURIs_.begin() + static_cast<std::ptrdiff_t>(k - 1));
    namespaceWritten_.erase(namespaceWritten_.begin() + static_cast<std::ptrdiff_t>(k - 1));
  }
  namespaceCounts_.pop_back();
}

std::string_view XMLFileWriter::getPrefix(std::string_view namespaceURI) const {
  // Names come in long runs of one namespace; the entry found last is kept
  // until its binding ends.
  if (lastPrefix_ && namespaceURI == lastPrefix_->first) return lastPrefix_->second;
  // std::less<> lets the map be searched with a string_view, without building a string.
  auto it = namespaceURIPrefixMap_.find(namespaceURI);
  if (it == namespaceURIPrefixMap_.end()) {
    throw XMLWriterException(fmt::format("Unknown namespace URI {}", namespaceURI));
  }
  // lastPrefix_ is mutable so this const lookup can cache; map nodes do not move when others are
  // inserted.
  lastPrefix_ = &*it;
  return it->second;
}

void XMLFileWriter::writeQualifiedName(std::string_view namespaceURI, std::string_view localName) {
  // An empty URI writes the bare local name, with no lookup.
  writePrefixedName(namespaceURI.empty() ? std::string_view() : getPrefix(namespaceURI), localName);
}

void XMLFileWriter::writePrefixedName(std::string_view prefix, std::string_view localName) {
  if (!prefix.empty()) {
    writeRaw(prefix);
    writeRaw(":");
  }
  writeRaw(localName);
}

void XMLFileWriter::pushElementStack(std::string_view prefix, std::string_view localName) {
  // Names are kept end to end: "body" then "p" gives elementNames_ "bodyp", with starts 0 and 4.
  openElements_.push_back({elementNames_.size(), prefix});
  elementNames_.append(localName);
}

void XMLFileWriter::popElementStack() {
  if (openElements_.empty()) return;
  elementNames_.resize(openElements_.back().nameStart);
  openElements_.pop_back();
}

void XMLFileWriter::writeStartDocumentWithEncodingAndVersion(std::optional<std::string_view> encoding,
                                                             std::optional<std::string_view> version,
                                                             std::optional<std::string_view> standalone) {
  if (!isOpen()) return;
  flushPending();
  // Flushed first so that memory_ or the file position shows whether anything has been written;
  // the declaration must come before everything else.
  if (memoryOpen_ ? !memory_.empty() : std::ftell(file_) != 0)
    throw XMLWriterException("Document has already been started");
  writeRaw("<?xml version=\"");
  writeRaw(version ? *version : std::string_view("1.0"));
  writeRaw("\"");
  if (encoding) {
    writeRaw(" encoding=\"");
    writeRaw(*encoding);
    writeRaw("\"");
    // Only recorded for encoding(); text is written as given, never converted.
    encoding_ = std::string(*encoding);
  }
  if (standalone) {
    writeRaw(" standalone=\"");
    writeRaw(*standalone);
    writeRaw("\"");
  }
  // With no version and encoding "UTF-8", this gives <?xml version="1.0" encoding="UTF-8" ?>.
  writeRaw(" ?>");
}

void XMLFileWriter::writeNamespaceAttributes() {
  // Only bindings above the current level's count are candidates, and namespaceWritten_ keeps one
  // from being declared twice.
  const size_t from = namespaceCounts_.back();
  for (size_t k = from; k < namespaceURIs_.size(); ++k) {
    if (namespaceWritten_[k]) continue;
    auto xmlns = namespaceURIPrefixMap_.find(kXMLNSNamespace);
    if (xmlns == namespaceURIPrefixMap_.end()) {
      throw XMLWriterException(fmt::format("Cannot declare namespace without namespace {}", kXMLNSNamespace));
    }
    // setPrefix and popNamespaceStack add and remove a URI in the vector and the map together, so
    // this lookup finds it.
    const std::string& prefix = namespaceURIPrefixMap_.find(namespaceURIs_[k])->second;
    writeRaw(" ");
    // A URI bound to "w" writes ` xmlns:w="..."`; the default namespace writes ` xmlns="..."`.
    writeRaw(xmlns->second);
    if (!prefix.empty()) {
      writeRaw(":");
      writeRaw(prefix);
    }
    writeRaw("=\"");
    writeEscape(namespaceURIs_[k]);
    writeRaw("\"");
    namespaceWritten_[k] = true;
  }
}

void XMLFileWriter::writeStartElementWithNamespace(std::string_view namespaceURI, std::string_view localName) {
  // Closes the parent's start tag before the line break and indentation, which are empty by
  // default.
  finishOpenStartTag();
  writeLinebreak();
  writeIndentation();
  writeRaw("<");
  const std::string_view prefix = namespaceURI.empty() ? std::string_view() : getPrefix(namespaceURI);
  writePrefixedName(prefix, localName);
  pushElementStack(prefix, localName);
  newElement_ = true;
  emptyElement_ = true;
  ++level_;
  writeNamespaceAttributes();
  // The new level starts after the declarations, so this element's bindings lie below its count
  // and are removed when it ends.
  namespaceCounts_.push_back(namespaceURIs_.size());
}

void XMLFileWriter::writeAttributeWithNamespace(std::string_view namespaceURI, std::string_view localName,
                                                std::string_view value) {
  // Attributes are accepted only while the start tag is open, before any content or child.
  if (!newElement_) throw XMLWriterException("No open start element");
  writeRaw(" ");
  writeQualifiedName(namespaceURI, localName);
  writeRaw("=\"");
  writeEscape(value);
  writeRaw("\"");
}

void XMLFileWriter::writeCharacters(std::string_view text) {
  finishOpenStartTag();
  writeEscape(text);
  // Even empty text counts as content: the start tag gets ">" rather than "/>", and the end tag
  // follows on the same line.
  emptyElement_ = false;
}

void XMLFileWriter::writeEmptyElementWithNamespace(std::string_view namespaceURI, std::string_view localName) {
  // Pushes no level and declares no pending bindings; those wait for the next start tag.
  finishOpenStartTag();
  writeLinebreak();
  writeIndentation();
  writeRaw("<");
  writeQualifiedName(namespaceURI, localName);
  writeRaw("/>");
  newElement_ = false;
  emptyElement_ = true;
}

void XMLFileWriter::writeEndElement() {
  // A start tag still open means no content, so start "a" followed by an end gives "<a/>", with
  // the stacks popped as writeEndTag would pop them.
  if (newElement_ && automaticEmptyElements_ && level_ > 0) {
    writeRaw("/>");
    newElement_ = false;
    emptyElement_ = true;
    popNamespaceStack();
    popElementStack();
    --level_;
    return;
  }
  if (level_ < 1 || openElements_.empty()) {
    throw XMLWriterException("Cannot write more end elements than start elements.");
  }
  // The name and prefix are written before the stacks they are kept in
  // are popped.
  const OpenElement& open = openElements_.back();
  // These views point into elementNames_ and the map; writeEndTag writes them before its pops
  // truncate and erase them.
  writeEndTag(open.prefix, std::string_view(elementNames_).substr(open.nameStart));
}

void XMLFileWriter::writeEndElementWithNamespace(std::string_view namespaceURI, std::string_view localName) {
  if (level_ < 1) throw XMLWriterException("Cannot write more end elements than start elements.");
  // The given name is written as is, not checked against the open element.
  writeEndTag(namespaceURI.empty() ? std::string_view() : getPrefix(namespaceURI), localName);
}

void XMLFileWriter::writeEndTag(std::string_view prefix, std::string_view localName) {
  // Decremented first, so indentation before the end tag matches the element's own start tag.
  --level_;
  if (newElement_) {
    writeRaw(">");
    newElement_ = false;
  } else if (emptyElement_) {
    writeLinebreak();
    writeIndentation();
  }
  writeRaw("</");
  writePrefixedName(prefix, localName);
  writeRaw(">");
  popNamespaceStack();
  popElementStack();
  newElement_ = false;
  emptyElement_ = true;
}

bool XMLFileWriter::writesElementsAsWritten() const {
  if (!lineBreak_.empty() || !indentation_.empty()) return false;
  // A start tag here would declare the namespaces bound since the last one.
  for (size_t k = namespaceCounts_.back(); k < namespaceWritten_.size(); ++k)
    if (!namespaceWritten_[k]) return false;
  return true;
}

std::optional<std::string_view> XMLFileWriter::prefixOf(std::string_view namespaceURI) const {
  const auto it = namespaceURIPrefixMap_.find(namespaceURI);
  // Returns nullopt where getPrefix would throw.
  if (it == namespaceURIPrefixMap_.end()) return std::nullopt;
  return std::string_view(it->second);
}

void XMLFileWriter::writeWrittenElement(std::string_view element) {
  finishOpenStartTag();
  writeRaw(element);
  // As after the element's end tag.
  newElement_ = false;
  emptyElement_ = true;
}

void XMLFileWriter::writeCloseElement(bool empty) {
  // Unlike writeEndElement, "/>" here pops no stacks and leaves level_ unchanged.
  writeRaw(empty ? "/>" : ">");
  newElement_ = false;
}

void XMLFileWriter::writeEndDocument() {
  while (level_ > 0) writeEndElement();
  closeFile();
}

void XMLFileWriter::closeFile() {
  // memoryOpen_ is cleared, so an in-memory writer takes no more bytes while its text waits for
  // takeText.
  flushPending();
  memoryOpen_ = false;
  if (!file_) return;
  // A failed fclose and an earlier short write both throw; file_ is cleared first, so the
  // destructor does not close the file again.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed || writeFailed_) throw XMLWriterException(fmt::format("Could not write the file {}", xmlPath_));
}

}  // namespace vq
