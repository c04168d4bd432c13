// The records of the caption sheet (its insertion page, template 530, and numbering page, 526)
// and of the new-label dialog (666), run through the dialog runner; command 4502. The windows are
// in dialogs/captionsheet.cpp. User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

class CZelDoc;
class TCZelOp;

struct TCCaptionSheetDlg {
    static constexpr int kTemplateId = 530; // the insertion page; the numbering page is 526
    static constexpr int kNumberingTemplateId = 526;
    CZelDoc* doc = nullptr;
    bool canInsert = true; // a frame is selected and the table manager holds no cell block
    int startPage = 0;     // 1: the numbering page
    QString label;         // the chosen label, shared by both pages
    int position = 1;      // 0 above, 1 below, 2 left, 3 right
    QString text;
    // Pages opened while the sheet ran: OK applies each of them, in page order.
    bool insertionOpened = false;
    bool numberingOpened = false;
    // The numbering page's values for its label.
    QString numberingLabel;
    uint8_t bracket = 0;
    uint8_t numberStyle = 0;
    uint16_t start = 1;
    uint8_t chapter = 0;
    uint8_t level = 0;
    uint8_t separator = 0;
};

struct TCCaptionLabelDlg {
    static constexpr int kTemplateId = 666;
    QString name;
};

// The position choice that outlives the sheet: 1 (below) at first and whenever it is out of range.
int& CaptionPositionChoice();
// Command 4502: the caption sheet; on OK the numbering page stores its label's settings and
// renumbers (all fields updated), the insertion page captions the selected object. 1 when
// something changed.
int RunCaptionSheet(TCZelOp* op);
