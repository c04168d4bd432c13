/*
 * Loads image filter plug-ins as shared objects and checks the pictures they read and write
 * against expected ones. A test calls plug-in slots through FilterModule, turns the returned
 * packed DIB block into a QImage with DibToImage or TakeDib, and passes it with a reference to
 * Compare. References come from SeedImage or from external programs, whose input and output files
 * MakeWithTool and ConvertWithTool arrange; ImageToDib goes the other way and builds a block for a
 * save slot. Failures come back as null images, null handles, zero, false or text, so callers must
 * check each result before using it.
 */
#include "filtertest.h"

#include "filterkit.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include "mir_testdirs.h"

namespace filtertest {

std::string ModulePath(const std::string& name)
{
    return std::string(MIR_BINARY_DIR) + "/bin/lib" + name + ".so";
}

FilterModule::FilterModule(const std::string& name)
{
    std::string path = ModulePath(name);
    // RTLD_NOW makes an unresolved symbol fail here with a message instead of at its first call.
    // RTLD_LOCAL keeps the module's symbols out of later lookups, since different modules export
    // the same RegisterImageFilter name.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* e = dlerror();
        m_error = e ? e : "dlopen failed";
        return;
    }
    auto reg = reinterpret_cast<RegisterImageFilterFn>(dlsym(m_handle, "RegisterImageFilter"));
    if (!reg) {
        // The handle stays open on this path and the destructor closes it; Ok() is still false
        // because it tests the table.
        m_error = "no RegisterImageFilter in " + path;
        return;
    }
    m_table = reg();
    if (!m_table)
        m_error = "RegisterImageFilter returned null";
}

FilterModule::~FilterModule()
{
    // The release function's code lives in the module, so it must run before dlclose unmaps it.
    // Both steps are guarded because the constructor can stop after either stage.
    if (m_table && m_table->ReleaseFilter)
        m_table->ReleaseFilter(m_table);
    if (m_handle)
        dlclose(m_handle);
}

static std::u16string Wide(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
}

HGLOBALMEM FilterModule::LoadFile(const QString& path) const
{
    if (!m_table || !m_table->LoadImageFile)
        return nullptr;
    tagIMAGECALLBACK cb;
    // The temporary string from Wide lives until the end of this statement, so the path pointer is
    // valid during the call but not after it.
    return m_table->LoadImageFile(Wide(path).c_str(), &cb);
}

HGLOBALMEM FilterModule::LoadAtOffset(const QString& path, int64_t offset) const
{
    if (!m_table || !m_table->LoadImageAtOffset)
        return nullptr;
    int fd = open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    tagIMAGECALLBACK cb;
    HGLOBALMEM h = m_table->LoadImageAtOffset(fd, offset, &cb);
    close(fd);
    return h;
}

HGLOBALMEM FilterModule::LoadMemory(const QByteArray& bytes) const
{
    if (!m_table || !m_table->LoadImageMemory)
        return nullptr;
    // The slot takes a memory handle, so the bytes are copied into a block of their own. That
    // block is freed here whatever the slot returns, so the picture must not depend on it.
    HGLOBALMEM block = GlobalMemAlloc(0, size_t(bytes.size()));
    if (!block)
        return nullptr;
    std::memcpy(GlobalMemLock(block), bytes.constData(), size_t(bytes.size()));
    GlobalMemUnlock(block);
    tagIMAGECALLBACK cb;
    HGLOBALMEM h = m_table->LoadImageMemory(block, &cb);
    GlobalMemFree(block);
    return h;
}

int FilterModule::SaveFile(const QString& path, HGLOBALMEM image) const
{
    if (!m_table || !m_table->SaveImageFile)
        return 0;
    tagIMAGECALLBACK cb;
    return m_table->SaveImageFile(Wide(path).c_str(), image, &cb);
}

static std::string Text(FilterTextFn fn)
{
    if (!fn)
        return "<null slot>";
    // The 16 spare bytes take a small overrun without harming the stack. The non-zero fill makes a
    // missing terminator visible: a slot that writes nothing, or fills the agreed room without a
    // NUL, yields "<overflow>".
    char buf[kFilterTextBufferSize + 16];
    std::memset(buf, 0x7F, sizeof buf);
    fn(buf);
    // The text must fit the agreed room with its NUL.
    if (!std::memchr(buf, 0, kFilterTextBufferSize))
        return "<overflow>";
    return buf;
}

std::string FilterModule::Extensions() const { return m_table ? Text(m_table->GetFilterExtensions) : ""; }
std::string FilterModule::Description() const { return m_table ? Text(m_table->GetFilterDescription) : ""; }

static uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

static int ScaleMask(uint32_t v, uint32_t mask)
{
    // A zero mask must leave early, since __builtin_ctz is undefined for zero and max would be
    // zero in the division.
    if (!mask)
        return 0;
    unsigned shift = __builtin_ctz(mask);
    uint32_t max = mask >> shift;
    // Stretches the field to 0-255, rounding down. With mask 0x7C00 the shift is 10 and max is 31,
    // so a field of 16 gives 16 * 255 / 31 = 131 and 31 gives 255.
    return int(((v & mask) >> shift) * 255u / max);
}

QImage DibToImage(HGLOBALMEM dib, std::string* why)
{
    auto fail = [&](const std::string& s) {
        if (why)
            *why = s;
        return QImage();
    };
    if (!dib)
        return fail("null handle");
    size_t size = GlobalMemSize(dib);
    const auto* d = static_cast<const uint8_t*>(GlobalMemLock(dib));
    GlobalMemUnlock(dib);
    if (size < kDibHeaderSize)
        return fail("block smaller than a header");
    DibInfoHeader h;
    std::memcpy(&h, d, sizeof h);
    // Only positive heights pass, because the row loop below assumes bottom-up storage.
    if (h.biSize != 40 || h.biWidth <= 0 || h.biHeight <= 0 || h.biPlanes != 1)
        return fail("bad header");
    int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail("bad depth " + std::to_string(bpp));
    if (h.biCompression != 0 && h.biCompression != 3)
        return fail("compressed DIB");
    uint64_t stride = DibRowStride(uint32_t(h.biWidth), bpp);
    // The field must be exact, so a zero, which the DIB format permits for uncompressed data, is
    // refused too. The 64-bit stride keeps the product from wrapping.
    if (h.biSizeImage != stride * uint32_t(h.biHeight))
        return fail("image size field " + std::to_string(h.biSizeImage) + " != " + std::to_string(stride * h.biHeight));
    uint64_t off = DibPixelOffset(h);
    // This bounds the row reads in the loop below, so they need no checks of their own.
    if (off + stride * uint64_t(h.biHeight) > size)
        return fail("pixels beyond the block");
    const uint8_t* masks = d + 40;
    const uint8_t* table = d + 40 + (h.biCompression == 3 ? 12 : 0);
    uint32_t ncol = DibColorCount(h);
    // Without explicit masks, 16-bit pixels are read as 5-5-5 and 32-bit ones as 8-8-8. Only these
    // two depths use the masks.
    uint32_t m[3] = {bpp == 16 ? 0x7C00u : 0xFF0000u, bpp == 16 ? 0x03E0u : 0xFF00u, bpp == 16 ? 0x1Fu : 0xFFu};
    if (h.biCompression == 3)
        m[0] = Le32(masks), m[1] = Le32(masks + 4), m[2] = Le32(masks + 8);
    QImage img(h.biWidth, h.biHeight, QImage::Format_RGB32);
    for (int y = 0; y < h.biHeight; ++y) {
        const uint8_t* row = d + off + size_t(h.biHeight - 1 - y) * stride;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < h.biWidth; ++x) {
            if (bpp <= 8) {
                uint32_t bit = uint32_t(x) * bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12, so
                // byte 1 with shift 0, the low nibble; x = 2 gives shift 4, the high one.
                uint32_t idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                if (idx >= ncol)
                    return fail("index beyond the colour table");
                const uint8_t* c = table + 4 * idx;
                out[x] = qRgb(c[2], c[1], c[0]);
            } else if (bpp == 24) {
                const uint8_t* p = row + 3 * x;
                out[x] = qRgb(p[2], p[1], p[0]);
            } else {
                uint32_t v = bpp == 16 ? uint32_t(row[2 * x] | (row[2 * x + 1] << 8)) : Le32(row + 4 * x);
                out[x] = qRgb(ScaleMask(v, m[0]), ScaleMask(v, m[1]), ScaleMask(v, m[2]));
            }
        }
    }
    return img;
}

QImage TakeDib(HGLOBALMEM dib, std::string* why)
{
    QImage img = DibToImage(dib, why);
    // Runs on failure as well, so the handle is dead after this call either way. The image has its
    // own pixel storage and outlives the block.
    GlobalMemFree(dib);
    return img;
}

HGLOBALMEM ImageToDib(const QImage& source, int bpp)
{
    QImage img = source.convertToFormat(QImage::Format_RGB32);
    int w = img.width(), h = img.height();
    std::vector<QRgb> palette;
    std::map<QRgb, int> index;
    if (bpp <= 8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Alpha is forced to 0xFF here and again in the packing pass, so both passes look
                // up the same key.
                QRgb c = img.pixel(x, y) | 0xFF000000u;
                if (!index.count(c)) {
                    // Tested only for a new colour, so exactly 2^bpp colours are accepted; at 1
                    // bit the third distinct colour gives null.
                    if (int(palette.size()) == (1 << bpp))
                        return nullptr;
                    index[c] = int(palette.size());
                    palette.push_back(c);
                }
            }
    }
    uint64_t stride = DibRowStride(uint32_t(w), bpp);
    size_t total = 40 + 4 * palette.size() + size_t(stride) * h;
    // Zero filling is needed: packed pixels are ORed in below, and row padding, the fourth byte of
    // table entries and that of 32-bit pixels are never written.
    HGLOBALMEM block = GlobalMemAlloc(kGmemZeroInit, total);
    auto* d = static_cast<uint8_t*>(GlobalMemLock(block));
    DibInfoHeader hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biBitCount = uint16_t(bpp);
    hd.biSizeImage = uint32_t(stride * h);
    // Holds the real table length, so a reader can find the pixels directly after a table shorter
    // than 2^bpp. It is 0 for 24 and 32 bits.
    hd.biClrUsed = uint32_t(palette.size());
    std::memcpy(d, &hd, sizeof hd);
    for (size_t i = 0; i < palette.size(); ++i) {
        d[40 + 4 * i] = uint8_t(qBlue(palette[i]));
        d[40 + 4 * i + 1] = uint8_t(qGreen(palette[i]));
        d[40 + 4 * i + 2] = uint8_t(qRed(palette[i]));
    }
    uint8_t* pix = d + 40 + 4 * palette.size();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pix + size_t(h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            QRgb c = img.pixel(x, y);
            if (bpp <= 8) {
                uint32_t idx = uint32_t(index[c | 0xFF000000u]);
                uint32_t bit = uint32_t(x) * bpp;
                row[bit / 8] |= uint8_t(idx << (8 - bpp - bit % 8));
            } else {
                uint8_t* p = row + x * (bpp / 8);
                p[0] = uint8_t(qBlue(c));
                p[1] = uint8_t(qGreen(c));
                p[2] = uint8_t(qRed(c));
            }
        }
    }
    GlobalMemUnlock(block);
    return block;
}

std::string Compare(const QImage& actual, const QImage& expected)
{
    if (actual.isNull())
        return "actual image is null";
    if (expected.isNull())
        return "expected image is null";
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height()) + " != " +
               std::to_string(expected.width()) + "x" + std::to_string(expected.height());
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            // The top byte is dropped, so differences in alpha alone do not count.
            QRgb a = actual.pixel(x, y) & 0xFFFFFF, e = expected.pixel(x, y) & 0xFFFFFF;
            if (a != e) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "pixel (%d,%d): %06X != %06X", x, y, a, e);
                return buf;
            }
        }
    return "";
}

QImage SeedImage(int width, int height, int colors)
{
    QImage img(width, height, QImage::Format_RGB32);
    static const QRgb kSixteen[16] = {
        0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
        0x800000, 0x008000, 0x000080, 0x808000, 0x008080, 0x800080, 0xC0C0C0, 0x808080,
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each branch keeps to its colour limit. The 256 branch keeps 3 bits of red, 3 of
            // green and 2 of blue, so 8 * 8 * 4 = 256 at most. In the ramp, qMax avoids division
            // by zero when a side is one pixel long.
            QRgb c;
            if (colors <= 2)
                c = ((x * 3 + y * 5) % 7 < 3) ? 0x000000 : 0xFFFFFF;
            else if (colors <= 8)
                c = kSixteen[(x + 2 * y) % 8];
            else if (colors <= 16)
                c = kSixteen[(x + 2 * y) % 16];
            else if (colors <= 256)
                c = qRgb((x * 37) & 0xE0, (y * 53) & 0xE0, ((x + y) * 29) & 0xC0);
            else
                c = qRgb((x * 255) / qMax(1, width - 1), (y * 255) / qMax(1, height - 1), (x * 7 + y * 13) & 0xFF);
            img.setPixel(x, y, c | 0xFF000000u);
        }
    return img;
}

bool HaveTool(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

bool RunTool(const QString& program, const QStringList& args, const QString& in, const QString& out)
{
    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
    // With an output file, error text is kept apart so that messages cannot end up inside the
    // picture data.
    p.setProcessChannelMode(out.isEmpty() ? QProcess::MergedChannels : QProcess::SeparateChannels);
    p.start(program, args);
    // False covers a program that did not start as well as one still running after 60 seconds; the
    // QProcess destructor then kills it.
    if (!p.waitForFinished(60000))
        return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QImage ReadReference(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        return img;
    return img.convertToFormat(QImage::Format_RGB32);
}

QImage ReadPnmRounded(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6'))
        return {};
    const int channels = bytes[1] == '6' ? 3 : 1;
    // Three numbers after the magic, each after white space, then one white-space byte.
    int at = 2;
    long fields[3] = {};
    for (long& f : fields) {
        while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        // A digit must follow the white space, so a header with "#" comment lines gives a null
        // image.
        if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at])))
            return {};
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
            f = f * 10 + (bytes[at++] - '0');
    }
    // Skips exactly one byte, because a sample may itself have the value of a white-space
    // character.
    ++at;
    const long width = fields[0], height = fields[1], max = fields[2];
    const int sampleBytes = max > 255 ? 2 : 1;
    // If the file ends right after the numbers, the remaining size is -1 and fails this test as
    // well.
    if (width <= 0 || height <= 0 || max <= 0 || max > 65535 ||
        bytes.size() - at < width * height * channels * sampleBytes)
        return {};
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData()) + at;
    auto sample = [&]() {
        // Two-byte samples are stored high byte first.
        long v = sampleBytes == 2 ? (p[0] << 8) | p[1] : p[0];
        p += sampleBytes;
        // Adding max / 2 rounds to nearest: with max 65535, v = 32768 gives 128, where plain
        // division would give 127.
        return int((v * 255 + max / 2) / max);
    };
    QImage img(int(width), int(height), QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each call advances the read pointer, so the order matters. Declarators are evaluated
            // left to right, whereas calls written as qRgb arguments would have no fixed order.
            const int r = sample(), g = channels == 3 ? sample() : r, b = channels == 3 ? sample() : r;
            img.setPixel(x, y, qRgb(r, g, b));
        }
    return img;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty one both give an empty array.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The qualifier is essential; without it the function would call itself.
void FreePicture(HGLOBALMEM picture) { filterkit::FreePicture(picture); }

QByteArray WrapInDosEps(const QByteArray& tiff)
{
    const QByteArray ps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 30 20\nshowpage\n";
    QByteArray out(30, '\0');
    // Writes v low byte first, so 30 becomes 1E 00 00 00.
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = char(v >> (8 * i));
    };
    out[0] = char(0xC5), out[1] = char(0xD0), out[2] = char(0xD3), out[3] = char(0xC6);
    // The PostScript starts right after the 30-byte header and the TIFF right after the
    // PostScript. The offset and length at bytes 12 to 19 stay zero, as there is no metafile
    // preview.
    put(4, 30);
    put(8, uint32_t(ps.size()));
    put(20, uint32_t(30 + ps.size()));
    put(24, uint32_t(tiff.size()));
    out[28] = out[29] = char(0xFF); // no checksum
    return out + ps + tiff;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name)
{
    // The old value is copied before setenv, which may invalidate the pointer from getenv. m_had
    // tells a variable that was set but empty from one that was unset.
    if (const char* old = std::getenv(name)) {
        m_had = true;
        m_old = old;
    }
    setenv(name, value, 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_had)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

} // namespace filtertest

namespace filtertest {

static bool RunWithPlaceholders(const QString& tool, QStringList args, const QString& in, const QString& out)
{
    bool hasIn = false, hasOut = false;
    for (QString& a : args) {
        if (a.contains("{in}")) {
            a.replace("{in}", in);
            hasIn = true;
        }
        if (a.contains("{out}")) {
            a.replace("{out}", out);
            hasOut = true;
        }
    }
    // A path placed in the arguments turns off the matching redirection. A placeholder may be part
    // of a longer argument, and several may occur.
    return RunTool(tool, args, hasIn ? QString() : in, hasOut ? QString() : out);
}

QString MakeWithTool(const QString& dir, const QImage& seed, const QString& seedFormat, const QString& tool,
                     QStringList args, const QString& outName)
{
    // The output name is part of the seed's name, so calls with different outputs can share a
    // directory.
    QString seedPath = dir + "/seed_" + outName + "." + seedFormat.toLower();
    QImage s = seed;
    if (seedFormat == "PBM")
        s = seed.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    else if (seedFormat == "PGM")
        s = seed.convertToFormat(QImage::Format_Grayscale8);
    if (!s.save(seedPath, seedFormat.toLatin1().constData()))
        return {};
    QString out = dir + "/" + outName;
    if (!RunWithPlaceholders(tool, args, seedPath, out))
        return {};
    return out;
}

QImage ConvertWithTool(const QString& dir, const QString& in, const QString& tool, QStringList args)
{
    // The counter is shared by all calls in the process, so repeated conversions into one
    // directory do not overwrite each other.
    static int n = 0;
    QString out = dir + "/converted" + QString::number(++n) + ".pnm";
    if (!RunWithPlaceholders(tool, args, in, out))
        return {};
    return ReadReference(out);
}

} // namespace filtertest
