// The server's few cryptographic needs, all from libsodium: slow hashes of device secrets, random
// tokens, keyed hashes for signing tickets, and the text forms of bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rw::server {

// Once before any other call; false when libsodium cannot start (no entropy source).
bool InitCrypto();

// The cost of the secret hash (Argon2id). Device secrets are 128 bits or more of randomness made
// by the client, never a person's password, so guessing is hopeless whatever the cost; the hash
// only keeps a copy of the database from signing anyone in. The cost is therefore kept to what
// sign-in throughput allows.
struct HashCost {
    std::uint64_t ops = 1;
    std::size_t memoryBytes = 64 * 1024;
};

// crypto_pwhash's self-describing string; empty when out of memory.
std::string HashSecret(std::string_view secret, const HashCost& cost);
bool SecretMatches(const std::string& hash, std::string_view secret);

std::string RandomBytes(std::size_t n);
std::uint64_t RandomU64();

// BLAKE2b-256 of a token: what the store keeps instead of the token.
std::string TokenDigest(std::string_view token);
// SHA-256: a replay's identity.
std::string Sha256(std::string_view bytes);
// HMAC-SHA-256 with `key`; the check compares in constant time.
std::string Mac(std::string_view key, std::string_view message);
bool MacMatches(std::string_view key, std::string_view message, std::string_view mac);
// Equal lengths and bytes, taking the same time whatever the bytes.
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// base64url without padding (tokens, tickets) and standard base64 (replays in JSON).
std::string ToBase64Url(std::string_view bytes);
std::optional<std::string> FromBase64Url(std::string_view text);
std::string ToBase64(std::string_view bytes);
std::optional<std::string> FromBase64(std::string_view text);
std::string ToHex(std::string_view bytes);
std::optional<std::string> FromHex(std::string_view text);

}  // namespace rw::server
