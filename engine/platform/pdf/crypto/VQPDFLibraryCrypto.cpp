// A program that links the engine whole takes the PDF library from its
// static archive (cmake/VQModule.cmake, vq_link_engine). The PDF library
// calls ten functions of a cryptography library, and only for encrypted
// files; linked as it is built, that library and the eight it needs would be
// loaded, relocated and initialised at every start of every conversion. So
// the ten are defined here, hidden in the program, and each reaches the real
// function, the library opened the first time any of them is called.
//
// None of them throws: the PDF library checks every code it gets back. When
// the cryptography library cannot be opened, each call that can fail returns
// an error code, and the error text names the library that is missing, so an
// encrypted file fails with that reason and every other file converts.

#include <gnutls/gnutls.h>
// crypto.h needs gnutls.h first.
#include <gnutls/crypto.h>

#include <stdexcept>
#include <string>

#include "platform/loader/VQSystemLibrary.h"

namespace {

#define VQ_GNUTLS_FUNCTIONS(F)  \
  F(gnutls_hash_init)           \
  F(gnutls_hash)                \
  F(gnutls_hash_deinit)         \
  F(gnutls_cipher_init)         \
  F(gnutls_cipher_encrypt2)     \
  F(gnutls_cipher_decrypt2)     \
  F(gnutls_cipher_deinit)       \
  F(gnutls_cipher_get_key_size) \
  F(gnutls_rnd)                 \
  F(gnutls_strerror)
VQ_SYSTEM_LIBRARY(GnuTLSLibrary, gnutlsLibraryOrThrow, VQ_GNUTLS_SONAME, VQ_GNUTLS_FUNCTIONS)

struct Opened {
  const GnuTLSLibrary* table = nullptr;
  // Why the table is missing, when it is.
  std::string failure;
};

const Opened& opened() {
  static const Opened once = [] {
    Opened result;
    try {
      result.table = &gnutlsLibraryOrThrow();
    } catch (const std::runtime_error& error) {
      result.failure = error.what();
    }
    return result;
  }();
  return once;
}

const GnuTLSLibrary* gnutlsLibrary() { return opened().table; }

}  // namespace

extern "C" {

int gnutls_hash_init(gnutls_hash_hd_t* dig, gnutls_digest_algorithm_t algorithm) {
  const GnuTLSLibrary* library = gnutlsLibrary();
  return library ? library->gnutls_hash_init(dig, algorithm) : GNUTLS_E_CRYPTO_INIT_FAILED;
}

int gnutls_hash(gnutls_hash_hd_t handle, const void* text, size_t textlen) {
  const GnuTLSLibrary* library = gnutlsLibrary();
  return library ? library->gnutls_hash(handle, text, textlen) : GNUTLS_E_CRYPTO_INIT_FAILED;
}

// Only ever given a handle that an init made, so the library is open.
void gnutls_hash_deinit(gnutls_hash_hd_t handle, void* digest) {
  if (const GnuTLSLibrary* library = gnutlsLibrary()) library->gnutls_hash_deinit(handle, digest);
}

int gnutls_cipher_init(gnutls_cipher_hd_t* handle, gnutls_cipher_algorithm_t cipher, const gnutls_datum_t* key,
                       const gnutls_datum_t* iv) {
  const GnuTLSLibrary* library = gnutlsLibrary();
  return library ? library->gnutls_cipher_init(handle, cipher, key, iv) : GNUTLS_E_CRYPTO_INIT_FAILED;
}

int gnutls_cipher_encrypt2(gnutls_cipher_hd_t handle, const void* text, size_t textlen, void* ciphertext,
                           size_t ciphertextlen) {
  const GnuTLSLibrary* library = gnutlsLibrary();
  return library ? library->gnutls_cipher_encrypt2(handle, text, textlen, ciphertext, ciphertextlen)
                 : GNUTLS_E_CRYPTO_INIT_FAILED;
}

int gnutls_cipher_decrypt2(gnutls_cipher_hd_t handle, const void* ciphertext, size_t ciphertextlen, void* text,
                           size_t textlen) {
  const GnuTLSLibrary* library = gnutlsLibrary();
  return library ? library->gnutls_cipher_decrypt2(handle, ciphertext, ciphertextlen, text, textlen)
                 : GNUTLS_E_CRYPTO_INIT_FAILED;
}

// Only ever given a handle that an init made, so the library is open.
void gnutls_cipher_deinit(gnutls_cipher_hd_t handle) {
  if (const GnuTLSLibrary* library = gnutlsLibrary()) library->gnutls_cipher_deinit(handle);
}

size_t gnutls_cipher_get_key_size(gnutls_cipher_algorithm_t algorithm) {
  const GnuTLSLibrary* library = gnutlsLibrary();
  return library ? library->gnutls_cipher_get_key_size(algorithm) : 0;
}

int gnutls_rnd(gnutls_rnd_level_t level, void* data, size_t len) {
  const GnuTLSLibrary* library = gnutlsLibrary();
  return library ? library->gnutls_rnd(level, data, len) : GNUTLS_E_CRYPTO_INIT_FAILED;
}

const char* gnutls_strerror(int error) {
  const Opened& library = opened();
  return library.table ? library.table->gnutls_strerror(error) : library.failure.c_str();
}

}  // extern "C"
