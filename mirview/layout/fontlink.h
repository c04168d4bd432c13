// Font linking on the installed fonts: which code pages a character needs and a font covers, and
// an installed face for code pages the chosen face lacks. Code pages are the bits of the classic
// font signature (1 Western, 0x20 Hebrew, 0x20000 Japanese, 0x80000 Korean …). User-interface
// thread only.
#pragma once

#include <map>

#include "layout/measure.h"

class TCSystemFontLink : public TCFontLinkService {
public:
    uint32_t GetCharCodePages(uint16_t ch) override;
    uint32_t GetFontCodePages(fw::DC& dc, const fw::LogFont& font) override;
    std::optional<fw::LogFont> MapFont(fw::DC& dc, uint32_t codePages, uint16_t ch) override;

private:
    // Mapped faces by code-page bit; found once per run (the installed fonts do not change).
    std::map<uint32_t, QString> m_mapped;
    std::map<QString, uint32_t> m_covered;
};

// Makes the program-wide service the one above (start-up).
void InstallFontLinkService();
