// Shared building blocks of the format plug-ins: UTF-16 path conversion, a bounded buffered
// reader over a descriptor, a packed-DIB builder, a validated view of a DIB handed to an
// encoder, the exception barrier every slot goes through, and the common entry wrappers.
// Header-only so that every plug-in stays one self-contained module that links nothing of ours.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <random>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

#include "imagefilter.h"

namespace filterkit {

// Largest pixel block a decoder will allocate; anything beyond is treated as a damaged file.
constexpr uint64_t kMaxImageBytes = 512ull << 20;
constexpr int64_t kMaxDimension = 1 << 20;
// A vector picture's metafile, together with one bitmap being decoded into it, stays within
// the same bound as one picture.
constexpr uint64_t kMaxMetafileBytes = kMaxImageBytes / 2;

// Pictures up to this size are taken at their word, whatever the size of their file (a file cut
// short still shows what it has). A larger picture must come with enough coded bytes to hold it.
constexpr uint64_t kUncheckedImageBytes = 16ull << 20;
// Codings that repeat whole rows from a couple of bytes have no useful bound of their own; a
// real picture of that kind still needs at least one file byte per this many picture bytes.
constexpr uint64_t kRowRepeatRatio = 1024;

// Whether `pictureBytes` of decoded picture can honestly come from `codedBytes` of file when
// the coding yields at most `maxRatio` picture bytes per coded byte. A tiny file that claims an
// enormous picture is a damaged or hostile one, and is refused before anything is allocated.
constexpr bool FileCanHold(uint64_t pictureBytes, uint64_t codedBytes, uint64_t maxRatio)
{
    if (pictureBytes > kMaxImageBytes)
        return false;
    return pictureBytes <= kUncheckedImageBytes || pictureBytes / maxRatio <= codedBytes;
}

// Test hook, compiled into the plug-ins of the test build only (MIR_FILTER_FAULTS): with
// MIR_FILTER_TEST_FAULT=bad_alloc in the environment, building a picture and starting a save
// throw std::bad_alloc the way an exhausted heap would, so the tests can show that no slot lets
// it out. The shipped plug-ins ignore the environment. The two forms live in namespaces of
// their own, so objects built either way never share a definition.
#ifdef MIR_FILTER_FAULTS
inline namespace faults {
inline void FaultPoint()
{
    const char* fault = std::getenv("MIR_FILTER_TEST_FAULT");
    if (fault && std::strcmp(fault, "bad_alloc") == 0)
        throw std::bad_alloc();
}
} // namespace faults
#else
inline namespace nofaults {
inline void FaultPoint() {}
} // namespace nofaults
#endif

// Every slot of a plug-in's table is an exception barrier: whatever a decoder or encoder throws
// (std::bad_alloc above all) becomes the slot's failure answer, null or 0, with errno telling
// why, and never reaches the host. NewTable() below puts every slot behind one.
template <auto Fn>
struct Barrier;
template <class R, class... A, R (*Fn)(A...)>
struct Barrier<Fn> {
    static R Call(A... args) noexcept
    {
        try {
            return Fn(args...);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
        } catch (...) {
            errno = EIO;
        }
        return R{};
    }
};
template <auto Fn>
inline constexpr auto Guarded = &Barrier<Fn>::Call;

inline std::string Utf16ToUtf8(const char16_t* s)
{
    std::string out;
    if (!s)
        return out;
    for (size_t i = 0; s[i]; ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]); }
inline void PutLe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void PutLe32(uint8_t* p, uint32_t v) { PutLe16(p, v); PutLe16(p + 2, v >> 16); }
inline void PutBe16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
inline void PutBe32(uint8_t* p, uint32_t v) { PutBe16(p, v >> 16); PutBe16(p + 2, v); }

// Buffered sequential reader over a descriptor, positioned relative to the start of the file.
// It never reads past the end it learned from fstat, so counts from the file can be checked
// against Remaining() before anything is allocated.
class FdReader {
public:
    explicit FdReader(int fd) : m_fd(fd)
    {
        struct stat st;
        m_end = (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) ? uint64_t(st.st_size) : 0;
    }
    FdReader(const FdReader&) = delete;
    FdReader& operator=(const FdReader&) = delete;

    uint64_t Size() const { return m_end; }
    uint64_t Tell() const { return m_bufPos + m_bufAt; }
    uint64_t Remaining() const { return m_end > Tell() ? m_end - Tell() : 0; }

    bool Seek(uint64_t pos)
    {
        if (pos > m_end)
            return false;
        if (pos >= m_bufPos && pos <= m_bufPos + m_bufLen) {
            m_bufAt = size_t(pos - m_bufPos);
            return true;
        }
        m_bufPos = pos;
        m_bufLen = m_bufAt = 0;
        return true;
    }
    bool Skip(uint64_t n) { return n <= Remaining() && Seek(Tell() + n); }

    // All n bytes or false.
    bool Read(void* dst, size_t n)
    {
        auto* out = static_cast<uint8_t*>(dst);
        while (n) {
            if (m_bufAt == m_bufLen && !Fill())
                return false;
            size_t k = m_bufLen - m_bufAt < n ? m_bufLen - m_bufAt : n;
            std::memcpy(out, m_buf + m_bufAt, k);
            m_bufAt += k;
            out += k;
            n -= k;
        }
        return true;
    }
    // Next byte, or -1 at the end.
    int Byte()
    {
        if (m_bufAt == m_bufLen && !Fill())
            return -1;
        return m_buf[m_bufAt++];
    }

private:
    bool Fill()
    {
        uint64_t pos = m_bufPos + m_bufLen;
        if (pos >= m_end)
            return false;
        size_t want = sizeof(m_buf);
        if (m_end - pos < want)
            want = size_t(m_end - pos);
        ssize_t got;
        do {
            got = pread(m_fd, m_buf, want, off_t(pos));
        } while (got < 0 && errno == EINTR);
        if (got <= 0)
            return false;
        m_bufPos = pos;
        m_bufLen = size_t(got);
        m_bufAt = 0;
        return true;
    }

    int m_fd;
    uint64_t m_end = 0;
    uint64_t m_bufPos = 0;
    size_t m_bufLen = 0;
    size_t m_bufAt = 0;
    uint8_t m_buf[16384];
};

// One PackBits (ByteRun1) row: control n < 128 is followed by n + 1 literals, any other by one
// byte repeated 257 - n times. Bytes past the row are consumed and dropped so the stream stays in
// step. False when the file ends first.
inline bool UnpackPackBitsRow(FdReader& s, uint8_t* out, size_t n)
{
    size_t i = 0;
    while (i < n) {
        int c = s.Byte();
        if (c < 0)
            return false;
        if (c < 128) {
            for (int k = 0; k <= c; ++k) {
                int b = s.Byte();
                if (b < 0)
                    return false;
                if (i < n)
                    out[i++] = uint8_t(b);
            }
        } else {
            int b = s.Byte();
            if (b < 0)
                return false;
            for (int k = 0; k < 257 - c && i < n; ++k)
                out[i++] = uint8_t(b);
        }
    }
    return true;
}

// Builds one packed DIB; frees it on destruction unless Release()d.
class DibBuilder {
public:
    DibBuilder() = default;
    DibBuilder(const DibBuilder&) = delete;
    DibBuilder& operator=(const DibBuilder&) = delete;
    ~DibBuilder()
    {
        if (m_block) {
            GlobalMemUnlock(m_block);
            GlobalMemFree(m_block);
        }
    }

    // Bytes of the pixel rows of a picture of this size and depth.
    static constexpr uint64_t PixelBytes(int64_t width, int64_t height, unsigned bpp)
    {
        return width <= 0 || height <= 0 ? 0 : DibRowStride(uint64_t(width), bpp) * uint64_t(height);
    }

    // colors: table entries (0 for none). False for sizes beyond the limits or short memory.
    bool Create(int64_t width, int64_t height, unsigned bpp, uint32_t colors)
    {
        FaultPoint();
        if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
            return false;
        if (colors > 256)
            return false;
        uint64_t stride = DibRowStride(uint64_t(width), bpp);
        uint64_t pixels = stride * uint64_t(height);
        if (pixels > kMaxImageBytes)
            return false;
        uint64_t total = kDibHeaderSize + 4ull * colors + pixels;
        m_block = GlobalMemAlloc(kGmemZeroInit, size_t(total));
        if (!m_block)
            return false;
        m_data = static_cast<uint8_t*>(GlobalMemLock(m_block));
        DibInfoHeader h;
        h.biWidth = int32_t(width);
        h.biHeight = int32_t(height);
        h.biBitCount = uint16_t(bpp);
        h.biSizeImage = uint32_t(pixels);
        // A full table of 2^bpp entries is stated as 0, as every reader expects.
        h.biClrUsed = (bpp <= 8 && colors == (1u << bpp)) ? 0 : colors;
        std::memcpy(m_data, &h, sizeof h);
        m_width = uint32_t(width);
        m_height = uint32_t(height);
        m_stride = size_t(stride);
        m_pixels = m_data + kDibHeaderSize + 4 * colors;
        m_colors = colors;
        return true;
    }
    void SetResolution(int32_t xPerMetre, int32_t yPerMetre)
    {
        PutLe32(m_data + 24, uint32_t(xPerMetre));
        PutLe32(m_data + 28, uint32_t(yPerMetre));
    }
    void SetColor(uint32_t i, uint8_t r, uint8_t g, uint8_t b)
    {
        if (i >= m_colors)
            return;
        uint8_t* p = m_data + kDibHeaderSize + 4 * i;
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 0;
    }
    // Row y counted from the top of the picture.
    uint8_t* Row(uint32_t y) { return m_pixels + size_t(m_height - 1 - y) * m_stride; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    size_t Stride() const { return m_stride; }
    uint32_t Colors() const { return m_colors; }
    // The packed DIB built so far.
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_block ? GlobalMemSize(m_block) : 0; }

    HGLOBALMEM Release()
    {
        HGLOBALMEM h = m_block;
        if (h)
            GlobalMemUnlock(h);
        m_block = nullptr;
        m_data = m_pixels = nullptr;
        return h;
    }

private:
    HGLOBALMEM m_block = nullptr;
    uint8_t* m_data = nullptr;
    uint8_t* m_pixels = nullptr;
    uint32_t m_width = 0, m_height = 0, m_colors = 0;
    size_t m_stride = 0;
};

// A packed DIB given to an encoder, checked against its block before any pixel is touched.
struct DibView {
    DibInfoHeader header;
    const uint8_t* colors = nullptr; // (b, g, r, 0) entries
    uint32_t colorCount = 0;
    const uint8_t* masks = nullptr; // three u32 when compression is bit fields
    const uint8_t* pixels = nullptr;
    size_t stride = 0;
    uint32_t width = 0, height = 0;

    bool Parse(const uint8_t* data, size_t size)
    {
        if (!data || size < kDibHeaderSize)
            return false;
        std::memcpy(&header, data, sizeof header);
        if (header.biSize != kDibHeaderSize || header.biWidth <= 0 || header.biHeight <= 0)
            return false;
        if (header.biCompression != kDibCompressionNone && header.biCompression != kDibCompressionBitFields)
            return false;
        switch (header.biBitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
        }
        if (header.biClrUsed > 256 && header.biBitCount <= 8)
            return false;
        if (header.biClrUsed > 65536)
            return false;
        colorCount = DibColorCount(header);
        uint64_t off = DibPixelOffset(header);
        width = uint32_t(header.biWidth);
        height = uint32_t(header.biHeight);
        uint64_t st = DibRowStride(width, header.biBitCount);
        if (off > size || st * height > size - off)
            return false;
        stride = size_t(st);
        masks = header.biCompression == kDibCompressionBitFields ? data + kDibHeaderSize : nullptr;
        colors = data + kDibHeaderSize + (masks ? 12 : 0);
        pixels = data + off;
        return true;
    }
    // Row y counted from the top of the picture.
    const uint8_t* Row(uint32_t y) const { return pixels + size_t(height - 1 - y) * stride; }
    // The pixel's colour as 0x00RRGGBB, whatever the depth.
    uint32_t Pixel(uint32_t x, uint32_t y) const
    {
        const uint8_t* r = Row(y);
        uint32_t bpp = header.biBitCount;
        if (bpp <= 8) {
            uint32_t bit = x * bpp;
            uint32_t idx = (r[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
            if (idx >= colorCount)
                return 0;
            const uint8_t* c = colors + 4 * idx;
            return (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | c[0];
        }
        if (bpp == 24) {
            const uint8_t* p = r + 3 * x;
            return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
        uint32_t v = bpp == 16 ? Le16(r + 2 * x) : Le32(r + 4 * x);
        uint32_t m[3];
        if (masks) {
            m[0] = Le32(masks); m[1] = Le32(masks + 4); m[2] = Le32(masks + 8);
        } else if (bpp == 16) {
            m[0] = 0x7C00; m[1] = 0x03E0; m[2] = 0x001F;
        } else {
            m[0] = 0xFF0000; m[1] = 0xFF00; m[2] = 0xFF;
        }
        uint32_t out = 0;
        for (uint32_t mask : m) {
            uint32_t c = 0;
            if (mask) {
                unsigned shift = __builtin_ctz(mask);
                uint32_t max = mask >> shift;
                c = uint32_t(((v & mask) >> shift) * 255u / max);
            }
            out = (out << 8) | (c & 0xFF);
        }
        return out;
    }
};

// Writes all n bytes or fails with errno set (ENOSPC for a zero-byte write).
inline bool WriteAll(int fd, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (n) {
        ssize_t k = write(fd, p, n);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            if (k == 0)
                errno = ENOSPC;
            return false;
        }
        p += k;
        n -= size_t(k);
    }
    return true;
}

// A file opened for reading, closed however the scope is left (a decoder may throw).
class ReadFile {
public:
    explicit ReadFile(const char16_t* path)
    {
        const std::string p = Utf16ToUtf8(path);
        m_fd = p.empty() ? -1 : open(p.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~ReadFile()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd = -1;
};

// Common LoadImageFile: open for reading, decode from offset 0, close.
template <class Decoder>
HGLOBALMEM LoadFileWith(const char16_t* path, Decoder decode)
{
    ReadFile file(path);
    return file.Fd() < 0 ? nullptr : decode(file.Fd(), 0);
}

// The file a save writes: a new file beside the target that replaces the target only once the
// whole picture is written and flushed, so a failed save (a refused picture, a full disk, an
// exception) leaves a file already at that path exactly as it was. Without Commit() the new
// file is removed again.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile()
    {
        const int err = errno;
        if (m_fd >= 0)
            close(m_fd);
        if (!m_temp.empty())
            unlink(m_temp.c_str());
        errno = err;
    }

    // Creates the new file in the target's folder (a link's target when the path is a symbolic
    // link, so the link stays). False with errno set when the folder takes no new file.
    bool Create(const std::string& path, bool readWrite)
    {
        m_target = path;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            if (char* real = realpath(path.c_str(), nullptr)) {
                m_target = real;
                std::free(real);
            }
        }
        const bool exists = stat(m_target.c_str(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return false;
        }
        const size_t slash = m_target.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
        std::random_device entropy;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[24];
            std::snprintf(suffix, sizeof suffix, ".%08x%08x", unsigned(entropy()), unsigned(entropy()));
            std::string temp = folder + "." + name + suffix;
            // The mode goes through the umask as a plain create would.
            m_fd = open(temp.c_str(), (readWrite ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_temp = std::move(temp);
                if (exists)
                    (void)fchmod(m_fd, st.st_mode & 07777); // a replaced file keeps its permissions
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }
    int Fd() const { return m_fd; }
    // For writers that close the descriptor themselves.
    void Release() { m_fd = -1; }

    // Flushes the new file and renames it over the target. False with errno set.
    bool Commit()
    {
        const int fd = m_fd >= 0 ? m_fd : open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
        m_fd = -1;
        if (fd < 0)
            return false;
        if (fsync(fd) != 0) {
            const int err = errno;
            close(fd);
            errno = err;
            return false;
        }
        if (close(fd) != 0)
            return false;
        if (rename(m_temp.c_str(), m_target.c_str()) != 0)
            return false;
        m_temp.clear();
        return true;
    }

private:
    std::string m_target;
    std::string m_temp;
    int m_fd = -1;
};

// Common SaveImageFile: checks the picture first, encodes the locked DIB into a replacement file
// and puts it in place only when the encoder succeeded; on failure errno is the encoder's.
// `encoderClosesFile` is for encoders that take over the descriptor (and need it readable).
template <class Encoder>
int SaveFileWith(const char16_t* path, HGLOBALMEM image, Encoder encode, bool encoderClosesFile = false)
{
    if (!image)
        return 0;
    std::string p = Utf16ToUtf8(path);
    if (p.empty()) {
        errno = ENOENT;
        return 0;
    }
    struct Lock {
        explicit Lock(HGLOBALMEM h) : block(h), data(static_cast<const uint8_t*>(GlobalMemLock(h))) {}
        ~Lock() { GlobalMemUnlock(block); }
        HGLOBALMEM block;
        const uint8_t* data;
    } lock(image);
    DibView dib;
    if (!dib.Parse(lock.data, GlobalMemSize(image))) {
        errno = EINVAL;
        return 0;
    }
    ReplacementFile file;
    if (!file.Create(p, encoderClosesFile))
        return 0;
    FaultPoint();
    const int fd = file.Fd();
    if (encoderClosesFile)
        file.Release();
    const int result = encode(fd, dib);
    if (!result)
        return 0; // the replacement file goes, errno stays the encoder's
    return file.Commit() ? result : 0;
}

// Frees what a load slot returned: a packed DIB, or a vector holder with its metafile.
inline void FreePicture(HGLOBALMEM picture)
{
    if (picture && GlobalMemSize(picture) == sizeof(tagVECTORIMAGE)) {
        tagVECTORIMAGE v;
        std::memcpy(&v, picture->data, sizeof v);
        // A holder with a box or without (key 0): its metafile is its own either way.
        if (v.key != 40 && v.size == sizeof v)
            GlobalMemFree(v.metafile);
    }
    GlobalMemFree(picture);
}

inline int CopyText(char* buffer, const char* text)
{
    if (buffer)
        std::strcpy(buffer, text);
    return 0;
}

inline int ReleaseTable(ImageFilterTable* table)
{
    if (!table)
        return 0;
    std::free(table);
    return 1;
}

inline HGLOBALMEM NoMemoryLoad(HGLOBALMEM, tagIMAGECALLBACK*) { return nullptr; }
inline int NoSave(const char16_t*, HGLOBALMEM, tagIMAGECALLBACK*) { return 0; }
inline HGLOBALMEM NoLoadAtOffset(int, int64_t, tagIMAGECALLBACK*) { return nullptr; }
inline int OptionZero(uint32_t, uint32_t, uint32_t, uint32_t) { return 0; }
inline int OptionOne(uint32_t, uint32_t, uint32_t, uint32_t) { return 1; }

// A slot behind the exception barrier, or null for a slot given as nullptr.
template <auto Fn>
constexpr auto Slot()
{
    if constexpr (std::is_null_pointer_v<decltype(Fn)>)
        return nullptr;
    else
        return Guarded<Fn>;
}

// RegisterImageFilter's table, zero-filled and filled with the plug-in's entry points in slot
// order (slot 0 is the kit's release), every one of them behind the exception barrier.
template <auto LoadFile, auto SaveFile, auto LoadAtOffset, auto Option, auto Extensions, auto Description,
          auto LoadMemory, auto QuerySave = nullptr>
ImageFilterTable* NewTable()
{
    auto* t = static_cast<ImageFilterTable*>(std::calloc(1, sizeof(ImageFilterTable)));
    if (!t)
        return nullptr;
    t->ReleaseFilter = Guarded<ReleaseTable>;
    t->LoadImageFile = Slot<LoadFile>();
    t->SaveImageFile = Slot<SaveFile>();
    t->LoadImageAtOffset = Slot<LoadAtOffset>();
    t->FilterOption = Slot<Option>();
    t->GetFilterExtensions = Slot<Extensions>();
    t->GetFilterDescription = Slot<Description>();
    t->LoadImageMemory = Slot<LoadMemory>();
    t->QuerySaveFormat = Slot<QuerySave>();
    return t;
}

} // namespace filterkit
