// The document's font cache: the fonts made most recently from LOGFONTW records (at most about
// 20), newest first, each with the advance widths of the 256 single-byte codes filled on first use,
// so measuring Latin text asks the device once per font. Owned by the document; UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/gdi/dc.h"
#include "model/fonttable.h"

// The font object a cache entry owns; its address identifies the entry.
using TCFontHandle = const fw::LogFont*;

class TCCachedFont {
public:
    // Creates the font object from the record.
    explicit TCCachedFont(const TCLogFont& lf);
    virtual ~TCCachedFont();
    TCCachedFont(const TCCachedFont&) = delete;
    TCCachedFont& operator=(const TCCachedFont&) = delete;

    const TCLogFont& GetLogFont() const { return m_key; }
    TCFontHandle GetFont() const { return m_font.get(); }
    const std::vector<uint16_t>& GetWidths() const { return m_widths; }
    void ClearWidths() { m_widths.clear(); }

    // Measures codes 0 to 255 with the font selected into dc (the previous font is put back);
    // nonzero on success, 0 without a context or font.
    int FillWidths(fw::DC* dc);

private:
    TCLogFont m_key;
    std::unique_ptr<fw::LogFont> m_font;
    std::vector<uint16_t> m_widths;
};

class TCFontCache {
public:
    static constexpr int kMaxFonts = 20;

    TCFontCache() = default;
    TCFontCache(const TCFontCache&) = delete;
    TCFontCache& operator=(const TCFontCache&) = delete;

    // The font of the entry whose record equals lf over all 92 bytes, or null. Trims the cache to
    // 20 entries first when the last hit lies among them.
    TCFontHandle FindByLogFont(const TCLogFont& lf);
    // Makes a font from lf and puts it at the head of the cache; null when it cannot be made.
    TCFontHandle Add(const TCLogFont& lf);
    // The entry holding that font object, or null.
    TCCachedFont* FindByFont(TCFontHandle font);
    // Advance of a single-byte code in the font, in device units of dc; 0 for codes from 256 on,
    // for a font not in the cache (internal error 1202) or when the widths cannot be measured
    // (internal error 1201).
    uint16_t GetCharWidth(fw::DC* dc, TCFontHandle font, uint32_t code);

    int GetCount() const { return int(m_fonts.size()); }
    const TCCachedFont* GetAt(int i) const { return m_fonts[size_t(i)].get(); }
    void Clear() { m_fonts.clear(); m_lastHit = 0; }

private:
    std::vector<std::unique_ptr<TCCachedFont>> m_fonts;
    int32_t m_lastHit = 0;
};
