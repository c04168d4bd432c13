// The font services library on fontconfig: which faces are installed, what they cover, and the
// entries, special faces and extended-Hanja bases built from that.
#include "outside/fontsvc/fontsvc.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <fontconfig/fontconfig.h>

#include "framework/records.h"

namespace {

using Entry = std::array<uint8_t, kFontEntrySize>;

// The special faces of the program: fonts of its own that carry glyphs at two-byte codes. None
// ships with the Linux build; when one is installed under its name, its code becomes available.
struct SpecialFace {
    int code;
    const char* family;
};
constexpr SpecialFace kSpecialFaces[] = {
    {kSpecialFaceMappedExternal, "Mir External Characters"},
    {kSpecialFaceTwoByteCode, "Mir Code Characters"},
    {kSpecialFaceComposedSyllables, "Mir Old Hangul"},
    {kSpecialFaceComposedSyllablesAlt, "Mir Old Hangul Alternate"},
    {kSpecialFaceKind8, "Mir Symbols 8"},
    {kSpecialFaceKind9, "Mir Symbols 9"},
};
// Extended-Hanja fonts: base + n for n below kExtHanjaFaces, named by their number from 1.
constexpr int kExtHanjaBase = 31000;
constexpr int kExtHanjaFaces = 16;
const char* const kExtHanjaFamilyPrefix = "Mir Extended Hanja ";

struct Coverage {
    bool installed = false;
    bool hangul = false;
    bool latin = false;
    bool symbolArea = false; // private-use symbol encoding (U+F020..U+F0FF)
    bool ideographs = false;
    bool punctuation = false; // U+2000..U+2FFF
    bool fixedPitch = false;
};

class FontService {
public:
    static FontService& Get()
    {
        static FontService s;
        return s;
    }

    const uint8_t* Entry(const QString& face)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.find(face);
        if (it != m_entries.end())
            return it->second->data();
        // Unknown faces are not remembered: a font installed later is found without a refresh.
        std::unique_ptr<::Entry> e = Make(face);
        if (!e)
            return nullptr;
        const uint8_t* made = e->data();
        m_entries.emplace(face, std::move(e));
        return made;
    }

    bool Installed(const QString& family)
    {
        std::lock_guard lock(m_mutex);
        return Cover(family).installed;
    }

    void Forget()
    {
        std::lock_guard lock(m_mutex);
        // Callers may still hold pointers into old entries: keep them, stop handing them out.
        for (auto& [face, e] : m_entries)
            m_retired.push_back(std::move(e));
        m_entries.clear();
        m_coverage.clear();
    }

private:
    FontService() { FcInit(); }

    // Whether fontconfig has the family under that exact name (any of its localized names) and
    // what the matching font covers.
    Coverage Cover(const QString& family)
    {
        // Fonts that only Qt knows (registered by the drawing layer) count once a GUI runs.
        const QString key = family + (qGuiApp ? QStringLiteral("\n1") : QStringLiteral("\n0"));
        auto it = m_coverage.find(key);
        if (it != m_coverage.end())
            return it->second;
        Coverage c;
        QByteArray name = family.toUtf8();
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pat, &res);
        if (match) {
            FcChar8* got = nullptr;
            for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &got) == FcResultMatch; ++i)
                if (QString::fromUtf8(reinterpret_cast<const char*>(got)).compare(family, Qt::CaseInsensitive) == 0)
                    c.installed = true;
            FcCharSet* cs = nullptr;
            if (c.installed && FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch) {
                c.hangul = FcCharSetHasChar(cs, 0xAC00) && FcCharSetHasChar(cs, 0xD7A3);
                c.latin = FcCharSetHasChar(cs, 'A') && FcCharSetHasChar(cs, 'z');
                c.symbolArea = FcCharSetHasChar(cs, 0xF041);
                c.ideographs = FcCharSetHasChar(cs, 0x4E00) && FcCharSetHasChar(cs, 0x5B57);
                c.punctuation = FcCharSetHasChar(cs, 0x2026) && FcCharSetHasChar(cs, 0x2192);
            }
            int spacing = 0;
            if (FcPatternGetInteger(match, FC_SPACING, 0, &spacing) == FcResultMatch)
                c.fixedPitch = spacing == FC_MONO || spacing == FC_CHARCELL;
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
        if (!c.installed && qGuiApp)
            c = CoverThroughQt(family);
        m_coverage.emplace(key, c);
        return c;
    }

    static Coverage CoverThroughQt(const QString& family)
    {
        Coverage c;
        if (!QFontDatabase::families().contains(family, Qt::CaseInsensitive))
            return c;
        QFont font;
        font.setFamilies({family});
        font.setPixelSize(64);
        QRawFont raw = QRawFont::fromFont(font);
        if (!raw.isValid() || raw.familyName().compare(family, Qt::CaseInsensitive) != 0)
            return c;
        c.installed = true;
        c.hangul = raw.supportsCharacter(QChar(0xAC00)) && raw.supportsCharacter(QChar(0xD7A3));
        c.latin = raw.supportsCharacter(QChar('A')) && raw.supportsCharacter(QChar('z'));
        c.symbolArea = raw.supportsCharacter(QChar(0xF041));
        c.ideographs = raw.supportsCharacter(QChar(0x4E00)) && raw.supportsCharacter(QChar(0x5B57));
        c.punctuation = raw.supportsCharacter(QChar(0x2026)) && raw.supportsCharacter(QChar(0x2192));
        c.fixedPitch = QFontDatabase::isFixedPitch(family);
        return c;
    }

    std::unique_ptr<::Entry> Make(const QString& face)
    {
        Coverage c = Cover(face);
        if (!c.installed && qGuiApp) {
            // A face documents name that the drawing layer's substitution table maps to an
            // installed family (that table needs Qt's font database, hence a GUI application).
            const QString resolved = fw::ResolveFaceName(face);
            if (resolved.compare(face, Qt::CaseInsensitive) != 0)
                c = Cover(resolved);
        }
        if (!c.installed)
            return nullptr;
        fw::LogFont lf;
        lf.faceName = face.left(int(fw::LogFont::kFaceUnits) - 1);
        lf.weight = fw::FW_NORMAL;
        lf.charSet = c.hangul ? fw::HANGUL_CHARSET
                              : (!c.latin && c.symbolArea ? fw::SYMBOL_CHARSET : fw::ANSI_CHARSET);
        lf.pitchAndFamily = c.fixedPitch ? fw::FIXED_PITCH : fw::VARIABLE_PITCH;
        fw::RecordBuffer b(kFontEntrySize);
        lf.Write(b, 0);
        uint8_t flags = 0;
        const bool hangulFace = lf.charSet == fw::HANGUL_CHARSET;
        if (!c.ideographs)
            flags |= hangulFace ? kFaceCjkFromHangulDefault : kFaceCjkFromLatinDefault;
        if (!c.punctuation)
            flags |= hangulFace ? kFaceSymbolsFromHangulDefault : kFaceSymbolsFromLatinDefault;
        b.U8(92, flags);
        auto e = std::make_unique<::Entry>();
        std::copy(b.data(), b.data() + kFontEntrySize, e->begin());
        return e;
    }

    std::mutex m_mutex;
    std::map<QString, std::unique_ptr<::Entry>> m_entries;
    std::vector<std::unique_ptr<::Entry>> m_retired;
    std::map<QString, Coverage> m_coverage;
};

QString FaceOf(const char16_t* face)
{
    return face ? QString::fromUtf16(face) : QString();
}

// The faces chosen per user-interface language; the Korean faces are the fallback everywhere,
// because documents of this program are Korean first.
QString DefaultHangulFace(uint16_t langId)
{
    switch (langId) {
    case 1041: return QStringLiteral("MS Mincho");
    case 2052: return QStringLiteral("SimSun");
    default: return QStringLiteral("바탕");
    }
}

QString DefaultLatinFace(uint16_t langId)
{
    return langId == 1042 ? QStringLiteral("바탕") : QStringLiteral("Times New Roman");
}

const uint8_t* EntryOrFallback(const QString& face)
{
    if (const uint8_t* e = FontService::Get().Entry(face))
        return e;
    return FontService::Get().Entry(QStringLiteral("바탕"));
}

} // namespace

const uint8_t* FsGetFontEntry(const char16_t* face)
{
    QString name = FaceOf(face);
    if (name.isEmpty())
        return FontService::Get().Entry(QStringLiteral("바탕"));
    return FontService::Get().Entry(name);
}

const uint8_t* FsGetDefaultHangulFontEntry(uint16_t langId)
{
    return EntryOrFallback(DefaultHangulFace(langId));
}

const uint8_t* FsGetDefaultLatinFontEntry(uint16_t langId)
{
    return EntryOrFallback(DefaultLatinFace(langId));
}

int FsGetExtHanjaBase(const char16_t* face)
{
    if (FaceOf(face).isEmpty())
        return -1;
    return FontService::Get().Installed(QString::fromLatin1(kExtHanjaFamilyPrefix) + QLatin1Char('1')) ? kExtHanjaBase : -1;
}

std::optional<fw::LogFont> FsGetSpecialFaceFont(int code)
{
    QString family;
    for (const SpecialFace& s : kSpecialFaces)
        if (s.code == code)
            family = QString::fromLatin1(s.family);
    if (code >= kExtHanjaBase && code < kExtHanjaBase + kExtHanjaFaces)
        family = QString::fromLatin1(kExtHanjaFamilyPrefix) + QString::number(code - kExtHanjaBase + 1);
    if (family.isEmpty() || !FontService::Get().Installed(family))
        return std::nullopt;
    fw::LogFont lf;
    lf.faceName = family;
    lf.charSet = fw::DEFAULT_CHARSET;
    return lf;
}

int FsHasComposedSyllableFont(int main)
{
    return FsGetSpecialFaceFont(main ? kSpecialFaceComposedSyllables : kSpecialFaceComposedSyllablesAlt) ? 1 : 0;
}

int FsHasKind8Font()
{
    return FsGetSpecialFaceFont(kSpecialFaceKind8) ? 1 : 0;
}

int FsHasKind9Font()
{
    return FsGetSpecialFaceFont(kSpecialFaceKind9) ? 1 : 0;
}

void FsRefreshFontList()
{
    FcInitBringUptoDate();
    FontService::Get().Forget();
}

void FsFontsChanged(void* /*frame*/)
{
    FontService::Get().Forget();
}
