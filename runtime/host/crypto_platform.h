// The platform's own cryptography behind one small interface: OpenSSL's
// libcrypto natively, CNG (bcrypt.dll) on Windows. Nothing here is a
// primitive of ours; failures of the platform throw norv::Failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace norv {

enum class Digest { Md5, Sha1, Sha256, Sha384, Sha512 };

// The digest a name means, as Node accepts it ("sha256", "SHA-256", "RSA-SHA256").
std::optional<Digest> digest_named(std::string_view name);

// A running hash or HMAC.
struct HashState;
struct HashStateFree {
  void operator()(HashState* state) const noexcept;
};
using HashHandle = std::unique_ptr<HashState, HashStateFree>;

// A plain hash when `key` is nullopt, else an HMAC under the key.
HashHandle hash_begin(Digest digest, std::optional<std::span<const uint8_t>> key);
void hash_update(HashState& state, const uint8_t* data, size_t size);
// The digest; the state is spent afterwards.
std::vector<uint8_t> hash_finish(HashState& state);
// An independent copy of a running state.
HashHandle hash_copy(const HashState& state);

// Fills `out` from the platform's cryptographically secure generator.
void random_fill(uint8_t* out, size_t size);

// PBKDF2 with HMAC of `digest`.
void pbkdf2(Digest digest, std::span<const uint8_t> password, std::span<const uint8_t> salt,
            uint32_t iterations, uint8_t* out, size_t size);

}  // namespace norv
