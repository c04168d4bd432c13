// Fonts made ready once: a font entry at one device scale, resolved to its installed face, with
// the QFont, the QRawFont of that face, the text metrics and the advance and glyph of every
// character measured or drawn so far. Measuring and drawing both take their fonts from here, so a
// font record costs one face resolution and one QFont, and a character one advance look-up, for
// as long as the font stays in the cache.
//
// The cache is per thread (Qt's raw fonts belong to the thread that made them): the UI thread and
// a background layout thread each keep their own, bounded to the most recently used fonts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QFont>
#include <QPointF>
#include <QRawFont>
#include <QString>

namespace fw {

struct LogFont;

// One font entry at one scale. Not copyable; shared through CachedFontPtr by whoever measures or
// draws with it, so an entry that leaves the cache stays valid for those still holding it.
class CachedFont {
public:
    // One glyph of a character that the face cannot draw alone: which of RawFont's faces holds
    // it and where it sits relative to the character's origin on the baseline.
    struct Piece {
        uint16_t face = 0;
        uint32_t glyph = 0;
        QPointF offset;
    };

    CachedFont(const LogFont& lf, double pixelsPerUnitY, double pixelsPerUnitX);
    CachedFont(const CachedFont&) = delete;
    CachedFont& operator=(const CachedFont&) = delete;

    // The font as Qt knows it (em height in device pixels, stretch, weight, style, quality).
    const QFont& Font() const { return m_font; }
    // The resolved installed family.
    const QString& Family() const { return m_family; }
    // The face itself, without fallback; index 0 of RawFont.
    const QRawFont& Raw() const { return m_raws[0]; }
    // Faces that drawing uses: 0 the font's own, then the fallback faces met so far.
    const QRawFont& RawFont(int index) const { return m_raws[size_t(index)]; }
    int RawFontCount() const { return int(m_raws.size()); }

    // Metrics in device pixels, as QFontMetricsF of Font() gives them.
    double Ascent() const { return m_ascent; }
    double Descent() const { return m_descent; }
    double Leading() const { return m_leading; }
    double MaxWidth() const { return m_maxWidth; }
    // The classic average character width (WeightedAverageCharWidth).
    double AverageWidth() const { return m_averageWidth; }
    // A bold font whose face has no bold cut: Qt thickens the glyphs, but only where it renders
    // them through its glyph cache.
    bool SyntheticBold() const { return m_syntheticBold; }

    // The advance of a code point in pixels, the same as shaping it alone gives: the glyph's own
    // advance where the face has the glyph and shaping cannot change a lone character, else the
    // shaped width (of the fallback face for a character the face lacks).
    double Advance(char32_t c) const;
    // The face's glyph for a code point that it draws alone as that glyph, else 0 (then Pieces).
    uint32_t Glyph(char32_t c) const;
    // The glyphs that draw a code point as shaping it alone does: for characters Glyph gives 0.
    // None for a blank whose glyph the face also gives to control characters: such a glyph has
    // no ink, and a PDF would read it back as one of those characters.
    const std::vector<Piece>& Pieces(char32_t c) const;

private:
    struct Slot {
        // Advances are whole 64ths of a pixel and far below 2^17 pixels: a float holds them exactly.
        float advance = 0;
        uint32_t glyph : 30 = 0;
        uint32_t state : 2 = 0;   // 0 not looked at yet, 1 glyph and advance known, 2 shaped, 3 left out
    };
    using Page = std::array<Slot, 256>;

    const Slot& Look(char32_t c) const;
    void Fill(char32_t c, Slot& s) const;
    int FaceIndexOf(const QRawFont& raw) const;

    QFont m_font;
    QString m_family;
    mutable std::vector<QRawFont> m_raws;
    double m_ascent = 0, m_descent = 0, m_leading = 0, m_maxWidth = 0, m_averageWidth = 0;
    bool m_syntheticBold = false;
    uint32_t m_misreadBlank = 0;   // the space glyph when control characters share it, else 0
    // Basic-plane characters by 256-character pages; the rest in a map.
    mutable std::array<std::unique_ptr<Page>, 256> m_pages;
    mutable std::unordered_map<char32_t, Slot> m_astral;
    mutable std::unordered_map<char32_t, std::vector<Piece>> m_pieces;
};

using CachedFontPtr = std::shared_ptr<const CachedFont>;

// The cached font of a font entry at pixelsPerUnitY device pixels per logical unit of height,
// widened by pixelsPerUnitX / pixelsPerUnitY under a mapping with unequal axes (0: equal axes);
// made on first use. The least recently used fonts leave the cache beyond kFontCacheCapacity.
CachedFontPtr FindCachedFont(const LogFont& lf, double pixelsPerUnitY = 1.0, double pixelsPerUnitX = 0.0);

constexpr size_t kFontCacheCapacity = 64;

// This thread's cache: how many fonts it holds and how many it has made since it started.
struct FontCacheStats {
    size_t fonts = 0;
    uint64_t made = 0;
};
FontCacheStats GetFontCacheStats();
// Empties this thread's cache (fonts still held elsewhere live on).
void ClearFontCache();

} // namespace fw
