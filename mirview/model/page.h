// TCPaperSize and TCPage: one page of one of the document's page arrays, with its paper, its
// page layout, its two frame lists (body columns; note area, header and footer), guide lines and
// the settings records that follow the page element.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "model/framecontent.h"
#include "model/framelist.h"
#include "model/modeltypes.h"
#include "print/pagelayout.h"

namespace fw {
class Archive;
}
class TCFrame;
class TCLine;
class TCPageArray;
class CZelDoc;
struct TCDrawContext;
namespace fw {
class DC;
}

class TCPaperSize {
public:
    static constexpr int kUserSize = 6;
    static constexpr int kStandardCount = 17;

    TCPaperSize() { SetDefault(); }
    // A4, or Letter when the user-interface language is 1033.
    void SetDefault();
    void ToTwips();
    void ToMillimetres();
    // Sets width and height, the landscape mark and the code of the matching standard size.
    void SetPaperSize(int32_t width, int32_t height);
    // Plain archive values (not an element).
    void Serialize(fw::Archive& ar);

    // Index 0..16 of the standard size (in millimetres, either orientation); 6 when none.
    static int FindStandardPaper(int32_t widthMm, int32_t heightMm);
    // Width and height in twips of a standard size; (0, 0) outside the table.
    static TPoint GetStandardPaperSize(int index);
    // The satellite string that names a standard size; 0 for 17 or more.
    static int GetPaperNameId(int index);

    int32_t m_width = 0;
    int32_t m_height = 0;
    uint8_t m_code = 0;
    uint8_t m_landscape = 0;
    uint16_t m_extra = 0;
    int32_t m_edges[4] = {0, 0, 0, 0};
    int32_t m_further[3] = {0, 0, 0};
};

// What the page needs of the objects that follow its record; each subsystem registers its
// factory (wrap array, slide-show settings, header and footer settings).
struct TCPageFactories {
    using Factory = std::function<std::unique_ptr<TCModelAttachment>()>;
    Factory wrapArray;
    Factory showSettings;
    Factory headerFooter; // makes one settings record: called for the header, then the footer
};
TCPageFactories& PageFactories();

// What the page asks of the settings and the typesetter that are built elsewhere. Unset
// services answer 0 or do nothing.
struct TCPageServices {
    // The gap a header or footer settings record keeps between its frame and the body.
    std::function<int32_t(const TCModelAttachment& settings)> headerFooterGap;
    // The footnote spacing of the document's typesetting settings.
    std::function<int32_t(CZelDoc* doc)> footnoteSpacing;
    // Lays the text out again from a line on.
    std::function<void(TCLine* from)> reflowFrom;
};
TCPageServices& PageServices();

class TCPage {
public:
    static constexpr uint32_t kTag = 0x11000000;
    static constexpr uint32_t kFixedSize = 652;
    static constexpr uint32_t kOldFixedSize = 436; // documents with the 9.00 signature
    static constexpr int kReadFailedMessage = 9697;
    static constexpr int kTooManyGuidesMessage = 34500;
    static constexpr int kMaxGuides = 10;
    static constexpr uint32_t kShowMaster = 0x1;

    TCPage() : TCPage(nullptr) {}
    explicit TCPage(TCPageArray* owner);
    virtual ~TCPage();
    TCPage(const TCPage&) = delete;
    TCPage& operator=(const TCPage&) = delete;

    virtual void Serialize(fw::Archive& ar);

    TCPageArray* GetOwner() const { return m_owner; }
    void SetOwner(TCPageArray* owner) { m_owner = owner; }
    CZelDoc* GetDocument() const;

    void CopyPaperBasics(const TCPaperSize& other);
    // Copies paper and layout from a source page, or gives the defaults without one.
    void CopySettingsFrom(const TCPage* source);
    TCFrame* CreateBodyFrames();
    void AttachBodyFrames(std::unique_ptr<TCFrameList> list);
    void AttachLayoutFrames(std::unique_ptr<TCFrameList> list);
    TCFrameList& GetBodyFrames() { return *m_bodyFrames; }
    TCFrameList& GetLayoutFrames() { return *m_layoutFrames; }
    const TCFrameList& GetBodyFrames() const { return *m_bodyFrames; }
    const TCFrameList& GetLayoutFrames() const { return *m_layoutFrames; }

    TCPage* GetMasterPage(CZelDoc* doc) const;
    TCFrame* GetFirstFrame() const;
    TCFrame* GetLastFrame() const;
    TCFrame* GetFirstLayoutFrame() const;
    TCLine* GetFirstLine() const;
    TCLine* GetLastLine() const;
    TCFrame* FindFrameById(int32_t id) const;
    TCFrame* GetFootnoteFrame() const;
    TCFrame* FindFootnoteFrame(int32_t id) const;
    TCFrame* GetHeaderFrame() const;
    TCFrame* GetFooterFrame() const;
    TCFrame* GetNthBodyFrame(int group, int column) const;
    TCFrameList* GetAnchoredFrameList() const;
    TCFrame* GetFirstFloatingFrame() const;
    // No note text, no body text (with strict: or only a paragraph end on the page's last
    // line) and no floating anchored frame on the page.
    bool IsEmpty(bool strict) const;
    // A body frame's rectangle less the room that headers, footers and (withNotes) the note
    // area take from it.
    TRect GetBodyArea(const TCFrame* frame, bool withNotes) const;
    // Moves the body text of this page (its whole chain) into the first body frame of another
    // page and lays it out there.
    void HandTextTo(TCPage& other);

    // Guides; each change invalidates its strip in every view of the document.
    bool AddGuide(bool horizontal, int32_t position, int32_t tolerance);
    int FindGuide(bool horizontal, int32_t position, int32_t tolerance) const;
    void MoveGuide(bool horizontal, int index, int32_t position, int32_t tolerance);
    void DeleteGuide(bool horizontal, int index);
    void ClearGuides();

    // Drawing (view/pagedraw.cpp): master page, screen decorations, page number, crop marks and
    // the frames in layer order. Nothing without a DC or a document in the context.
    void Draw(fw::DC* dc, TCDrawContext* ctx, bool useMaster, bool decorate);
    // One frame alone as a classic metafile (view/framepictures.cpp) whose window is the frame's
    // device size at the context's resolution and zoom, its origin the frame's top-left corner;
    // the current page number for drawing is this page's. Empty for a null frame.
    std::vector<uint8_t> RenderFrameMetafile(TCDrawContext* ctx, TCFrame* frame);
    // The same with the context's zoom and origin offsets (fitted page pictures): the window is
    // the device area the frame covers there.
    std::vector<uint8_t> RenderFrameMetafileAt(TCDrawContext* ctx, TCFrame* frame);
    // Every frame of an animated picture frame as a metafile of the frame's device size, with its
    // delay; appended.
    void RenderAnimatedPicture(std::vector<std::vector<uint8_t>>& metafiles, std::vector<uint32_t>& delays,
                               TCDrawContext* ctx, TCFrame* frame);
    // The text area in twips: the paper less the margins, narrowed by header and footer frames.
    void GetTextArea(TRect* out) const;

    TCPaperSize m_paper;
    TCPageLayout m_layout;
    uint16_t m_pageNumber = 1;
    uint16_t m_masterPageNumber = 1;
    uint32_t m_pageFlags = kShowMaster;
    int32_t m_hGuideCount = 0;
    int32_t m_hGuides[kMaxGuides] = {};
    int32_t m_vGuideCount = 0;
    int32_t m_vGuides[kMaxGuides] = {};
    uint32_t m_stored[2] = {0, 0};
    std::unique_ptr<TCModelAttachment> m_header;
    std::unique_ptr<TCModelAttachment> m_footer;
    std::unique_ptr<TCModelAttachment> m_wrapArray;
    std::unique_ptr<TCModelAttachment> m_showSettings;
    int32_t m_work = 0;

private:
    void InvalidateStrip(bool horizontal, int32_t from, int32_t to);
    void InvalidatePage();
    std::unique_ptr<TCFrameList> m_bodyFrames;
    std::unique_ptr<TCFrameList> m_layoutFrames;
    TCPageArray* m_owner = nullptr;
};
