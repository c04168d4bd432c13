/*
 * Turns a document stream into a self-describing byte block and back. EncodeStream deflates or
 * copies the plain bytes, writes the header, and for a keyed stream draws a salt and nonce,
 * derives a key and enciphers the payload. DecodeStream runs the same steps in reverse, checking
 * every header claim before it allocates by it or touches the payload. Both build the associated
 * data through one helper, so the two sides must keep the same layout. Encoding reports trouble by
 * throwing, decoding by returning nothing.
 */
#include "zelcodec.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>
#include <zlib.h>

#include "framework/records.h"

namespace docstore {

namespace {

constexpr uint8_t kMagic[4] = {'Z', 'L', 'S', 0x1A};
constexpr uint8_t kFormat = 1;
constexpr uint8_t kDeflated = 1;
constexpr uint8_t kKeyed = 2;
constexpr size_t kHeaderSize = 16;
constexpr size_t kSaltSize = 16;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// A key span of this length is what makes a stream keyed, in both directions.
constexpr size_t kKeyLength = 8;
// Deflate cannot expand more than about 1032 to 1; a larger claimed ratio is a forged length.
constexpr uint64_t kMaxRatio = 1032;
// Part of the key derivation: with another text, keyed streams already stored would no longer
// open.
constexpr char kInfo[] = "docstore stream key 1";

// These deleters let unique_ptr release the OpenSSL objects on every early return.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
struct KdfFree {
    void operator()(EVP_KDF* k) const { EVP_KDF_free(k); }
};
struct KdfCtxFree {
    void operator()(EVP_KDF_CTX* k) const { EVP_KDF_CTX_free(k); }
};

bool DeriveKey(std::span<const uint8_t> digest, const uint8_t* salt, uint8_t out[32])
{
    std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    if (!kdf)
        return false;
    std::unique_ptr<EVP_KDF_CTX, KdfCtxFree> ctx(EVP_KDF_CTX_new(kdf.get()));
    if (!ctx)
        return false;
    // OpenSSL takes this parameter as a non-const char pointer, hence the local array; the size 0
    // below makes it measure the string itself.
    char sha[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, sha, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t*>(digest.data()), digest.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt), kSaltSize),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kInfo), sizeof kInfo - 1),
        OSSL_PARAM_construct_end(),
    };
    // Asks for 32 bytes because the cipher is AES-256, whatever the length of the digest.
    return EVP_KDF_derive(ctx.get(), out, 32, params) == 1;
}

// Enciphers or deciphers `in` into `out` (same size). Deciphering checks the tag.
bool Gcm(bool encrypt, const uint8_t key[32], const uint8_t* nonce, std::span<const uint8_t> aad,
         std::span<const uint8_t> in, uint8_t* out, uint8_t* tag)
{
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        return false;
    int len = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded. The last update has no output buffer, which is how OpenSSL is given data
    // to authenticate but not encipher.
    bool ok = (encrypt ? EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr)
                       : EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kNonceSize), nullptr) == 1 &&
              (encrypt ? EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce)
                       : EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce)) == 1 &&
              EVP_CipherUpdate(ctx.get(), nullptr, &len, aad.data(), int(aad.size())) == 1;
    if (!ok)
        return false;
    // Large payloads go through in pieces that fit an int.
    size_t done = 0;
    while (done < in.size()) {
        // At most 16 MiB a round, so 40 MiB goes through as 16, 16 and 8. GCM gives out as many
        // bytes as it takes in, so any other length is a failure.
        int piece = int(std::min<size_t>(in.size() - done, 1u << 24));
        if (EVP_CipherUpdate(ctx.get(), out + done, &len, in.data() + done, piece) != 1 || len != piece)
            return false;
        done += size_t(piece);
    }
    if (encrypt) {
        return EVP_EncryptFinal_ex(ctx.get(), out + done, &len) == 1 &&
               EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kTagSize), tag) == 1;
    }
    // The expected tag has to be set before the final call, which compares it. Until that
    // succeeds, the bytes already written to `out` are unverified and the caller must not use
    // them.
    return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) == 1 &&
           EVP_DecryptFinal_ex(ctx.get(), out + done, &len) == 1;
}

std::vector<uint8_t> Deflate(std::span<const uint8_t> plain)
{
    // compressBound gives the worst case, so the output always fits; compress2 then replaces
    // `size` with the length really used.
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, plain.data(), uLong(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(size);
    return out;
}

// Inflates exactly `size` bytes from exactly all of `in`.
std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> in, uint32_t size)
{
    std::vector<uint8_t> out(size);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return std::nullopt;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    // One spare byte so a stream that would give more than it claims is caught.
    uint8_t spare = 0;
    // For an empty result the spare byte serves as output, since `out` then has no storage to
    // point to.
    z.next_out = size ? out.data() : &spare;
    z.avail_out = size ? uInt(size) : 1;
    int rc = inflate(&z, Z_FINISH);
    // The output is full but the stream has not ended. A second call may still read the stream's
    // end; if it yields a byte instead, total_out becomes size + 1 and the test below refuses it.
    if ((rc == Z_BUF_ERROR || rc == Z_OK) && size && z.avail_out == 0) {
        z.next_out = &spare;
        z.avail_out = 1;
        rc = inflate(&z, Z_FINISH);
    }
    // Requiring avail_in to be 0 also refuses bytes trailing after the deflated data.
    bool ok = rc == Z_STREAM_END && z.total_out == size && z.avail_in == 0;
    inflateEnd(&z);
    if (!ok)
        return std::nullopt;
    return out;
}

// What a keyed stream authenticates besides its payload: its front and the caller's context.
std::vector<uint8_t> AssociatedData(std::span<const uint8_t> front, std::span<const uint8_t> context)
{
    // The front of a keyed stream always has 44 bytes, so the place where the context begins is
    // unambiguous.
    std::vector<uint8_t> aad(front.begin(), front.end());
    aad.insert(aad.end(), context.begin(), context.end());
    return aad;
}

} // namespace

std::vector<uint8_t> EncodeStream(std::span<const uint8_t> plain, int mode, std::span<const uint8_t> key,
                                  std::span<const uint8_t> context)
{
    // Also keeps both lengths within the header's 32-bit fields, even when deflating makes the
    // data slightly larger.
    if (plain.size() > kMaxPlainSize)
        throw std::length_error("document stream too large");
    bool keyed = key.size() == kKeyLength;
    std::vector<uint8_t> payload = mode == 1 ? Deflate(plain) : std::vector<uint8_t>(plain.begin(), plain.end());

    fw::RecordBuffer h(kHeaderSize);
    h.Bytes(0, kMagic, 4);
    h.U8(4, kFormat);
    h.U8(5, uint8_t((mode == 1 ? kDeflated : 0) | (keyed ? kKeyed : 0)));
    h.U32(8, uint32_t(plain.size()));
    h.U32(12, uint32_t(payload.size()));
    size_t front = kHeaderSize + (keyed ? kSaltSize + kNonceSize : 0);
    // A keyed payload of 10 bytes gives 44 + 10 + 16 = 70 bytes; unkeyed, it gives 16 + 10 = 26.
    std::vector<uint8_t> out(front + payload.size() + (keyed ? kTagSize : 0));
    std::memcpy(out.data(), h.data(), kHeaderSize);
    if (!keyed) {
        if (!payload.empty())
            std::memcpy(out.data() + front, payload.data(), payload.size());
        return out;
    }
    // Salt and nonce lie side by side, so one call fills all 28 bytes.
    if (RAND_bytes(out.data() + kHeaderSize, int(kSaltSize + kNonceSize)) != 1)
        throw std::runtime_error("no random bytes");
    uint8_t k[32];
    if (!DeriveKey(key, out.data() + kHeaderSize, k))
        throw std::runtime_error("key derivation failed");
    // Built only after the salt and nonce are in place, because the tag covers them too.
    const std::vector<uint8_t> aad = AssociatedData({out.data(), front}, context);
    bool ok = Gcm(true, k, out.data() + kHeaderSize + kSaltSize, aad, payload, out.data() + front,
                  out.data() + front + payload.size());
    // Wiped before the result is tested, so the key is cleared on failure as well.
    OPENSSL_cleanse(k, sizeof k);
    if (!ok)
        throw std::runtime_error("enciphering failed");
    return out;
}

std::optional<std::vector<uint8_t>> DecodeStream(std::span<const uint8_t> encoded, int mode,
                                                 std::span<const uint8_t> key, std::span<const uint8_t> context)
{
    if (mode != 0 && mode != 1)
        return std::nullopt;
    fw::RecordView v(encoded.data(), encoded.size());
    if (!v.Has(0, kHeaderSize) || std::memcmp(encoded.data(), kMagic, 4) != 0 || v.U8(4) != kFormat ||
        v.U16(6) != 0)
        return std::nullopt;
    uint8_t flags = v.U8(5);
    bool keyed = key.size() == kKeyLength;
    // A stream keyed otherwise than the document says is refused, so a plain stream cannot stand in
    // for an enciphered one.
    if ((flags & ~(kDeflated | kKeyed)) || bool(flags & kKeyed) != keyed || bool(flags & kDeflated) != (mode == 1))
        return std::nullopt;
    uint32_t plainSize = v.U32(8);
    uint32_t payloadSize = v.U32(12);
    size_t front = kHeaderSize + (keyed ? kSaltSize + kNonceSize : 0);
    size_t back = keyed ? kTagSize : 0;
    // The first test keeps the subtraction from wrapping. The payload must fill exactly what
    // remains: a keyed stream of 100 bytes has to claim 100 - 44 - 16 = 40.
    if (encoded.size() < front + back || encoded.size() - front - back != payloadSize)
        return std::nullopt;
    if (plainSize > kMaxPlainSize)
        return std::nullopt;
    // Done in 64 bits so the product cannot overflow. A deflated payload of 100 bytes may claim up
    // to 100 * 1032 + 64 = 103264 plain bytes; a stored one must claim exactly its own length.
    if (mode == 1 ? uint64_t(plainSize) > uint64_t(payloadSize) * kMaxRatio + 64 : plainSize != payloadSize)
        return std::nullopt;

    std::span<const uint8_t> payload = encoded.subspan(front, payloadSize);
    std::vector<uint8_t> clear;
    if (keyed) {
        uint8_t k[32];
        if (!DeriveKey(key, encoded.data() + kHeaderSize, k))
            return std::nullopt;
        clear.resize(payloadSize);
        // Gcm takes a writable tag pointer, so the tag is copied out of the const input.
        uint8_t tag[kTagSize];
        std::memcpy(tag, encoded.data() + front + payloadSize, kTagSize);
        const std::vector<uint8_t> aad = AssociatedData(encoded.first(front), context);
        bool ok = Gcm(false, k, encoded.data() + kHeaderSize + kSaltSize, aad, payload, clear.data(), tag);
        OPENSSL_cleanse(k, sizeof k);
        if (!ok)
            return std::nullopt;
        // From here the payload is the deciphered bytes; `clear` is declared outside this block so
        // that they outlive it.
        payload = clear;
    }
    if (mode == 1)
        return Inflate(payload, plainSize);
    return std::vector<uint8_t>(payload.begin(), payload.end());
}

} // namespace docstore
