// The dialogs of the frame arrangement commands: positions (4517), a common size (4518) and the
// grid split (4520). Each runs through the dialog runner with its record, so tests script it and
// a program without a display gets Cancel. User-interface thread only.
#pragma once

#include <cstdint>

// Positions: the alignment code (second byte horizontal: 0x100 left edges, 0x200 centres,
// 0x400 right edges, 0x800 distributed; low byte vertical: 1 tops, 2 middles, 4 bottoms,
// 8 distributed).
struct TCFramePosDlg {
    static constexpr int kTemplateId = 22651;
    uint32_t m_code = 0;
    int DoModal();
};

// Sizes: each mode 0 keep, 1 smallest, 2 largest, 3 the given value (page units); the limits are
// the paper's; several tells whether more than one frame is selected (smallest and largest mean
// something then).
struct TCFrameSizeDlg {
    static constexpr int kTemplateId = 22652;
    int m_widthMode = 0;
    int m_heightMode = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_maxWidth = 0;
    int32_t m_maxHeight = 0;
    bool m_several = false;
    int DoModal();
};

// The grid split: columns, rows and whether every cell gets a text box.
struct TCGridDivideDlg {
    static constexpr int kTemplateId = 22653;
    int m_columns = 5;
    int m_rows = 5;
    bool m_textBoxes = true;
    int DoModal();
};

// The code's choices as the dialog lists them: horizontal and vertical index 0 none, 1 left or
// top, 2 centres or middles, 3 right or bottom, 4 distributed; and back.
uint32_t FramePosCode(int horizontal, int vertical);
void FramePosChoices(uint32_t code, int& horizontal, int& vertical);

// Registers the three dialogs with the dialog runner (start-up).
void RegisterFrameAlignDialogs();
