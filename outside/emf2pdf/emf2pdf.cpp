/*
 * Builds a PDF from enhanced metafiles, one page each. Start allocates a Converter and stores its
 * pointer in the caller's state block, each page call plays one metafile through a painter on the
 * shared writer, and Close ends the document and frees the Converter. Pages must come in order,
 * and the first failed page makes every later page call fail and the file be removed at Close.
 */
#include "outside/emf2pdf/emf2pdf.h"

#include <cstring>
#include <memory>

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/records.h"

#define EMF2PDF_API extern "C" __attribute__((visibility("default")))

namespace {

// What the state block holds: a pointer to the open file's writer and painter.
struct Converter {
    explicit Converter(const QString& path) : path(path), writer(path) {}
    QString path;
    QPdfWriter writer;
    // Declared after the writer so that it is destroyed first, while its paint device still
    // exists.
    std::unique_ptr<QPainter> painter;
    int pages = 0;
    bool failed = false;
};

Converter* Of(void* state)
{
    // Copied bytewise because the caller's block need not be aligned for a pointer; a zeroed block
    // reads as null, meaning not started.
    Converter* c = nullptr;
    if (state)
        std::memcpy(&c, state, sizeof c);
    return c;
}

// The metafile's frame (0.01 mm) from its header.
bool FrameOf(const QByteArray& emf, QRectF& frameMm)
{
    // 88 bytes is the smallest metafile header; its record type is 1 and its signature sits at
    // offset 40.
    if (emf.size() < 88 || fw::GetU32(reinterpret_cast<const uint8_t*>(emf.constData())) != 1 ||
        std::memcmp(emf.constData() + 40, " EMF", 4) != 0)
        return false;
    const auto* p = reinterpret_cast<const uint8_t*>(emf.constData());
    const int32_t l = int32_t(fw::GetU32(p + 24)), t = int32_t(fw::GetU32(p + 28));
    const int32_t r = int32_t(fw::GetU32(p + 32)), b = int32_t(fw::GetU32(p + 36));
    if (r <= l || b <= t)
        return false;
    frameMm = QRectF(l / 100.0, t / 100.0, (r - l) / 100.0, (b - t) / 100.0);
    return true;
}

} // namespace

EMF2PDF_API int ZEL_Emf2PDF_Start(const char* pdfPath, void* state)
{
    // A block that already holds a converter is refused, so a second Start cannot leak the first.
    if (!pdfPath || !state || Of(state))
        return 0;
    auto* c = new Converter(QFile::decodeName(pdfPath));
    c->writer.setResolution(600);
    c->writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    c->writer.setCreator(QStringLiteral("Emf2pdf0"));
    std::memcpy(state, &c, sizeof c);
    return 1;
}

EMF2PDF_API int ZEL_Emf2PDF(const char* emfPath, const char* pdfPath, void* state, int pageIndex)
{
    Converter* c = Of(state);
    if (!c || !emfPath || c->failed || pageIndex != c->pages)
        return 0;
    QFile file(QFile::decodeName(emfPath));
    QRectF frame;
    QByteArray bytes;
    // A file that does not open leaves `bytes` empty, which FrameOf then rejects.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!FrameOf(bytes, frame)) {
        c->failed = true;
        return 0;
    }
    // Set before the painter begins or newPage runs, as the size applies to the page started next.
    c->writer.setPageSize(QPageSize(frame.size(), QPageSize::Millimeter));
    c->writer.setPageOrientation(QPageLayout::Portrait);
    if (c->pages == 0) {
        c->painter = std::make_unique<QPainter>();
        if (!c->painter->begin(&c->writer)) {
            c->failed = true;
            return 0;
        }
    } else if (!c->writer.newPage()) {
        c->failed = true;
        return 0;
    }
    const double dpi = c->writer.resolution();
    // Millimetres to device dots, rounded: a 210 mm width gives 210 / 25.4 * 600 = 4960.6, so
    // 4961.
    const QRect dest(0, 0, int(frame.width() / 25.4 * dpi + 0.5), int(frame.height() / 25.4 * dpi + 0.5));
    fw::PainterDC dc(c->painter.get(), &c->writer);
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    if (!fw::PlayEmf(dc, data, dest)) {
        c->failed = true;
        return 0;
    }
    ++c->pages;
    return 1;
}

EMF2PDF_API int ZEL_Emf2PDF_Close(const char* pdfPath, void* state)
{
    Converter* c = Of(state);
    if (!c)
        return 0;
    bool ok = !c->failed && c->pages > 0;
    // end() comes first in the expression so that it runs even after a failed page.
    if (c->painter)
        ok = c->painter->end() && ok;
    c->painter.reset();
    const QString path = c->path;
    delete c;
    // Clears the stored pointer, so the block reads as not started and can be used for another
    // Start.
    std::memset(state, 0, sizeof c);
    if (!ok)
        QFile::remove(path);
    return ok ? 1 : 0;
}
