// What the formatting operations of the editing engine (character and paragraph attributes,
// bullets and numbering) call in subsystems that are built elsewhere: the application's
// numbering options, the outside font service and the toolbar's font box. Each
// owner installs its entries at start-up; an unset entry does nothing and answers as noted.
// Tests that fill an entry restore the table on exit (TCScopedFormatServices).
//
// User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <QString>

class TCFontEntry;

struct TCFormatServices {
    // ---- application options (unset: off) ----
    // Generated numbering text keeps its sizes when character sizes change.
    std::function<bool()> numberingSizeOption;
    // Outline numbering keeps its faces when faces change.
    std::function<bool()> outlineFaceOption;
    // A block's empty paragraphs get no bullet.
    std::function<bool()> skipEmptyParagraphsOption;

    // ---- outside font service (unset: no font) ----
    // The font that format-8 numbers are drawn in; false when the service has none.
    std::function<bool(TCFontEntry& out)> specialSymbolFont;
    // The default font entry for an input language (fontsvc ordinal 4 or 6).
    std::function<bool(int language, TCFontEntry& out)> defaultLanguageFont;

    // ---- toolbar (unset: nothing shown) ----
    std::function<void(const TCFontEntry& entry)> showFontInBox;
};

TCFormatServices& FormatServices();

class TCScopedFormatServices {
public:
    TCScopedFormatServices() : m_saved(FormatServices()) {}
    ~TCScopedFormatServices() { FormatServices() = m_saved; }
    TCScopedFormatServices(const TCScopedFormatServices&) = delete;
    TCScopedFormatServices& operator=(const TCScopedFormatServices&) = delete;

private:
    TCFormatServices m_saved;
};
