// Test support for the image engine's tests: DIB handles built field by field, pixels read back,
// outside tools (Pillow through the system Python, ImageMagick, libtiff's tools) and guards that
// put process-wide settings back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "framework/gdi/dib.h"
#include "framework/globalmem.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "imgfx.h"
#include "mir_testdirs.h"

namespace enginetest {

// A bottom-up packed DIB with a 40-byte header (fields written one by one), the given colour
// table (blue | green << 8 | red << 16) and pixel bytes from fill(storedRow, rowBytes).
inline std::vector<uint8_t> Dib(int width, int height, int bits, std::vector<uint32_t> table,
                                const std::function<void(int, uint8_t*)>& fill = {}, uint32_t compression = 0,
                                std::vector<uint32_t> masks = {})
{
    const size_t stride = fw::DibStride(width, bits);
    const size_t off = 40 + 4 * masks.size() + 4 * table.size();
    std::vector<uint8_t> d(off + stride * size_t(height), 0);
    fw::PutU32(d.data(), 40);
    fw::PutU32(d.data() + 4, uint32_t(width));
    fw::PutU32(d.data() + 8, uint32_t(height));
    fw::PutU16(d.data() + 12, 1);
    fw::PutU16(d.data() + 14, uint16_t(bits));
    fw::PutU32(d.data() + 16, compression);
    fw::PutU32(d.data() + 20, uint32_t(stride * size_t(height)));
    fw::PutU32(d.data() + 32, bits <= 8 && table.size() == (size_t(1) << bits) ? 0 : uint32_t(table.size()));
    for (size_t i = 0; i < masks.size(); ++i)
        fw::PutU32(d.data() + 40 + 4 * i, masks[i]);
    for (size_t i = 0; i < table.size(); ++i)
        fw::PutU32(d.data() + 40 + 4 * masks.size() + 4 * i, table[i]);
    if (fill)
        for (int y = 0; y < height; ++y)
            fill(y, d.data() + off + size_t(y) * stride);
    return d;
}

inline HGLOBALMEM Handle(const std::vector<uint8_t>& bytes)
{
    HGLOBALMEM h = GlobalMemAlloc(kGmemZeroInit, bytes.size());
    std::copy(bytes.begin(), bytes.end(), h->data);
    return h;
}

// A 24-bit DIB handle of the picture.
inline HGLOBALMEM Handle24(const QImage& img)
{
    return fw::ImageToDibHandle(img.convertToFormat(QImage::Format_RGB32), 24);
}

// The shortest classic metafile: its 18-byte header and the end record.
inline std::vector<uint8_t> ClassicMetafile()
{
    fw::RecordBuffer b(24);
    b.U16(0, 1);      // in memory
    b.U16(2, 9);      // header words
    b.U16(4, 0x300);  // version
    b.U32(6, 12);     // size in words
    b.U32(18, 3);     // end record: 3 words, function 0
    return b.bytes();
}

// An enhanced metafile: the header with its frame (0.01 mm) and the end record.
inline std::vector<uint8_t> EnhancedMetafile(int left, int top, int right, int bottom)
{
    fw::RecordBuffer b(108);
    b.U32(0, 1);           // EMR_HEADER
    b.U32(4, 88);
    b.I32(24, left);
    b.I32(28, top);
    b.I32(32, right);
    b.I32(36, bottom);
    b.U32(40, 0x464D4520); // " EMF"
    b.U32(44, 0x10000);
    b.U32(48, 108);
    b.U32(52, 2);
    b.I32(72, 1024);
    b.I32(76, 768);
    b.I32(80, 320);
    b.I32(84, 240);
    b.U32(88, 14);         // EMR_EOF
    b.U32(92, 20);
    b.U32(104, 20);
    return b.bytes();
}

// Frees a handle (either kind) at the end of a scope.
struct Owned {
    HGLOBALMEM h = nullptr;
    explicit Owned(HGLOBALMEM handle) : h(handle) {}
    ~Owned() { CImgFX().DeleteImageHandle(h); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    HGLOBALMEM get() const { return h; }
    explicit operator bool() const { return h != nullptr; }
};

// Frees a plain memory block (encoded bytes) at the end of a scope.
struct OwnedBlock {
    HGLOBALMEM h = nullptr;
    explicit OwnedBlock(HGLOBALMEM handle) : h(handle) {}
    ~OwnedBlock() { GlobalMemFree(h); }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    HGLOBALMEM get() const { return h; }
    explicit operator bool() const { return h != nullptr; }
};

inline std::span<const uint8_t> Bytes(HGLOBALMEM h)
{
    return h ? std::span<const uint8_t>(h->data, h->size) : std::span<const uint8_t>();
}
inline uint32_t Field32(HGLOBALMEM h, size_t off) { return fw::GetU32(h->data + off); }
inline uint16_t Field16(HGLOBALMEM h, size_t off) { return fw::GetU16(h->data + off); }

// The picture of a DIB handle in RGB32 (null for anything that is not a sound DIB).
inline QImage Picture(HGLOBALMEM h)
{
    const QImage img = fw::DibToImage(Bytes(h));
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}
inline QImage Picture(std::span<const uint8_t> bytes)
{
    const QImage img = fw::DibToImage(bytes);
    return img.isNull() ? img : img.convertToFormat(QImage::Format_RGB32);
}

// The largest channel difference between two pictures of one size (−1 for different sizes).
inline int MaxDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

// Routes the engine's message boxes to this program's prompt for a scope, as start-up does.
class ScopedEnginePrompt {
public:
    ScopedEnginePrompt() : m_saved(ImgFXServices())
    {
        ImgFXServices().messageBox = [](const QString& text, const QString& caption, unsigned type) {
            return fw::Prompt(text, caption, type);
        };
    }
    ~ScopedEnginePrompt() { ImgFXServices() = m_saved; }
    ScopedEnginePrompt(const ScopedEnginePrompt&) = delete;
    ScopedEnginePrompt& operator=(const ScopedEnginePrompt&) = delete;

private:
    TCImgFXServices m_saved;
};

// The mean channel difference between two pictures of one size (a large number otherwise).
inline double MeanDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// ---- Outside tools ----

inline bool HaveProgram(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty() || QFile::exists(program);
}

// Runs a program; its standard output, or a null array when it failed.
inline QByteArray Run(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QByteArray();
    QByteArray out = p.readAllStandardOutput();
    return out.isNull() ? QByteArray("") : out;
}

// The Pillow helper beside the fixtures.
inline QString PilScript()
{
    return QStringLiteral(MIR_SOURCE_DIR "/testdata/picengine/pil.py");
}
inline bool HavePillow()
{
    return !Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import PIL")}).isNull();
}
inline QByteArray Pil(const QStringList& args)
{
    return Run(QStringLiteral("/usr/bin/python3"), QStringList{PilScript()} + args);
}
// A page of a file as Pillow reads it, in RGB.
inline QImage PilPicture(const QString& file, const QString& scratchDir, int page = 0)
{
    const QString out = scratchDir + QStringLiteral("/pil-%1.ppm").arg(page);
    QFile::remove(out);
    if (Pil({QStringLiteral("dump"), file, out, QString::number(page)}).isNull())
        return QImage();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

} // namespace enginetest

#define ENGINETEST_REQUIRE(cond, what)                  \
    do {                                                \
        if (!(cond))                                    \
            GTEST_SKIP() << what << " is not installed"; \
    } while (0)
