// Page drawing: the program-wide drawing switches and the helpers of TCPage::Draw (whose members
// are declared with TCPage and CZelDoc and defined in pagedraw.cpp). User-interface thread only.
#pragma once

#include <cstdint>

#include "layout/glyphrun.h"
#include "model/modeltypes.h"

namespace fw {
class DC;
}
class CZelDoc;
class TCPage;

// Program-wide drawing switches: each is set by its owner around one job and only read while
// drawing. Page drawing itself keeps the master pass (and the current page number, kept with the
// run flags of glyph drawing, whose slide-show switch is also the picture-rendering switch).
struct TCDrawState {
    int masterPass = 0;
    TCPage* pageToRepaint = nullptr;
    bool metafilePicture = false;
    bool noPageNumbers = false;
    bool quickDrawing = false;
    bool recordInfoDisplay = false;
    bool recordNameDisplay = false;
    // Frame drawing: nesting depth of groups and the pass decision of the current top-level frame.
    int groupDepth = 0;
    bool drawEnabled = true;
    // The cell frame that holds the table cell cursor (0 none).
    int32_t cursorCellFrameId = 0;
    // The spell checker's as-you-type display and the automatic summary being shown.
    bool spellMarksShown = false;
    bool summaryShown = false;
};
TCDrawState& DrawState();

// Saves the program-wide drawing switches for a scope and puts them back (tests, output jobs).
class ScopedDrawState {
public:
    ScopedDrawState() : m_saved(DrawState()), m_savedRun(RunDrawFlags()) {}
    ~ScopedDrawState()
    {
        DrawState() = m_saved;
        RunDrawFlags() = m_savedRun;
    }
    ScopedDrawState(const ScopedDrawState&) = delete;
    ScopedDrawState& operator=(const ScopedDrawState&) = delete;

private:
    TCDrawState m_saved;
    TCRunDrawFlags m_savedRun;
};

// The picture-rendering switch: pages drawn into pictures or the slide show.
inline bool IsPictureRendering() { return RunDrawFlags().slideShowRendering; }

// The page rectangle in device units: from the context's origin over the converted paper size.
TRect GetPageDeviceRect(const TCPage& page, const TCDrawContext& ctx);
