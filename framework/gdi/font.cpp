// Font entries: the 92-byte record, the face substitution table and the QFont they become.
#include "framework/gdi/dc.h"
#include "framework/gdi/font_p.h"
#include "framework/gdi/cachedfont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRawFont>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace fw {

LogFont LogFont::Read(const RecordView& v, size_t off)
{
    if (!v.Has(off, kSize))
        throw RecordError("font entry shorter than 92 bytes");
    LogFont f;
    f.height = v.I32(off + 0);
    f.width = v.I32(off + 4);
    f.escapement = v.I32(off + 8);
    f.orientation = v.I32(off + 12);
    f.weight = v.I32(off + 16);
    f.italic = v.U8(off + 20);
    f.underline = v.U8(off + 21);
    f.strikeOut = v.U8(off + 22);
    f.charSet = v.U8(off + 23);
    f.outPrecision = v.U8(off + 24);
    f.clipPrecision = v.U8(off + 25);
    f.quality = v.U8(off + 26);
    f.pitchAndFamily = v.U8(off + 27);
    f.faceName = v.Utf16z(off + 28, kFaceUnits);
    return f;
}

void LogFont::Write(RecordBuffer& b, size_t off) const
{
    b.I32(off + 0, height);
    b.I32(off + 4, width);
    b.I32(off + 8, escapement);
    b.I32(off + 12, orientation);
    b.I32(off + 16, weight);
    b.U8(off + 20, italic);
    b.U8(off + 21, underline);
    b.U8(off + 22, strikeOut);
    b.U8(off + 23, charSet);
    b.U8(off + 24, outPrecision);
    b.U8(off + 25, clipPrecision);
    b.U8(off + 26, quality);
    b.U8(off + 27, pitchAndFamily);
    // The face keeps its terminating zero inside the 32 units.
    b.Utf16z(off + 28, faceName.left(int(kFaceUnits) - 1), kFaceUnits);
}

std::vector<uint8_t> LogFont::Bytes() const
{
    RecordBuffer b(kSize);
    Write(b, 0);
    return b.bytes();
}

namespace {

// Symbol faces that the Wine fonts provide; fontconfig does not list their folder, so they are
// registered with Qt on first use.
void RegisterWineFonts()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* f : {"wingding.ttf", "symbol.ttf", "webdings.ttf", "marlett.ttf"})
            QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/") + QLatin1String(f));
    });
}

// Whether a family is installed, by any of its names. fontconfig lists a family under the name of
// the user's language first ("은 바탕" under a Korean locale), and Qt's family list follows it;
// the other names are aliases, which Qt's own lookup resolves. So the table keeps the names the
// font files carry and asks by those, and a face resolves the same whatever the locale.
bool IsFamilyInstalled(const QString& family)
{
    RegisterWineFonts();
    return QFontDatabase::hasFamily(family);
}

struct Substitution {
    const char16_t* faces[16];    // names a document may use (case-insensitive), null-terminated
    const char* installed[4];     // installed families, first found wins, null-terminated
};

// The one table from document faces to installed fonts: Myeongjo and Batang faces to a serif
// Korean face, Gothic, Gulim and Dotum faces to a sans one, brush, handwriting and display faces
// to their nearest kin. The Un and Nanum faces come first where they hold the glyphs, Baekmuk
// last. UnBatang and UnDotum hold the ideographs and the conjoining Hangul letters (UnBatang the
// old ones too) and set a syllable a full em wide, as the faces documents name do, so lines break
// where they did.
const Substitution kSubstitutions[] = {
    {{u"바탕", u"Batang", u"바탕체", u"BatangChe", u"Batang Che", u"신명조", u"HY신명조", u"순명조", u"견명조",
      u"한컴바탕", u"Mireth바탕", u"윤디자인웹명조", nullptr},
     {"UnBatang", "NanumMyeongjo", "Baekmuk Batang", nullptr}},
    // Old Hangul and the extended ideograph planes.
    // The extended faces exist for the characters their base face lacks, so coverage decides here
    // over style: the brush face holds neither the old Hangul letters nor the rarer ideographs.
    {{u"SinMyungJo Old Hangul", u"Zelmar고어명조", u"한컴바탕확장", u"HY신명조확장1", u"HY신명조확장2",
      u"HY신명조확장3", u"HY해서M확장1", u"HY해서M확장2", u"HY해서M확장3", u"팔만대장경체", u"팔만대장경체확장하나",
      u"팔만대장경체확장둘", u"팔만대장경체확장셋", nullptr},
     {"UnBatang", "NanumMyeongjo", "Baekmuk Batang", nullptr}},
    {{u"굴림", u"Gulim", u"굴림체", u"GulimChe", u"새굴림", u"New Gulim", nullptr},
     {"UnDotum", "NanumGothic", "Baekmuk Gulim", nullptr}},
    {{u"돋움", u"Dotum", u"돋움체", u"DotumChe", u"한컴돋움", u"Mireth돋움", nullptr},
     {"UnDotum", "NanumGothic", "Baekmuk Dotum", nullptr}},
    {{u"맑은 고딕", u"Malgun Gothic", nullptr}, {"NanumGothic", "UnDotum", "Baekmuk Gulim", nullptr}},
    {{u"견고딕", u"윤디자인웹고딕", u"JungGothic Old Hangul", u"Zelmar일어중고딕", nullptr},
     {"UnDotum", "NanumGothic", "Baekmuk Gulim", nullptr}},
    // Baekmuk Headline maps the ideographs and the syllables outside the common 2,350 to empty
    // outlines: its text would show gaps.
    {{u"헤드라인", nullptr}, {"NanumGothic", "UnDotum", "Baekmuk Gulim", nullptr}},
    {{u"신그래픽", nullptr}, {"UnGraphic", "NanumGothic", nullptr}},
    {{u"궁서", u"Gungsuh", u"궁서체", u"GungsuhChe", u"HY해서M", u"옛체", nullptr},
     {"UnGungseo", "UnBatang", "Baekmuk Batang", nullptr}},
    {{u"엽서체", u"샘물체", nullptr}, {"UnPilgi", "NanumGothic", nullptr}},
    {{u"Wingdings", nullptr}, {"Wingdings", nullptr}},
    {{u"Symbol", nullptr}, {"Symbol", nullptr}},
    {{u"Webdings", nullptr}, {"Webdings", nullptr}},
    {{u"Marlett", nullptr}, {"Marlett", nullptr}},
    {{u"Arial", u"Helvetica", nullptr}, {"Liberation Sans", "DejaVu Sans", nullptr}},
    {{u"Times New Roman", u"Times", nullptr}, {"Liberation Serif", "DejaVu Serif", nullptr}},
    {{u"Courier New", u"Courier", nullptr}, {"Liberation Mono", "DejaVu Sans Mono", nullptr}},
};

// Document faces (case-folded) to the first family of their row that is installed. Built once:
// the installed fonts do not change while the program runs.
const QHash<QString, QString>& SubstitutionIndex()
{
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> h;
        for (const Substitution& s : kSubstitutions) {
            QString family;
            for (const char* const* i = s.installed; *i && family.isEmpty(); ++i)
                if (IsFamilyInstalled(QString::fromUtf8(*i)))
                    family = QString::fromUtf8(*i);
            if (family.isEmpty())
                continue;   // nothing of the row is installed: fontconfig matches the name itself
            for (const char16_t* const* f = s.faces; *f; ++f)
                h.insert(QString::fromUtf16(*f).toCaseFolded(), family);
        }
        return h;
    }();
    return index;
}

} // namespace

QString ResolveFaceName(const QString& face)
{
    QString trimmed = face.trimmed();
    // "@" names the vertical-writing form of a face; the glyphs are the face's own.
    if (trimmed.startsWith(QLatin1Char('@')))
        trimmed = trimmed.mid(1).trimmed();
    if (trimmed.isEmpty())
        return ResolveFaceName(QStringLiteral("굴림"));
    const QHash<QString, QString>& index = SubstitutionIndex();
    const auto it = index.constFind(trimmed.toCaseFolded());
    return it != index.constEnd() ? *it : trimmed;
}

double EmHeightForCellHeight(const QFont& font, double cellHeight)
{
    // The ratio of em to cell is a property of the face; measure it once at a large size.
    QFont ref(font);
    ref.setPixelSize(1000);
    ref.setStretch(QFont::Unstretched);
    QFontMetricsF fm(ref);
    const double cell = fm.ascent() + fm.descent();
    return cell > 0 ? cellHeight * 1000.0 / cell : cellHeight;
}

double WeightedAverageCharWidth(const QFont& font)
{
    static constexpr struct { char16_t ch; int weight; } kWeights[] = {
        {u'a', 64}, {u'b', 14}, {u'c', 27}, {u'd', 35}, {u'e', 100}, {u'f', 20}, {u'g', 14},
        {u'h', 42}, {u'i', 63}, {u'j', 3},  {u'k', 6},   {u'l', 35}, {u'm', 20}, {u'n', 56},
        {u'o', 56}, {u'p', 17}, {u'q', 4},  {u'r', 49},  {u's', 56}, {u't', 71}, {u'u', 31},
        {u'v', 10}, {u'w', 18}, {u'x', 3},  {u'y', 18},  {u'z', 2},  {u' ', 166},
    };
    QFontMetricsF fm(font);
    // The Korean faces documents name set their Latin letters at half width and carry half an em
    // as their average; the installed stand-ins do not, so take half a syllable instead.
    if (QRawFont::fromFont(font).supportsCharacter(QChar(0xAC00))) {   // the face itself, not a fallback
        const double half = fm.horizontalAdvance(QChar(0xAC00)) / 2.0;
        if (half > 0)
            return half;
    }
    double sum = 0;
    for (const auto& w : kWeights) {
        if (!fm.inFont(QChar(w.ch)))
            return fm.averageCharWidth();   // a face without Latin letters: its own figure is all there is
        sum += fm.horizontalAdvance(QChar(w.ch)) * w.weight;
    }
    const double avg = sum / 1000.0;
    return avg > 0 ? avg : fm.averageCharWidth();
}

QFont MakeQFont(const LogFont& lf, double devicePixelsPerUnit, double pixelsPerUnitX)
{
    const QString family = ResolveFaceName(lf.faceName);
    QFont f(family);
    f.setFamilies({family});
    f.setKerning(false);   // advances add up character by character, as measured
    f.setHintingPreference(QFont::PreferNoHinting);
    switch (lf.pitchAndFamily & 0xF0) {
    case FF_ROMAN: f.setStyleHint(QFont::Serif); break;
    case FF_SWISS: f.setStyleHint(QFont::SansSerif); break;
    case FF_MODERN: f.setStyleHint(QFont::Monospace); break;
    case FF_SCRIPT: f.setStyleHint(QFont::Cursive); break;
    case FF_DECORATIVE: f.setStyleHint(QFont::Decorative); break;
    default: break;
    }
    f.setWeight(QFont::Weight(lf.weight <= 0 ? 400 : std::clamp<int>(lf.weight, 1, 1000)));
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    if (lf.quality == 3)   // NONANTIALIASED_QUALITY
        f.setStyleStrategy(QFont::NoAntialias);
    else if (lf.quality == ANTIALIASED_QUALITY || lf.quality == CLEARTYPE_QUALITY)
        f.setStyleStrategy(QFont::PreferAntialias);

    const double scale = std::isfinite(devicePixelsPerUnit) && devicePixelsPerUnit > 0 ? devicePixelsPerUnit : 1.0;
    double px;
    if (lf.height < 0)
        px = -double(lf.height) * scale;
    else if (lf.height > 0)
        px = EmHeightForCellHeight(f, double(lf.height) * scale);
    else
        px = 16.0 * scale;   // the default size of a screen font
    // Far past any page: keep the glyph cache bounded on damaged input.
    f.setPixelSize(int(std::clamp(std::lround(px), 1L, 8192L)));

    if (lf.width != 0) {
        const double avg = WeightedAverageCharWidth(f);
        if (avg > 0) {
            const double want = std::abs(double(lf.width)) * scale;
            f.setStretch(int(std::clamp(std::lround(100.0 * want / avg), 1L, 4000L)));
        }
    }
    // A mapping with unequal axes widens or narrows the glyphs.
    const double sx = pixelsPerUnitX, sy = scale;
    if (sx > 0 && std::abs(sx - sy) > 1e-9 * sy) {
        const int st = f.stretch() <= 0 ? 100 : f.stretch();
        f.setStretch(int(std::clamp(std::lround(st * sx / sy), 1L, 4000L)));
    }
    return f;
}

QFont QFontFromLogFont(const LogFont& lf, double devicePixelsPerUnit)
{
    return FindCachedFont(lf, devicePixelsPerUnit)->Font();
}

} // namespace fw
