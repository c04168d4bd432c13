// CImgFX: the object, codec start-up, and the small queries on image handles.
#include "imgfx.h"

#include <cstring>

#include <QImageReader>
#include <QImageWriter>

#include "dibref.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "imgstrings.h"
#include "vectorholder.h"

namespace {

// Process-wide: the codecs are started once and their lists kept until terminated.
struct CodecState {
    // Raised last in InitImageLibrary, after both lists are filled, and lowered in
    // TerminateImageLibrary; while it is up, another start returns at once.
    bool started = false;
    QStringList encoders;
    QStringList decoders;
};
CodecState& Codecs()
{
    static CodecState s;
    return s;
}

// Zero means no override: GetDeviceColor then asks the screen.
int g_deviceColorOverride = 0;

QStringList MimeList(const QList<QByteArray>& types)
{
    QStringList out;
    for (const QByteArray& t : types)
        out.append(QString::fromLatin1(t));
    return out;
}

} // namespace

CImgFX::CImgFX() = default;
CImgFX::~CImgFX() = default;

void CImgFX::InitImageLibrary()
{
    CodecState& c = Codecs();
    if (c.started)
        return;
    c.encoders = MimeList(QImageWriter::supportedMimeTypes());
    c.decoders = MimeList(QImageReader::supportedMimeTypes());
    c.started = true;
}

void CImgFX::TerminateImageLibrary()
{
    CodecState& c = Codecs();
    c.encoders.clear();
    c.decoders.clear();
    c.started = false;
}

bool CImgFX::ImageLibraryStarted()
{
    return Codecs().started;
}

QStringList CImgFX::EncoderMimeTypes()
{
    return Codecs().encoders;
}

QStringList CImgFX::DecoderMimeTypes()
{
    return Codecs().decoders;
}

// A holder is a block that names a second block, its metafile. The metafile goes first, because
// its handle is read out of the holder and is lost once the holder is freed. A null handle is
// accepted.
void CImgFX::DeleteImageHandle(HGLOBALMEM image)
{
    if (!image)
        return;
    if (!pic::IsDibBlock(image)) {
        if (auto holder = pic::HolderOf(image))
            GlobalMemFree(holder->block);
    }
    GlobalMemFree(image);
}

// Colour depth as planes times bits per pixel: 1 plane of 32 bits gives 32.
int CImgFX::GetDeviceColor()
{
    if (g_deviceColorOverride)
        return g_deviceColorOverride;
    const fw::DC& screen = fw::ScreenDC();
    return screen.GetDeviceCaps(fw::PLANES) * screen.GetDeviceCaps(fw::BITSPIXEL);
}

void CImgFX::SetDeviceColorForTesting(int depth)
{
    g_deviceColorOverride = depth;
}

void CImgFX::OnChangeSysColor()
{
    m_palette = nullptr;
    m_ownPalette.reset();
}

void CImgFX::ShowImageErrorMessage(QObject* owner)
{
    // The message stands in the caption; the box has no text.
    pic::ShowMessage(QString(), pic::ImgString(pic::kIdsImageError), fw::MB_OK | fw::MB_ICONERROR);
}

// Answers 0xFFFFFFFF for anything without a colour: a block that is no DIB, a point outside, or a
// depth of 16 or 32 bits. White is 0x00FFFFFF, so the two stay distinct.
COLORREF32 CImgFX::GetColorFromPoint(HGLOBALMEM image, QPoint p)
{
    const auto dib = pic::DibRef::Of(image);
    if (!dib || p.x() < 0 || p.y() < 0 || p.x() >= dib->Width() || p.y() >= dib->Height())
        return 0xFFFFFFFF;
    const int bits = dib->Bits();
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
        return 0xFFFFFFFF;
    int r, g, b;
    dib->Pixel(dib->RowFromTop(p.y()), p.x(), r, g, b);
    return fw::RGB(r, g, b);
}

// Sizes are pixels for a DIB but points, 72 to the inch, for a metafile holder, whose bitCount is
// 0. Returns 0 for a null argument or a block that is neither.
int CImgFX::GetImageInfo(tagZELIMGINFO* info, HGLOBALMEM image)
{
    if (!info || !image)
        return 0;
    if (pic::IsDibBlock(image)) {
        // The fields below lie in the 40-byte BITMAPINFOHEADER; a smaller block cannot hold one.
        if (image->size < 40)
            return 0;
        fw::RecordView v(image->data, image->size);
        info->width = v.I32(4);
        // Passed on with its sign, so a top-down DIB reports a negative height.
        info->height = v.I32(8);
        info->bitCount = v.U16(14);
        return 1;
    }
    const auto holder = pic::HolderOf(image);
    if (!holder)
        return 0;
    info->bitCount = 0;
    if (holder->v.key == kVectorImageKey) {
        // Units per inch; a missing value counts as twips. A width of 1440 then gives 1440 × 72 /
        // 1440 = 72.
        const int inch = holder->v.inch ? holder->v.inch : 1440;
        info->width = fw::MulDiv(holder->v.right - holder->v.left, 72, inch);
        info->height = fw::MulDiv(holder->v.bottom - holder->v.top, 72, inch);
        return 1;
    }
    fw::RecordView m(holder->bytes);
    // Without a complete frame rectangle (four 32-bit values from byte 24) the size is reported as
    // 0 × 0, still as a success.
    if (!holder->enhanced || !m.Has(24, 16)) {
        info->width = info->height = 0;
        return 1;
    }
    // The frame is in hundredths of a millimetre, 2540 to the inch: 0 to 2540 becomes 72.
    info->width = fw::MulDiv(pic::ClampedDiff(m.I32(32), m.I32(24)), 72, 2540);
    info->height = fw::MulDiv(pic::ClampedDiff(m.I32(36), m.I32(28)), 72, 2540);
    return 1;
}
