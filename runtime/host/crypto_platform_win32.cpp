// The cryptography interface on Windows' CNG (bcrypt.dll).
#include <windows.h>
// bcrypt.h after windows.h, which it needs.
#include <bcrypt.h>

#include <climits>
#include <string>

#include "failure.h"
#include "host/crypto_platform.h"

namespace norv {

// The digest length is kept with the handle because hash_finish sizes its output from it.
struct HashState {
  BCRYPT_HASH_HANDLE handle = nullptr;
  size_t size = 0;
  ~HashState() {
    // Null when creation or duplication failed, as the code below resets it then, so only a handle
    // CNG issued is destroyed.
    if (handle) BCryptDestroyHash(handle);
  }
};

void HashStateFree::operator()(HashState* state) const noexcept { delete state; }

namespace {

// The status goes into the message as an unsigned number, e.g. "BCryptCreateHash failed (NTSTATUS
// 3221225485)".
[[noreturn]] void fail(const char* what, NTSTATUS status) {
  throw Failure(std::string(what) + " failed (NTSTATUS " +
                std::to_string(static_cast<unsigned long>(status)) + ")");
}

// A non-negative NTSTATUS is success or an informational status; negative values are warnings with
// the high bit, errors and the like.
bool ok(NTSTATUS status) { return status >= 0; }

// Output lengths in bytes; hash_finish asks BCryptFinishHash for exactly this many.
size_t digest_size(Digest digest) {
  switch (digest) {
    case Digest::Md5: return 16;
    case Digest::Sha1: return 20;
    case Digest::Sha256: return 32;
    case Digest::Sha384: return 48;
    case Digest::Sha512: return 64;
  }
  // Reached only for a value outside the enumeration; it pairs with algorithm_id's SHA-256
  // fallback.
  return 32;
}

LPCWSTR algorithm_id(Digest digest) {
  switch (digest) {
    case Digest::Md5: return BCRYPT_MD5_ALGORITHM;
    case Digest::Sha1: return BCRYPT_SHA1_ALGORITHM;
    case Digest::Sha256: return BCRYPT_SHA256_ALGORITHM;
    case Digest::Sha384: return BCRYPT_SHA384_ALGORITHM;
    case Digest::Sha512: return BCRYPT_SHA512_ALGORITHM;
  }
  return BCRYPT_SHA256_ALGORITHM;
}

// Providers are opened once per digest and kind and kept for the process;
// only the loop thread uses them.
BCRYPT_ALG_HANDLE provider(Digest digest, bool hmac) {
  // Indexed by the enumerator's value, 0 to 4, and by kind: an HMAC under SHA-256 uses
  // providers[2][1].
  static BCRYPT_ALG_HANDLE providers[5][2] = {};
  BCRYPT_ALG_HANDLE& slot = providers[static_cast<int>(digest)][hmac ? 1 : 0];
  if (!slot) {
    NTSTATUS status = BCryptOpenAlgorithmProvider(&slot, algorithm_id(digest), nullptr,
                                                  hmac ? BCRYPT_ALG_HANDLE_HMAC_FLAG : 0);
    if (!ok(status)) {
      // Cleared so a failed open is tried again on the next call instead of being kept.
      slot = nullptr;
      fail("BCryptOpenAlgorithmProvider", status);
    }
  }
  return slot;
}

// CNG's input pointers, never null: some of its functions refuse a null one
// even with a zero length. CNG only reads through them.
PUCHAR bytes(std::span<const uint8_t> data) {
  static UCHAR empty = 0;
  return data.empty() ? &empty : const_cast<PUCHAR>(data.data());
}

ULONG to_ulong(size_t size) {
  // ULONG is 32 bits on Windows; a size past it throws rather than being cut short.
  if (size > ULONG_MAX) throw Failure("input too large");
  return static_cast<ULONG>(size);
}

}  // namespace

HashHandle hash_begin(Digest digest, std::optional<std::span<const uint8_t>> key) {
  HashHandle state(new HashState);
  state->size = digest_size(digest);
  // CNG only reads the secret; an empty HMAC key still gets a pointer.
  PUCHAR secret = key ? bytes(*key) : nullptr;
  ULONG secret_size = key ? to_ulong(key->size()) : 0;
  NTSTATUS status =
      BCryptCreateHash(provider(digest, key.has_value()), &state->handle, nullptr, 0, secret, secret_size, 0);
  if (!ok(status)) {
    state->handle = nullptr;
    fail("BCryptCreateHash", status);
  }
  return state;
}

void hash_update(HashState& state, const uint8_t* data, size_t size) {
  while (size > 0) {
    // Pieces of at most 0x40000000 bytes (1 GiB) fit a ULONG; 3 GiB of data takes three calls, and
    // a zero size makes none.
    ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    NTSTATUS status = BCryptHashData(state.handle, const_cast<PUCHAR>(data), chunk, 0);
    if (!ok(status)) fail("BCryptHashData", status);
    data += chunk;
    size -= chunk;
  }
}

std::vector<uint8_t> hash_finish(HashState& state) {
  std::vector<uint8_t> out(state.size);
  NTSTATUS status = BCryptFinishHash(state.handle, out.data(), static_cast<ULONG>(out.size()), 0);
  if (!ok(status)) fail("BCryptFinishHash", status);
  return out;
}

HashHandle hash_copy(const HashState& state) {
  HashHandle copy(new HashState);
  copy->size = state.size;
  // CNG allocates the copy's object itself when given no buffer; the copy keeps the original's
  // digest length.
  NTSTATUS status = BCryptDuplicateHash(state.handle, &copy->handle, nullptr, 0, 0);
  if (!ok(status)) {
    copy->handle = nullptr;
    fail("BCryptDuplicateHash", status);
  }
  return copy;
}

void random_fill(uint8_t* out, size_t size) {
  while (size > 0) {
    ULONG chunk = size > 0x40000000 ? 0x40000000 : static_cast<ULONG>(size);
    // No provider handle: the flag selects the system's preferred generator, in the same 1 GiB
    // pieces as hash_update.
    NTSTATUS status = BCryptGenRandom(nullptr, out, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (!ok(status)) fail("BCryptGenRandom", status);
    out += chunk;
    size -= chunk;
  }
}

void pbkdf2(Digest digest, std::span<const uint8_t> password, std::span<const uint8_t> salt,
            uint32_t iterations, uint8_t* out, size_t size) {
  // Returns before any provider is opened, so an empty output costs nothing.
  if (size == 0) return;
  // The iteration count passes through unchanged; PBKDF2 needs the HMAC provider of the digest.
  NTSTATUS status = BCryptDeriveKeyPBKDF2(
      provider(digest, true), bytes(password), to_ulong(password.size()), bytes(salt), to_ulong(salt.size()),
      iterations, out, to_ulong(size), 0);
  if (!ok(status)) fail("BCryptDeriveKeyPBKDF2", status);
}

}  // namespace norv
