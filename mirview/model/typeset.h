// Typesetting settings: the footnote and endnote settings, the bookmarks, the caption settings and
// the book-binding list a document holds in one TCTypesetInfo; the header and footer settings
// every page owns; and the relayout of a note area, header or footer frame. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "drawing/drawbasic.h"
#include "model/framecontent.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class TCBkMkArray;
class TCBookBindArray;
class TCCapEnvArray;
class TCFrame;
class TCLine;
class CZelDoc;

// Settings of one kind of note: number format and style, numbering, the gap above the note text
// and the separator line drawn there.
class TCNote {
public:
    static constexpr uint32_t kTag = 0x11010d02;
    static constexpr uint32_t kFixedSize = 20;
    static constexpr int kReadFailedMessage = 9621;

    explicit TCNote(const QString& format = QStringLiteral("<#>"));
    TCNote(const TCNote&) = delete;
    TCNote& operator=(const TCNote&) = delete;

    void CopyFrom(const TCNote& other);
    // Element 0x11010d02, then the separator line. An empty stored format keeps the current one.
    // A record that cannot be read shows message 9621 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    QString m_format;           // '#' stands for the number
    uint8_t m_numberStyle = 0;
    uint16_t m_superscript = 0; // nonzero: the number in the note text is raised
    uint16_t m_startNumber = 1;
    uint16_t m_noteCount = 0;   // kept by the editing engine
    uint8_t m_scope = 1;        // 0 restarts on every page, 1 continuous
    int32_t m_gap = 57;         // twips between body text and note text (1 mm)
    uint8_t m_separatorShown = 1;
    uint8_t m_separatorOption = 0;
    int32_t m_separatorLength = 2835; // 50 mm
    TCDrawLine m_separator;
};

// Settings of a page's header or footer: the area, its gap to the body and the separator line.
class TCHeaderFooter : public TCModelAttachment {
public:
    static constexpr uint32_t kTag = 0x11011300;
    static constexpr uint32_t kFixedSize = 20;
    static constexpr int kReadFailedMessage = 9620;

    TCHeaderFooter() = default;
    TCHeaderFooter(const TCHeaderFooter&) = delete;
    TCHeaderFooter& operator=(const TCHeaderFooter&) = delete;

    void CopyFrom(const TCHeaderFooter& other);
    // Element 0x11011300, then the separator line. A record that cannot be read shows message
    // 9620 and throws fw::UserException.
    void Serialize(fw::Archive& ar) override;

    int32_t m_areaLength = 1134; // 20 mm
    int32_t m_gap = 57;          // 1 mm
    int32_t m_further = 0;
    int32_t m_separatorLength = 2835; // 50 mm
    uint8_t m_separatorShown = 0;
    uint8_t m_separatorFullWidth = 1;
    TCDrawLine m_separator;
};

class TCPosition;
class TCZelOp;

class TCTypesetInfo {
public:
    TCTypesetInfo();
    ~TCTypesetInfo();
    TCTypesetInfo(const TCTypesetInfo&) = delete;
    TCTypesetInfo& operator=(const TCTypesetInfo&) = delete;

    // Bookmarks, footnote settings, endnote settings, captions, book binding; each member raises
    // its own failure.
    void Serialize(fw::Archive& ar);

    TCNote& GetFootnote() const { return *m_footnote; }
    TCNote& GetEndnote() const { return *m_endnote; }
    TCBkMkArray& GetBookmarks() const { return *m_bookmarks; }
    TCCapEnvArray& GetCaptions() const { return *m_captions; }
    TCBookBindArray& GetBookBinding() const { return *m_bookBinding; }

    // Moves the position to the next or previous note of a kind from the caret of the operation
    // object: kinds 1 and 4 their references, 2 and 8 their texts. 1 when it moved.
    static int GoToNextNote(TCZelOp& op, int kind, TCPosition& position);
    static int GoToPreviousNote(TCZelOp& op, int kind, TCPosition& position);

    // The note that footnote placement is placing; not stored.
    uint16_t m_noteLimit = 0;

private:
    std::unique_ptr<TCNote> m_footnote;
    std::unique_ptr<TCNote> m_endnote;
    std::unique_ptr<TCBkMkArray> m_bookmarks;
    std::unique_ptr<TCCapEnvArray> m_captions;
    std::unique_ptr<TCBookBindArray> m_bookBinding;
};

// The editing routines that lay a note area, header or footer frame out again.
struct TCNoteAreaServices {
    int (*goToNoteIfRoom)(CZelDoc* doc, TCFrame* frame, int noteNumber) = nullptr;
    int (*goToNoteFromFrame)(CZelDoc* doc, TCFrame* frame, int noteNumber) = nullptr;
    int (*fitHeaderFooterFrame)(CZelDoc* doc, TCFrame* frame) = nullptr;
    int (*growHeaderFooterFrame)(CZelDoc* doc, TCFrame* frame) = nullptr;
};
TCNoteAreaServices& NoteAreaServices();

// Lays a note area, header or footer frame out again through the editing routines; the routine's
// result, 0 for other frames, frames without lines or a routine that is not there.
int RelayoutNoteOrHeaderFrame(CZelDoc* doc, TCFrame* frame);

// The rectangle to repaint after a note area, header or footer changed: the union with the
// second rectangle when given, widened by the margins (left, top, right, bottom) and 200 more.
void GetAreaRepaintRect(TRect& rect, const TRect* second, const TRect& margins);

// Lets pages make their header and footer settings and ask their gap and the document's footnote
// spacing. The program calls this once at start-up.
void RegisterTypesetFactories();
