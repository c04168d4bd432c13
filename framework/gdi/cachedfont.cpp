// The per-thread font cache and the character tables of its fonts.
#include "framework/gdi/cachedfont.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextLayout>
#include <QThread>

#include <bit>
#include <cmath>
#include <list>

#include "framework/gdi/dc.h"
#include "framework/gdi/font_p.h"

namespace fw {

namespace {

bool InRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// Characters that shaping alone leaves as the face's own glyph with its own advance: letters,
// digits, punctuation and symbols of scripts without shaping rules, Hangul syllables and
// compatibility jamo, kana, ideographs and the private area of symbol faces. Marks, invisible
// formatting characters, controls and the scripts that shaping rearranges or joins (Arabic,
// Hebrew points, Indic scripts, Thai, conjoining jamo, …) go through shaping instead.
bool IsPlainChar(char32_t c)
{
    if (c < 0x20 || InRange(c, 0x7F, 0x9F) || c == 0xAD)
        return false;
    if (c < 0x250)
        return true;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        break;
    }
    return InRange(c, 0x0370, 0x052F)      // Greek, Cyrillic
        || InRange(c, 0x1E00, 0x1FFF)      // Latin and Greek extended
        || InRange(c, 0x2000, 0x2BFF)      // punctuation, symbols, arrows, box drawing, shapes
        || InRange(c, 0x2E00, 0x2E7F)      // supplemental punctuation
        || InRange(c, 0x3000, 0x303F)      // CJK symbols and punctuation
        || InRange(c, 0x3040, 0x30FF)      // kana
        || InRange(c, 0x3130, 0x318F)      // Hangul compatibility jamo
        || InRange(c, 0x3190, 0x33FF)      // kanbun, strokes, enclosed and compatibility CJK
        || InRange(c, 0x3400, 0x4DBF) || InRange(c, 0x4E00, 0x9FFF)   // ideographs
        || InRange(c, 0xAC00, 0xD7A3)      // Hangul syllables
        || InRange(c, 0xE000, 0xF8FF)      // private use (symbol faces)
        || InRange(c, 0xF900, 0xFAFF)      // compatibility ideographs
        || InRange(c, 0xFE30, 0xFE4F)      // CJK compatibility forms
        || InRange(c, 0xFF01, 0xFFEF)      // half and full width forms
        || c == 0xFFFD;
}

// The text that shaping one code point measures, as the measuring calls have always built it.
QString OneChar(char32_t c) { return c < 0x10000 ? QString(QChar(char16_t(c))) : QString::fromUcs4(&c, 1); }

// Whether the face has a cut of its own at the weight asked for; Qt thickens a regular cut
// when asked for bold (700 and above) and the face has none.
bool NeedsSyntheticBold(const QFont& font, const QRawFont& raw)
{
    if (font.weight() < QFont::Bold || !raw.isValid())
        return false;
    int weight = QFontDatabase::weight(raw.familyName(), raw.styleName());
    if (weight < 0) {
        for (const QString& style : QFontDatabase::styles(raw.familyName()))
            weight = std::max(weight, QFontDatabase::weight(raw.familyName(), style));
    }
    return weight >= 0 && weight < QFont::DemiBold;
}

// ---- The cache ----------------------------------------------------------------------------------

struct Key {
    LogFont lf;
    double scaleY = 1;
    double scaleX = 0;
    bool operator==(const Key& o) const { return scaleY == o.scaleY && scaleX == o.scaleX && lf == o.lf; }
};

struct KeyHash {
    size_t operator()(const Key& k) const
    {
        size_t h = qHash(k.lf.faceName);
        auto mix = [&h](uint64_t v) { h ^= size_t(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(uint64_t(uint32_t(k.lf.height)) | (uint64_t(uint32_t(k.lf.width)) << 32));
        mix(uint64_t(uint32_t(k.lf.escapement)) | (uint64_t(uint32_t(k.lf.weight)) << 32));
        mix(uint64_t(k.lf.italic) | uint64_t(k.lf.underline) << 8 | uint64_t(k.lf.strikeOut) << 16 |
            uint64_t(k.lf.charSet) << 24 | uint64_t(k.lf.quality) << 32 | uint64_t(k.lf.pitchAndFamily) << 40);
        mix(std::bit_cast<uint64_t>(k.scaleY));
        mix(std::bit_cast<uint64_t>(k.scaleX));
        return h;
    }
};

class FontCache {
public:
    CachedFontPtr Find(const LogFont& lf, double scaleY, double scaleX)
    {
        // Measuring asks for the same font many times in a row.
        if (!m_lru.empty()) {
            const Key& front = m_lru.front().first;
            if (front.scaleY == scaleY && front.scaleX == scaleX && front.lf == lf)
                return m_lru.front().second;
        }
        const Key key{lf, scaleY, scaleX};
        if (auto it = m_index.find(key); it != m_index.end()) {
            m_lru.splice(m_lru.begin(), m_lru, it->second);
            return it->second->second;
        }
        auto font = std::make_shared<const CachedFont>(key.lf, key.scaleY, key.scaleX);
        ++m_made;
        m_lru.emplace_front(key, font);
        m_index.emplace(key, m_lru.begin());
        while (m_lru.size() > kFontCacheCapacity) {
            m_index.erase(m_lru.back().first);
            m_lru.pop_back();
        }
        return font;
    }

    void Clear()
    {
        m_index.clear();
        m_lru.clear();
    }

    FontCacheStats Stats() const { return {m_lru.size(), m_made}; }

private:
    using Entry = std::pair<Key, CachedFontPtr>;
    std::list<Entry> m_lru;   // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> m_index;
    uint64_t m_made = 0;
};

// Whether this thread's fonts are given back when the application ends: only the application's
// own thread needs it (other threads give theirs back when they end).
enum class Cleanup { Unchecked, Registered, NotNeeded };
thread_local Cleanup t_cleanup = Cleanup::Unchecked;

FontCache& ThisThreadsCache()
{
    thread_local FontCache cache;
    if (t_cleanup == Cleanup::Unchecked) {
        const QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread()) {
            // Given back while Qt's font database still exists; a later application registers anew.
            qAddPostRoutine([] {
                ThisThreadsCache().Clear();
                t_cleanup = Cleanup::Unchecked;
            });
            t_cleanup = Cleanup::Registered;
        } else if (app) {
            t_cleanup = Cleanup::NotNeeded;
        }
    }
    return cache;
}

} // namespace

// ---- One font -----------------------------------------------------------------------------------

CachedFont::CachedFont(const LogFont& lf, double pixelsPerUnitY, double pixelsPerUnitX)
    : m_font(MakeQFont(lf, pixelsPerUnitY, pixelsPerUnitX))
{
    m_family = m_font.families().value(0, m_font.family());
    m_raws.push_back(QRawFont::fromFont(m_font));
    const QFontMetricsF fm(m_font);
    m_ascent = fm.ascent();
    m_descent = fm.descent();
    m_leading = fm.leading();
    m_maxWidth = fm.maxWidth();
    m_averageWidth = WeightedAverageCharWidth(m_font);
    m_syntheticBold = NeedsSyntheticBold(m_font, m_raws[0]);
    // Some faces map the control characters to the space glyph; PDF text maps a glyph back to the
    // lowest character that has it.
    const QRawFont& raw = m_raws[0];
    QChar units[0x21];
    quint32 glyphs[0x21] = {};
    int n = 0x21;
    for (char16_t c = 0; c <= 0x20; ++c)
        units[c] = QChar(c);
    if (raw.isValid() && raw.glyphIndexesForChars(units, 0x21, glyphs, &n) && n == 0x21 && glyphs[0x20] != 0) {
        for (char16_t c = 1; c < 0x20; ++c)
            if (glyphs[c] == glyphs[0x20] && c != u'\t')
                m_misreadBlank = glyphs[0x20];
    }
}

const CachedFont::Slot& CachedFont::Look(char32_t c) const
{
    Slot* s;
    if (c < 0x10000) {
        std::unique_ptr<Page>& page = m_pages[c >> 8];
        if (!page)
            page = std::make_unique<Page>();
        s = &(*page)[c & 0xFF];
    } else {
        s = &m_astral[c];
    }
    if (s->state == 0)
        Fill(c, *s);
    return *s;
}

void CachedFont::Fill(char32_t c, Slot& s) const
{
    const QRawFont& raw = m_raws[0];
    if (IsPlainChar(c) && raw.isValid()) {
        QChar units[2];
        int n = 1;
        if (c < 0x10000) {
            units[0] = QChar(char16_t(c));
        } else {
            units[0] = QChar(QChar::highSurrogate(c));
            units[1] = QChar(QChar::lowSurrogate(c));
            n = 2;
        }
        quint32 glyph = 0;
        int glyphs = 1;
        if (raw.glyphIndexesForChars(units, n, &glyph, &glyphs) && glyphs == 1 && glyph != 0) {
            QPointF advance;
            if (raw.advancesForGlyphIndexes(&glyph, &advance, 1)) {
                s.advance = float(advance.x());
                s.glyph = glyph == m_misreadBlank ? 0 : glyph;
                s.state = glyph == m_misreadBlank ? 3 : 1;
                return;
            }
        }
    }
    // Shaped alone, falling back to other faces where this one lacks the character.
    s.advance = float(QFontMetricsF(m_font).horizontalAdvance(OneChar(c)));
    s.glyph = 0;
    s.state = 2;
}

double CachedFont::Advance(char32_t c) const { return Look(c).advance; }

uint32_t CachedFont::Glyph(char32_t c) const { return Look(c).glyph; }

int CachedFont::FaceIndexOf(const QRawFont& raw) const
{
    for (size_t i = 0; i < m_raws.size(); ++i)
        if (m_raws[i] == raw)
            return int(i);
    m_raws.push_back(raw);
    return int(m_raws.size() - 1);
}

const std::vector<CachedFont::Piece>& CachedFont::Pieces(char32_t c) const
{
    static const std::vector<Piece> none;
    if (Look(c).state == 3)
        return none;
    auto it = m_pieces.find(c);
    if (it != m_pieces.end())
        return it->second;
    // Laid out alone with the font, as drawing the character by itself does: the glyphs come in
    // the faces that Qt's fallback picks.
    std::vector<Piece> pieces;
    QTextLayout layout(OneChar(c), m_font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    if (line.isValid()) {
        const QPointF origin(0, line.ascent());
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const int face = FaceIndexOf(run.rawFont());
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
                pieces.push_back({uint16_t(face), glyphs[i], positions[i] - origin});
        }
    }
    return m_pieces.emplace(c, std::move(pieces)).first->second;
}

// ---- Look-ups -----------------------------------------------------------------------------------

CachedFontPtr FindCachedFont(const LogFont& lf, double pixelsPerUnitY, double pixelsPerUnitX)
{
    // Equal axes are one font, however the caller says so.
    if (!(pixelsPerUnitX > 0) || std::abs(pixelsPerUnitX - pixelsPerUnitY) <= 1e-9 * pixelsPerUnitY)
        pixelsPerUnitX = 0;
    return ThisThreadsCache().Find(lf, pixelsPerUnitY, pixelsPerUnitX);
}

FontCacheStats GetFontCacheStats() { return ThisThreadsCache().Stats(); }

void ClearFontCache() { ThisThreadsCache().Clear(); }

} // namespace fw
