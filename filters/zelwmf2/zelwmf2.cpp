// zelwmf2: the outside metafile library of the image engine's table. A .wmf file (placeable or
// bare) becomes a vector holder of a classic metafile with its picture box, a .emf file one of an
// enhanced metafile; each kind is written back to a file of its own extension, and an enhanced
// metafile to a .wmf file as well, converted to a classic one. Headers and sizes are checked; the
// records themselves are the players' business.
#include <algorithm>
#include <string>
#include <vector>

#include "filterkit.h"
#include "framework/gdi/metafile.h"

using namespace filterkit;

namespace {

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableSize = 22;
constexpr size_t kWmfHeaderSize = 18;
constexpr size_t kEmfHeaderMin = 88;
constexpr uint16_t kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C;

bool IsEmf(const std::vector<uint8_t>& b)
{
    return b.size() >= kEmfHeaderMin && Le32(b.data()) == 1 && std::equal(b.begin() + 40, b.begin() + 44, " EMF");
}

bool IsWmfHeader(const uint8_t* p, size_t n)
{
    return n >= kWmfHeaderSize && (Le16(p) == 1 || Le16(p) == 2) && Le16(p + 2) == 9;
}

struct Box {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t inch = 1440;
};

// A bare classic metafile's box: the window its records set.
Box WindowBox(const uint8_t* p, size_t n)
{
    Box box;
    int org[2] = {0, 0}, ext[2] = {0, 0};
    bool haveExt = false;
    for (size_t off = kWmfHeaderSize; off + 6 <= n;) {
        const uint64_t size = uint64_t(Le32(p + off)) * 2;
        const uint16_t fn = Le16(p + off + 4);
        if (size < 6 || size > n - off || fn == 0)
            break;
        if ((fn == kSetWindowOrg || fn == kSetWindowExt) && size >= 10) {
            int* v = fn == kSetWindowOrg ? org : ext;
            v[1] = int16_t(Le16(p + off + 6));
            v[0] = int16_t(Le16(p + off + 8));
            haveExt = haveExt || fn == kSetWindowExt;
        }
        off += size_t(size);
    }
    if (haveExt) {
        auto c16 = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
        box.left = c16(org[0]);
        box.top = c16(org[1]);
        box.right = c16(org[0] + ext[0]);
        box.bottom = c16(org[1] + ext[1]);
    }
    return box;
}

HGLOBALMEM MakeHolder(const uint8_t* bytes, size_t n, bool emf, const Box& box)
{
    return MakeVectorHolder(bytes, n, emf, box.left, box.top, box.right, box.bottom, box.inch);
}

HGLOBALMEM Decode(const std::vector<uint8_t>& b)
{
    if (IsEmf(b)) {
        const size_t size = Le32(b.data() + 48);
        if (size < kEmfHeaderMin || size > b.size() || size % 4)
            return nullptr;
        return MakeHolder(b.data(), size, true, Box());
    }
    if (b.size() >= kPlaceableSize && Le32(b.data()) == kPlaceableKey) {
        const uint8_t* m = b.data() + kPlaceableSize;
        const size_t n = b.size() - kPlaceableSize;
        if (!IsWmfHeader(m, n))
            return nullptr;
        Box box;
        box.left = int16_t(Le16(b.data() + 6));
        box.top = int16_t(Le16(b.data() + 8));
        box.right = int16_t(Le16(b.data() + 10));
        box.bottom = int16_t(Le16(b.data() + 12));
        box.inch = Le16(b.data() + 14);
        return MakeHolder(m, n, false, box);
    }
    if (!IsWmfHeader(b.data(), b.size()))
        return nullptr;
    return MakeHolder(b.data(), b.size(), false, WindowBox(b.data(), b.size()));
}

std::vector<uint8_t> ReadFd(int fd, int64_t offset)
{
    FdReader in(fd);
    if (offset < 0 || !in.Seek(uint64_t(offset)) || in.Remaining() > kMaxImageBytes)
        return {};
    std::vector<uint8_t> bytes(size_t(in.Remaining()));
    if (!bytes.empty() && !in.Read(bytes.data(), bytes.size()))
        return {};
    return bytes;
}

HGLOBALMEM LoadImageAtOffset(int fd, int64_t offset, tagIMAGECALLBACK*) { return Decode(ReadFd(fd, offset)); }
HGLOBALMEM LoadImageFile(const char16_t* path, tagIMAGECALLBACK*)
{
    return LoadFileWith(path, [](int fd, int64_t offset) { return Decode(ReadFd(fd, offset)); });
}
HGLOBALMEM LoadImageMemory(HGLOBALMEM block, tagIMAGECALLBACK*)
{
    if (!block)
        return nullptr;
    const auto* p = static_cast<const uint8_t*>(GlobalMemLock(block));
    std::vector<uint8_t> bytes(p, p + GlobalMemSize(block));
    GlobalMemUnlock(block);
    return Decode(bytes);
}

bool EndsWith(std::string s, const char* suffix)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string t = suffix;
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// A holder goes to a file of its own kind; a raster image cannot be written as a metafile.
int SaveImageFile(const char16_t* path, HGLOBALMEM image, tagIMAGECALLBACK*)
{
    const std::string p = Utf16ToUtf8(path);
    if (!image || p.empty() || GlobalMemSize(image) < sizeof(tagVECTORIMAGE)) {
        errno = EINVAL;
        return 0;
    }
    tagVECTORIMAGE v;
    std::memcpy(&v, GlobalMemLock(image), sizeof v);
    GlobalMemUnlock(image);
    if (v.key == 40 || !v.metafile) {
        errno = EINVAL;
        return 0;
    }
    const auto* m = static_cast<const uint8_t*>(GlobalMemLock(v.metafile));
    std::vector<uint8_t> bytes(m, m + GlobalMemSize(v.metafile));
    GlobalMemUnlock(v.metafile);
    bool emf = IsEmf(bytes);
    if (emf && EndsWith(p, ".wmf")) {
        // An enhanced metafile drawn into a classic one, in twips of its frame.
        QRect frame;
        bytes = fw::EmfToWmf(bytes, &frame);
        if (bytes.empty()) {
            errno = EINVAL;
            return 0;
        }
        auto c16 = [](int x) { return int16_t(std::clamp(x, -32768, 32767)); };
        v.left = c16(frame.left());
        v.top = c16(frame.top());
        v.right = c16(frame.left() + frame.width());
        v.bottom = c16(frame.top() + frame.height());
        v.inch = 1440;
        emf = false;
    }
    if (emf ? !EndsWith(p, ".emf") : !EndsWith(p, ".wmf")) {
        errno = EINVAL;
        return 0;
    }
    std::vector<uint8_t> out;
    if (!emf) {
        out.resize(kPlaceableSize);
        PutLe32(out.data(), kPlaceableKey);
        PutLe16(out.data() + 6, uint16_t(v.left));
        PutLe16(out.data() + 8, uint16_t(v.top));
        PutLe16(out.data() + 10, uint16_t(v.right));
        PutLe16(out.data() + 12, uint16_t(v.bottom));
        PutLe16(out.data() + 14, v.inch ? v.inch : 1440);
        uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= Le16(out.data() + 2 * i);
        PutLe16(out.data() + 20, sum);
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    // A new file beside the target, put in place only once it is whole: a failed save keeps the
    // old file.
    ReplacementFile file;
    if (!file.Create(p, false) || !WriteAll(file.Fd(), out.data(), out.size()) || !file.Commit())
        return 0;
    return 1;
}

int GetFilterExtensions(char* buffer) { return CopyText(buffer, ".wmf.emf"); }
int GetFilterDescription(char* buffer) { return CopyText(buffer, "Windows metafile"); }

} // namespace

ImageFilterTable* RegisterImageFilter()
{
    return NewTable<LoadImageFile, SaveImageFile, LoadImageAtOffset, OptionZero, GetFilterExtensions, GetFilterDescription, LoadImageMemory>();
}
