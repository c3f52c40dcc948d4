// Native half of `crypto`: hashes, HMACs, random bytes and PBKDF2 from the
// platform's own cryptography (crypto_platform.h). Byte arguments are typed
// arrays or ArrayBuffers; results come back as ArrayBuffers, which the
// JavaScript half wraps in Buffers.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>

#include "engine/buffer_bytes.h"
#include "engine/js_value.h"
#include "host/crypto_platform.h"

namespace norv {

std::optional<Digest> digest_named(std::string_view name) {
  std::string n(name);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (n.starts_with("rsa-")) n.erase(0, 4);
  if (n == "md5") return Digest::Md5;
  if (n == "sha1" || n == "sha-1") return Digest::Sha1;
  if (n == "sha256" || n == "sha-256" || n == "sha2-256") return Digest::Sha256;
  if (n == "sha384" || n == "sha-384" || n == "sha2-384") return Digest::Sha384;
  if (n == "sha512" || n == "sha-512" || n == "sha2-512") return Digest::Sha512;
  return std::nullopt;
}

namespace {

JSClassID hash_class_id = 0;

void finalize_hash(JSRuntime*, JSValue value) {
  HashStateFree()(static_cast<HashState*>(JS_GetOpaque(value, hash_class_id)));
}

JSValue new_array_buffer(JSContext* ctx, const std::vector<uint8_t>& bytes) {
  return JS_NewArrayBufferCopy(ctx, bytes.data(), bytes.size());
}

JSValue wrap_hash(JSContext* ctx, HashHandle state) {
  JSValue object = JS_NewObjectClass(ctx, static_cast<int>(hash_class_id));
  if (JS_IsException(object)) return object;
  JS_SetOpaque(object, state.release());
  return object;
}

HashState& hash_of(JSContext* ctx, JSValueConst value) {
  auto* state = static_cast<HashState*>(JS_GetOpaque2(ctx, value, hash_class_id));
  if (!state) throw ScriptException();
  return *state;
}

std::string text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return to_text(ctx, i < argc ? argv[i] : JS_UNDEFINED);
}

// hashNew(name, key?): a running hash, or an HMAC when a key is given; null
// for a digest the platform lacks.
JSValue js_hash_new(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::optional<Digest> digest = digest_named(text_arg(ctx, argc, argv, 0));
  if (!digest) return JS_NULL;
  std::optional<std::span<const uint8_t>> key;
  if (argc > 1 && !JS_IsUndefined(argv[1])) key = bytes_of(ctx, argv[1]);
  return wrap_hash(ctx, hash_begin(*digest, key));
}

JSValue js_hash_update(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  HashState& state = hash_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  std::span<uint8_t> bytes = bytes_of(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  hash_update(state, bytes.data(), bytes.size());
  return JS_UNDEFINED;
}

JSValue js_hash_digest(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return new_array_buffer(ctx, hash_finish(hash_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED)));
}

JSValue js_hash_copy(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return wrap_hash(ctx, hash_copy(hash_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED)));
}

// randomFill(view): fills the typed array or ArrayBuffer.
JSValue js_random_fill(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::span<uint8_t> bytes = bytes_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  random_fill(bytes.data(), bytes.size());
  return JS_UNDEFINED;
}

// pbkdf2(password, salt, iterations, keylen, digest): an ArrayBuffer, or null
// for a digest the platform lacks. The JavaScript half checks the numbers.
JSValue js_pbkdf2(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::optional<Digest> digest = digest_named(text_arg(ctx, argc, argv, 4));
  if (!digest) return JS_NULL;
  uint32_t iterations = 0, size = 0;
  check(JS_ToUint32(ctx, &iterations, argc > 2 ? argv[2] : JS_UNDEFINED));
  check(JS_ToUint32(ctx, &size, argc > 3 ? argv[3] : JS_UNDEFINED));
  std::vector<uint8_t> out(size);
  pbkdf2(*digest, bytes_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED), bytes_of(ctx, argc > 1 ? argv[1] : JS_UNDEFINED),
         iterations, out.data(), out.size());
  return new_array_buffer(ctx, out);
}

// timingSafeEqual(a, b) for views of one length: every byte is looked at
// whatever the first difference, so the time says nothing about where it is.
JSValue js_timing_safe_equal(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::span<uint8_t> a = bytes_of(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  std::span<uint8_t> b = bytes_of(ctx, argc > 1 ? argv[1] : JS_UNDEFINED);
  if (a.size() != b.size()) return JS_FALSE;
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference = difference | (a[i] ^ b[i]);
  return JS_NewBool(ctx, difference == 0);
}

const JSCFunctionListEntry kFunctions[] = {
    function_entry("hashNew", 2, guarded<js_hash_new>),
    function_entry("hashUpdate", 2, guarded<js_hash_update>),
    function_entry("hashDigest", 1, guarded<js_hash_digest>),
    function_entry("hashCopy", 1, guarded<js_hash_copy>),
    function_entry("randomFill", 1, guarded<js_random_fill>),
    function_entry("pbkdf2", 5, guarded<js_pbkdf2>),
    function_entry("timingSafeEqual", 2, guarded<js_timing_safe_equal>),
};

}  // namespace

JSValue init_crypto_binding(JSContext* ctx) {
  return guard(ctx, [&] {
    register_class(ctx, &hash_class_id, "CryptoHash", finalize_hash);
    return new_binding(ctx, kFunctions);
  });
}

}  // namespace norv
