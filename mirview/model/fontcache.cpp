/*
 * Keeps created fonts in a newest-first list and measures their character widths on demand. A
 * caller looks a record up with FindByLogFont and calls Add only on a miss, since Add does not
 * look for duplicates. The returned handle then leads GetCharWidth back to its entry.
 */
#include "model/fontcache.h"

#include "caret/filetypes.h"
#include "model/modelhooks.h"

TCCachedFont::TCCachedFont(const TCLogFont& lf) : m_key(lf), m_font(std::make_unique<fw::LogFont>(lf.ToLogFont())) {}

TCCachedFont::~TCCachedFont() = default;

int TCCachedFont::FillWidths(fw::DC* dc)
{
    if (!dc || !m_font)
        return 0;
    m_widths.assign(256, 0);
    const fw::LogFont previous = dc->SelectFont(*m_font);
    fw::TextMetric tm;
    dc->GetTextMetrics(&tm);
    std::vector<int> widths;
    std::vector<fw::AbcWidth> abc;
    if (dc->GetCharWidth32(0, 255, &widths) && widths.size() == 256) {
        for (size_t i = 0; i < 256; ++i)
            m_widths[i] = uint16_t(widths[i] - tm.overhang);
    } else if (dc->GetCharABCWidths(0, 255, &abc) && abc.size() == 256) {
        // The advance is the sum of the three ABC parts; b is unsigned, so it is made signed
        // before it meets a and c, which may be negative.
        for (size_t i = 0; i < 256; ++i)
            m_widths[i] = uint16_t(abc[i].a + int32_t(abc[i].b) + abc[i].c + tm.overhang);
    } else {
        // Without either width table every code gets half the font height, for example 15 for a
        // height of 30, and the call still succeeds.
        m_widths.assign(256, uint16_t(tm.height / 2));
    }
    dc->SelectFont(previous);
    return 1;
}

TCFontHandle TCFontCache::FindByLogFont(const TCLogFont& lf)
{
    // Trimming destroys the oldest entries together with their fonts, so a handle is valid only
    // while its entry stays in the cache.
    if (GetCount() > kMaxFonts && m_lastHit < kMaxFonts)
        m_fonts.resize(kMaxFonts);
    if (m_lastHit >= 0 && m_lastHit < GetCount() && m_fonts[size_t(m_lastHit)]->GetLogFont() == lf)
        return m_fonts[size_t(m_lastHit)]->GetFont();
    m_lastHit = 0;
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i]->GetLogFont() == lf) {
            m_lastHit = int32_t(i);
            return m_fonts[i]->GetFont();
        }
    }
    return nullptr;
}

TCFontHandle TCFontCache::Add(const TCLogFont& lf)
{
    std::unique_ptr<TCCachedFont> entry = CreateFontCacheEntry(lf);
    if (!entry)
        return nullptr;
    TCFontHandle font = entry->GetFont();
    // Inserting at the front shifts the other entries while m_lastHit stays put, which is why both
    // look-ups compare the entry before they use that index.
    m_fonts.insert(m_fonts.begin(), std::move(entry));
    return font;
}

TCCachedFont* TCFontCache::FindByFont(TCFontHandle font)
{
    if (!font)
        return nullptr;
    if (m_lastHit >= 0 && m_lastHit < GetCount() && m_fonts[size_t(m_lastHit)]->GetFont() == font)
        return m_fonts[size_t(m_lastHit)].get();
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i]->GetFont() == font) {
            m_lastHit = int32_t(i);
            return m_fonts[i].get();
        }
    }
    return nullptr;
}

uint16_t TCFontCache::GetCharWidth(fw::DC* dc, TCFontHandle font, uint32_t code)
{
    if (code >= 256)
        return 0;
    TCCachedFont* entry = FindByFont(font);
    if (!entry) {
        ModelShowErrorCode(1202);
        return 0;
    }
    if (entry->GetWidths().size() != 256 && !entry->FillWidths(dc)) {
        ModelShowErrorCode(1201);
        entry->ClearWidths();
        return 0;
    }
    if (code >= entry->GetWidths().size()) {
        ModelShowErrorCode(1202);
        return 0;
    }
    return entry->GetWidths()[code];
}
