/*
 * Finds the face for each Hanja plane and draws single characters in it. The search for an
 * extended face also decides whether extended values are accepted: ExtendedHanjaAvailable reports
 * whether a face was found, and HanjaCode::SetValue asks it. The setting in g_forced is consulted
 * before the search result and can replace that answer.
 */
#include "sinoconv/hanjafonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>

#include "framework/gdi/dc.h"
#include "sinoconv/codesets.h"
#include "sinoconv/hanjacode.h"

namespace sino {

namespace {

// 1 forces only the availability; the face still comes from detection and may be empty, in which
// case HanjaFaceForPlane falls back to the plane 0 face.
int g_forced = -1;

// CJK faces that hold the Unihan ideographs outside KS X 1001, best first.
constexpr const char* kExtendedFaces[] = {
    "Noto Serif CJK KR", "Noto Sans CJK KR", "Noto Serif CJK JP", "Noto Sans CJK JP", "Noto Serif CJK SC",
    "Noto Sans CJK SC", "Noto Serif CJK TC", "Noto Sans CJK TC", "AR PL UMing TW", "AR PL UKai TW",
};

QString DetectExtendedFace()
{
    // The font database needs a QGuiApplication; the cast gives null for a console application or
    // none.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    // The first, middle and last extended Hanja must have glyphs.
    const auto pairs = ExtendedPairs();
    if (pairs.empty())
        return {};
    const char16_t probes[] = {pairs.front().unicode, pairs[pairs.size() / 2].unicode, pairs.back().unicode};
    const QStringList installed = QFontDatabase::families();
    for (const char* face : kExtendedFaces) {
        const QString family = QString::fromLatin1(face);
        if (!installed.contains(family))
            continue;
        QFont font(family);
        font.setPixelSize(24);
        const QRawFont raw = QRawFont::fromFont(font);
        // Qt may substitute another font for the one requested, so the family name is compared
        // before the glyphs count.
        if (raw.isValid() && raw.familyName() == family
            && std::all_of(std::begin(probes), std::end(probes), [&](char16_t c) { return raw.supportsCharacter(QChar(c)); }))
            return family;
    }
    return {};
}

} // namespace

QString ExtendedHanjaFace()
{
    if (g_forced == 0)
        return {};
    // The search runs once per process and even an empty answer is kept, so the first call that
    // gets here must come after the QGuiApplication is created.
    static const QString detected = DetectExtendedFace();
    return detected;
}

bool ExtendedHanjaAvailable()
{
    if (g_forced >= 0)
        return g_forced == 1;
    return !ExtendedHanjaFace().isEmpty();
}

int ForceExtendedHanja(int forced)
{
    // Returning the old setting lets a caller restore it, so forced settings can nest.
    const int before = g_forced;
    g_forced = forced;
    return before;
}

QString HanjaFaceForPlane(int plane)
{
    if (plane > 0) {
        const QString face = ExtendedHanjaFace();
        if (!face.isEmpty())
            return face;
    }
    return QString::fromUtf16(kPlane0Face);
}

int DrawHanja(const HanjaCode& code, fw::DC* dc, int size, uint32_t plane0Colour, uint32_t extendedColour)
{
    int plane = 0;
    uint16_t planeCode = 0;
    if (!dc || !code.ToPlaneCode(&plane, &planeCode))
        return 0;
    // Both tests come before the context is touched, so a return of 0 leaves its font and colour
    // as they were.
    const char16_t c = code.Character();
    if (!c)
        return 0;
    fw::LogFont font;
    font.height = size + 1;
    font.charSet = plane == 0 ? fw::HANGUL_CHARSET : fw::DEFAULT_CHARSET;
    font.quality = 3;  // not anti-aliased
    font.faceName = HanjaFaceForPlane(plane);
    const fw::LogFont before = dc->SelectFont(font);
    const uint32_t colour = dc->SetTextColor(plane == 0 ? plane0Colour : extendedColour);
    const QPoint at = dc->GetCurrentPosition();
    dc->TextOut(at.x(), at.y(), QString(QChar(c)));
    // Colour and font are put back so that the caller's later drawing is unaffected.
    dc->SetTextColor(colour);
    dc->SelectFont(before);
    return 1;
}

} // namespace sino
