#pragma once
// The error record of a conversion: a domain, a numeric code, the code's
// reason text and, when the engine knows it, why this conversion failed.
#include <cstdint>
#include <string>

#include "vqpapyrant/VQExport.h"

namespace vq {

// Errors of the conversion fronts.
inline constexpr const char* VQPapyrantErrorDomain = "com.vqpapyrant.error";
// Exceptions caught while converting.
inline constexpr const char* VQPapyrantExceptionDomain = "com.vqpapyrant.exception";

// Codes of VQPapyrantErrorDomain.
enum VQPapyrantErrorCode : int64_t {
  VQPapyrantErrorUnknown = 400,        // "Unknow error while converting."
  VQPapyrantErrorPage = 401,           // a page out of range, unreadable or refused
  VQPapyrantErrorSourceMissing = 404,  // "Source File isn't exist."
  VQPapyrantErrorLoad = 405,           // "Can't load the PDF Document."
  VQPapyrantErrorCanceled = 406,       // "Conversion has been canceled."
  // The destination names the source file itself (directly, through a
  // symbolic or a hard link), or a folder the output would replace whole
  // (CSV tables) holds it: nothing is converted and nothing written.
  VQPapyrantErrorDestinationIsSource = 407,  // "The destination is the source PDF file."
  // A start while the front is still converting: refused at once, and the
  // running conversion goes on as if no start had been made.
  VQPapyrantErrorBusy = 408,  // "A conversion is already running."
};

struct VQ_EXPORT VQError {
  std::string domain;
  int64_t code = 0;
  // The code's own text ("Unknow error while converting.").
  std::string reason;
  // Why this conversion failed, in one sentence a user can act on ("Can't
  // write the DOCX package /home/a/b.docx: No space left on device"), when
  // the engine knows more than the code says; empty otherwise. Each
  // conversion's end report carries its own.
  std::string detail;

  // The reason, then the detail when there is one: "Unknow error while
  // converting. No exporter for the destination type \"xyz\"".
  std::string message() const;
  // "Error Domain=<domain> Code=<code> \"<message()>\""
  std::string description() const;
  friend bool operator==(const VQError&, const VQError&) = default;

  static VQError make(int64_t code, const std::string& reason, const std::string& domain = VQPapyrantErrorDomain) {
    return VQError{domain, code, reason, {}};
  }
};

// A caught exception as a value: it is caught on a conversion thread and
// reported on the main thread, and exception objects are not shared between
// threads.
struct VQ_EXPORT VQException {
  std::string name;    // the exception's type
  std::string reason;  // its what()

  std::string description() const { return reason; }
  // The exception being handled; call inside a catch block.
  static VQException current();
};

}  // namespace vq
