/*
 * Formats error values as text and turns the exception being handled into a VQException named by
 * its readable type.
 */
#include "exporter/VQError.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace vq {

std::string VQError::message() const { return detail.empty() ? reason : reason + " " + detail; }

std::string VQError::description() const {
  return fmt::format("Error Domain={} Code={} \"{}\"", domain, code, message());
}

VQException VQException::current() {
  try {
    // Rethrows the active exception to learn its type, so this is only valid inside a catch
    // handler; with none active, std::terminate is called.
    throw;
  } catch (const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                     std::free);
    // Falls back to the mangled type name when demangling fails.
    return VQException{status == 0 && demangled ? demangled.get() : typeid(e).name(), e.what()};
  } catch (...) {
    return VQException{"unknown", "unknown exception"};
  }
}

}  // namespace vq
