// The encoding of a document stream: a small versioned header, the bytes deflated (mode 1) or
// stored (mode 0), and with a key, enciphered and authenticated with AES-256-GCM under a key
// derived from the caller's 8-byte digest by HKDF-SHA256 with a random per-stream salt.
//
//   0  4   magic "ZLS\x1A"
//   4  u8  format (1)
//   5  u8  flags: bit 0 deflated, bit 1 keyed
//   6  u16 zero
//   8  u32 plain length
//  12  u32 payload length
//  keyed: 16-byte salt, 12-byte nonce; then the payload; keyed: the 16-byte tag.
// The header, salt and nonce are authenticated with the payload, and so is the caller's context
// (a document stream's name), which is not stored: a keyed stream moved under another name no
// longer reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace docstore {

// The most plain bytes one stream may hold; larger claims are refused on reading.
constexpr uint32_t kMaxPlainSize = 1u << 30;

// mode 0 stores, mode 1 deflates; key is empty or 8 bytes; context is authenticated with a keyed
// stream. Throws std::runtime_error when the crypto library fails.
std::vector<uint8_t> EncodeStream(std::span<const uint8_t> plain, int mode, std::span<const uint8_t> key,
                                  std::span<const uint8_t> context = {});

// The plain bytes, or nothing when the stream is damaged, of another mode, keyed differently
// from the caller's expectation, enciphered under another key or written with another context.
std::optional<std::vector<uint8_t>> DecodeStream(std::span<const uint8_t> encoded, int mode,
                                                 std::span<const uint8_t> key, std::span<const uint8_t> context = {});

} // namespace docstore
