// The cryptography interface on OpenSSL's libcrypto (EVP and EVP_MAC).
//
// libcrypto is opened on first use rather than linked: Debian builds it with
// immediate binding, and resolving its thousands of relocations at every start
// would cost each script about 3 million instructions, twice a hello world.
#include <dlfcn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <string>

#include "failure.h"
#include "host/crypto_platform.h"

namespace norv {
namespace {

// The libcrypto functions used here, by name, typed from OpenSSL's own headers.
#define NORV_LIBCRYPTO_FUNCTIONS(X)                                                                         \
  X(EVP_MD_CTX_new) X(EVP_MD_CTX_free) X(EVP_MD_CTX_copy_ex) X(EVP_DigestInit_ex) X(EVP_DigestUpdate)      \
  X(EVP_DigestFinal_ex) X(EVP_md5) X(EVP_sha1) X(EVP_sha256) X(EVP_sha384) X(EVP_sha512) X(EVP_MAC_fetch) \
  X(EVP_MAC_CTX_new) X(EVP_MAC_CTX_free) X(EVP_MAC_CTX_dup) X(EVP_MAC_init) X(EVP_MAC_update)             \
  X(EVP_MAC_final) X(OSSL_PARAM_construct_utf8_string) X(OSSL_PARAM_construct_end) X(RAND_bytes)          \
  X(PKCS5_PBKDF2_HMAC)

// One function pointer per libcrypto name, each typed with decltype of the header's own
// declaration, so a call through it is checked like a direct call.
struct Libcrypto {
#define NORV_FIELD(name) decltype(&::name) name = nullptr;
  NORV_LIBCRYPTO_FUNCTIONS(NORV_FIELD)
#undef NORV_FIELD
};

// libcrypto, opened and resolved once; throws when it cannot be.
const Libcrypto& lib() {
  static Libcrypto functions;
  static bool loaded = false;
  if (loaded) return functions;
  // RTLD_NOW resolves every symbol here, once, and RTLD_LOCAL keeps them out of the global
  // namespace; only the OpenSSL 3 soname is tried, which EVP_MAC and OSSL_PARAM need.
  void* handle = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw Failure(std::string("cannot load libcrypto: ") + dlerror());
  Libcrypto found;
#define NORV_RESOLVE(name)                                                                      \
  found.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));                       \
  if (!found.name) throw Failure("libcrypto.so.3 lacks " #name);
  NORV_LIBCRYPTO_FUNCTIONS(NORV_RESOLVE)
#undef NORV_RESOLVE
  functions = found;
  loaded = true;
  return functions;
}

}  // namespace

// hash_begin and hash_copy set exactly one of the two pointers, and which one is set picks the
// path taken in hash_update, hash_finish and hash_copy.
struct HashState {
  EVP_MD_CTX* md = nullptr;    // plain hash
  EVP_MAC_CTX* mac = nullptr;  // HMAC
  ~HashState() {
    lib().EVP_MD_CTX_free(md);
    lib().EVP_MAC_CTX_free(mac);
  }
};

// Defined here, where HashState is complete; the header only declares the type, so HashHandle can
// be held by code that never sees its fields.
void HashStateFree::operator()(HashState* state) const noexcept { delete state; }

namespace {

// Turns the name of the failing call into a Failure, e.g. "EVP_MAC_init failed".
[[noreturn]] void fail(const char* what) { throw Failure(std::string(what) + " failed"); }

// The digest's name as OpenSSL takes it in the HMAC digest parameter; evp_of below serves plain
// hashes and PBKDF2 instead.
const char* openssl_name(Digest digest) {
  switch (digest) {
    case Digest::Md5: return "MD5";
    case Digest::Sha1: return "SHA1";
    case Digest::Sha256: return "SHA256";
    case Digest::Sha384: return "SHA384";
    case Digest::Sha512: return "SHA512";
  }
  // Reached only for a value outside the enumeration; it then falls back to SHA-256, as evp_of
  // does.
  return "SHA256";
}

const EVP_MD* evp_of(Digest digest) {
  switch (digest) {
    case Digest::Md5: return lib().EVP_md5();
    case Digest::Sha1: return lib().EVP_sha1();
    case Digest::Sha256: return lib().EVP_sha256();
    case Digest::Sha384: return lib().EVP_sha384();
    case Digest::Sha512: return lib().EVP_sha512();
  }
  return lib().EVP_sha256();
}

// The HMAC implementation, fetched once.
EVP_MAC* hmac() {
  // The fetch runs once, at the first call, and its result, null included, is kept for the
  // process.
  static EVP_MAC* mac = lib().EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  if (!mac) fail("EVP_MAC_fetch");
  return mac;
}

}  // namespace

HashHandle hash_begin(Digest digest, std::optional<std::span<const uint8_t>> key) {
  HashHandle state(new HashState);
  if (!key) {
    state->md = lib().EVP_MD_CTX_new();
    // A null context is reported as a failed init too; the throw lets the handle delete the state.
    if (!state->md || lib().EVP_DigestInit_ex(state->md, evp_of(digest), nullptr) != 1) fail("EVP_DigestInit_ex");
    return state;
  }
  state->mac = lib().EVP_MAC_CTX_new(hmac());
  if (!state->mac) fail("EVP_MAC_CTX_new");
  // OpenSSL only reads the name.
  char* name = const_cast<char*>(openssl_name(digest));
  // A zero buffer size makes OpenSSL take the string's length from its terminator; the array need
  // only live through EVP_MAC_init below.
  OSSL_PARAM params[] = {lib().OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, name, 0),
                        lib().OSSL_PARAM_construct_end()};
  // An empty key is a valid HMAC key; OpenSSL wants a non-null pointer for it.
  static const uint8_t kEmpty = 0;
  const uint8_t* key_data = key->empty() ? &kEmpty : key->data();
  if (lib().EVP_MAC_init(state->mac, key_data, key->size(), params) != 1) fail("EVP_MAC_init");
  return state;
}

void hash_update(HashState& state, const uint8_t* data, size_t size) {
  // An empty update changes no digest, so the library is not called and `data` is not read.
  if (size == 0) return;
  int ok = state.md ? lib().EVP_DigestUpdate(state.md, data, size) : lib().EVP_MAC_update(state.mac, data, size);
  if (ok != 1) fail("hash update");
}

std::vector<uint8_t> hash_finish(HashState& state) {
  // EVP_MAX_MD_SIZE fits the largest digest here, SHA-512's 64 bytes; the vector is then cut to
  // what was written, e.g. 32 for SHA-256.
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  if (state.md) {
    unsigned int size = 0;
    if (lib().EVP_DigestFinal_ex(state.md, out.data(), &size) != 1) fail("EVP_DigestFinal_ex");
    out.resize(size);
  } else {
    size_t size = 0;
    // The capacity passed is the vector's full size, so EVP_MAC_final can check it against the
    // HMAC length.
    if (lib().EVP_MAC_final(state.mac, out.data(), &size, out.size()) != 1) fail("EVP_MAC_final");
    out.resize(size);
  }
  return out;
}

// The copy has the same kind as the original, so the two can then be updated and finished apart.
HashHandle hash_copy(const HashState& state) {
  HashHandle copy(new HashState);
  if (state.md) {
    copy->md = lib().EVP_MD_CTX_new();
    if (!copy->md || lib().EVP_MD_CTX_copy_ex(copy->md, state.md) != 1) fail("EVP_MD_CTX_copy_ex");
  } else {
    copy->mac = lib().EVP_MAC_CTX_dup(state.mac);
    if (!copy->mac) fail("EVP_MAC_CTX_dup");
  }
  return copy;
}

void random_fill(uint8_t* out, size_t size) {
  while (size > 0) {
    // RAND_bytes counts in int, so larger requests go in INT_MAX pieces: INT_MAX + 10 bytes take
    // two calls, INT_MAX then 10.
    int chunk = size > INT_MAX ? INT_MAX : static_cast<int>(size);
    if (lib().RAND_bytes(out, chunk) != 1) fail("RAND_bytes");
    out += chunk;
    size -= static_cast<size_t>(chunk);
  }
}

void pbkdf2(Digest digest, std::span<const uint8_t> password, std::span<const uint8_t> salt,
            uint32_t iterations, uint8_t* out, size_t size) {
  // Returns before loading libcrypto, so an empty output never needs the library.
  if (size == 0) return;
  // PKCS5_PBKDF2_HMAC takes int lengths and count; anything above INT_MAX is refused here rather
  // than cast to a negative or wrapped value.
  if (password.size() > INT_MAX || salt.size() > INT_MAX || iterations > INT_MAX || size > INT_MAX)
    throw Failure("pbkdf2: input too large");
  static const uint8_t kEmpty = 0;
  if (lib().PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.empty() ? &kEmpty : password.data()),
                        static_cast<int>(password.size()), salt.empty() ? &kEmpty : salt.data(),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), evp_of(digest),
                        static_cast<int>(size), out) != 1)
    fail("PKCS5_PBKDF2_HMAC");
}

}  // namespace norv
