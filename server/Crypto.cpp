/*
 * Wraps libsodium behind std::string, covering secret hashing, random values, digests, message
 * authentication and text encodings. Digests, MACs and random strings come back as raw bytes that
 * may contain zeros, so they go through the base64 or hex encoders wherever text is needed. The
 * decoders reverse those encoders and give nullopt unless the whole input is valid. No state is
 * kept here, but InitCrypto has to succeed before the other functions are used.
 */
#include "server/Crypto.h"

#include <sodium.h>

#include <cstring>

namespace rw::server {

bool InitCrypto() {
    // sodium_init gives 1 when the library is already set up, so repeated calls still count as
    // success; only -1 is a failure.
    return sodium_init() >= 0;
}

std::string HashSecret(std::string_view secret, const HashCost& cost) {
    char out[crypto_pwhash_STRBYTES];
    // The result is text that carries its own random salt and cost, so hashing one secret twice
    // gives different strings. Failure, such as too little memory for the cost, yields an empty
    // string, which callers must check for.
    if (crypto_pwhash_str(out, secret.data(), secret.size(), cost.ops, cost.memoryBytes) != 0)
        return {};
    return out;
}

bool SecretMatches(const std::string& hash, std::string_view secret) {
    // A valid hash leaves room for its terminator within STRBYTES, so anything longer can't have
    // come from HashSecret.
    if (hash.size() >= crypto_pwhash_STRBYTES) return false;
    return crypto_pwhash_str_verify(hash.c_str(), secret.data(), secret.size()) == 0;
}

std::string RandomBytes(std::size_t n) {
    std::string out(n, '\0');
    randombytes_buf(out.data(), n);
    return out;
}

std::uint64_t RandomU64() {
    std::uint64_t v = 0;
    randombytes_buf(&v, sizeof v);
    return v;
}

std::string TokenDigest(std::string_view token) {
    std::string out(crypto_generichash_BYTES, '\0');
    // With no key and no salt, equal tokens give equal digests, so a digest can be looked up
    // directly, unlike a HashSecret result.
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), out.size(),
                       reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                       0);
    return out;
}

std::string Sha256(std::string_view bytes) {
    std::string out(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(out.data()),
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return out;
}

std::string Mac(std::string_view key, std::string_view message) {
    crypto_auth_hmacsha256_state state;
    // The multi-part calls accept a key of any length; the one-shot form expects a fixed size.
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                  message.size());
    std::string out(crypto_auth_hmacsha256_BYTES, '\0');
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

bool MacMatches(std::string_view key, std::string_view message, std::string_view mac) {
    return ConstantTimeEqual(Mac(key, message), mac);
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    // sodium_memcmp reads the same count from both sides, so lengths must agree first. Only the
    // contents are compared in constant time, not the length.
    if (a.size() != b.size()) return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

std::string Encode(std::string_view bytes, int variant) {
    std::string out(sodium_base64_encoded_len(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), variant);
    // The computed length includes the terminating zero, which is cut here: one byte unpadded
    // takes 3, leaving 2 characters.
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::optional<std::string> Decode(std::string_view text, int variant) {
    // Room for every full group of four plus a partial one: 6 characters reserve 6 bytes and
    // decode to 4.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &len, &end, variant) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

}  // namespace

std::string ToBase64Url(std::string_view bytes) {
    return Encode(bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::optional<std::string> FromBase64Url(std::string_view text) {
    return Decode(text, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}
std::string ToBase64(std::string_view bytes) {
    return Encode(bytes, sodium_base64_VARIANT_ORIGINAL);
}
std::optional<std::string> FromBase64(std::string_view text) {
    return Decode(text, sodium_base64_VARIANT_ORIGINAL);
}

std::string ToHex(std::string_view bytes) {
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size());
    out.pop_back();
    return out;
}

std::optional<std::string> FromHex(std::string_view text) {
    std::string out(text.size() / 2 + 1, '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    // An odd digit count fails the call itself; a non-hex character is caught by the end check.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                       text.size(), nullptr, &len, &end) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

}  // namespace rw::server
