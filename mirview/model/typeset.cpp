/*
 * Stores and copies the settings for notes and for headers and footers, and picks the relayout
 * step for their frames. TCTypesetInfo owns the document-wide parts and serializes them one after
 * another. Layout work and page-side queries go through tables of callable hooks:
 * RelayoutNoteOrHeaderFrame calls those in NoteAreaServices, while RegisterTypesetFactories fills
 * in the ones the page code uses. A layout hook that has not been set counts as nothing done and
 * gives 0.
 */
#include "model/typeset.h"

#include <algorithm>

#include "docfile/zeldoc.h"
#include "doctools/bookbind.h"
#include "fields/bookmark.h"
#include "framework/archive.h"
#include "model/captionset.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"

// ---- TCNote --------------------------------------------------------------------------------

TCNote::TCNote(const QString& format) : m_format(format) {}

// Each member is listed by hand, so a new field has to be added here as well as to both halves of
// Serialize.
void TCNote::CopyFrom(const TCNote& o)
{
    if (&o == this)
        return;
    m_format = o.m_format;
    m_numberStyle = o.m_numberStyle;
    m_superscript = o.m_superscript;
    m_startNumber = o.m_startNumber;
    m_noteCount = o.m_noteCount;
    m_scope = o.m_scope;
    m_gap = o.m_gap;
    m_separatorShown = o.m_separatorShown;
    m_separatorOption = o.m_separatorOption;
    m_separatorLength = o.m_separatorLength;
    m_separator.CopyFrom(o.m_separator);
}

// One element holds the fixed fields, with the format text as its tail; the separator follows by
// its own Serialize. Both directions must keep that order and the same offsets.
void TCNote::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The length is stored in 16 bits, so longer text is cut to 65535 units to keep the count
        // and the tail in agreement.
        const QString format = m_format.left(0xFFFF);
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_gap);
        r.I32(4, m_separatorLength);
        r.U16(8, m_superscript);
        r.U16(10, m_startNumber);
        r.U16(12, m_noteCount);
        r.U16(14, uint16_t(format.size()));
        r.U8(16, m_numberStyle);
        r.U8(17, m_scope);
        r.U8(18, m_separatorShown);
        r.U8(19, m_separatorOption);
        // Two bytes per UTF-16 unit: the three characters of "<#>" make a 6-byte tail.
        fw::RecordBuffer tail(2 * size_t(format.size()));
        for (qsizetype i = 0; i < format.size(); ++i)
            tail.U16(2 * size_t(i), format[i].unicode());
        WriteModelElement(ar, kTag, r, tail.bytes());
        m_separator.Serialize(ar);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    const size_t units = v.U16(14);
    // The tail must be exactly as long as the count promises. This is checked before any member is
    // assigned, so a mismatch leaves the fixed fields untouched.
    if (e.tail.size() != 2 * units)
        FailModelRead(kReadFailedMessage);
    m_gap = v.I32(0);
    m_separatorLength = v.I32(4);
    m_superscript = v.U16(8);
    m_startNumber = v.U16(10);
    m_noteCount = v.U16(12);
    m_numberStyle = v.U8(16);
    m_scope = v.U8(17);
    m_separatorShown = v.U8(18);
    m_separatorOption = v.U8(19);
    if (units)
        m_format = fw::RecordView(e.tail).Utf16(0, units);
    m_separator.Serialize(ar);
}

// ---- TCHeaderFooter ------------------------------------------------------------------------

void TCHeaderFooter::CopyFrom(const TCHeaderFooter& o)
{
    if (&o == this)
        return;
    m_areaLength = o.m_areaLength;
    m_gap = o.m_gap;
    m_further = o.m_further;
    m_separatorLength = o.m_separatorLength;
    m_separatorShown = o.m_separatorShown;
    m_separatorFullWidth = o.m_separatorFullWidth;
    m_separator.CopyFrom(o.m_separator);
}

void TCHeaderFooter::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_areaLength);
        r.I32(4, m_gap);
        r.I32(8, m_further);
        r.I32(12, m_separatorLength);
        r.U8(16, m_separatorShown);
        r.U8(17, m_separatorFullWidth);
        WriteModelElement(ar, kTag, r);
        m_separator.Serialize(ar);
        return;
    }
    ModelElement e;
    // This element has no variable part, so leftover bytes count as damage, unlike in TCNote,
    // where the tail carries text.
    if (!ReadModelElement(ar, kTag, kFixedSize, e) || !e.tail.empty())
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    m_areaLength = v.I32(0);
    m_gap = v.I32(4);
    m_further = v.I32(8);
    m_separatorLength = v.I32(12);
    m_separatorShown = v.U8(16);
    m_separatorFullWidth = v.U8(17);
    // The separator comes after the fixed fields in the stream, just as it was written.
    m_separator.Serialize(ar);
}

// ---- TCTypesetInfo -------------------------------------------------------------------------

TCTypesetInfo::TCTypesetInfo()
    : m_footnote(std::make_unique<TCNote>(QStringLiteral("<#>"))),
      m_endnote(std::make_unique<TCNote>(QStringLiteral("(#)"))), m_bookmarks(std::make_unique<TCBkMkArray>()),
      m_captions(std::make_unique<TCCapEnvArray>()), m_bookBinding(std::make_unique<TCBookBindArray>())
{
}

// Deleting through unique_ptr needs complete member types, which the headers included above
// provide.
TCTypesetInfo::~TCTypesetInfo() = default;

// The order of these calls is the stored format, for writing and reading alike. Footnote and
// endnote share one layout, so swapping them on one side would silently exchange their settings.
void TCTypesetInfo::Serialize(fw::Archive& ar)
{
    m_bookmarks->Serialize(ar);
    m_footnote->Serialize(ar);
    m_endnote->Serialize(ar);
    m_captions->Serialize(ar);
    m_bookBinding->Serialize(ar);
}

// ---- relayout and repaint ------------------------------------------------------------------

TCNoteAreaServices& NoteAreaServices()
{
    // Handed out by reference, so hooks set by one caller are seen by all later ones.
    static TCNoteAreaServices services;
    return services;
}

// A Y of -1 singles out lines still waiting for a place. The last line decides the case, and the
// result is whatever the chosen hook returns.
int RelayoutNoteOrHeaderFrame(CZelDoc* doc, TCFrame* frame)
{
    if (!frame)
        return 0;
    TCLine* last = frame->GetLastLine();
    if (!last)
        return 0;
    const TCNoteAreaServices& s = NoteAreaServices();
    switch (frame->m_type) {
    case TCFrame::kFootnoteArea: {
        // The last line has a position, so the hook gets that line's note number.
        if (last->GetY() != -1)
            return s.goToNoteIfRoom ? s.goToNoteIfRoom(doc, frame, last->GetNoteNumber()) : 0;
        TCLineList* lines = frame->GetLineList();
        // Otherwise the first line at -1 decides: with Y values 0, 300, -1, -1 the third line's
        // note number is passed on. Without a line list only the first line is examined.
        for (TCLine* l = frame->GetFirstLine(); l; l = lines ? lines->GetNext(l) : nullptr)
            if (l->GetY() == -1)
                return s.goToNoteFromFrame ? s.goToNoteFromFrame(doc, frame, l->GetNoteNumber()) : 0;
        return 0;
    }
    case TCFrame::kHeader:
    case TCFrame::kFooter:
        // A header or footer whose last line is at -1 goes to the fit hook, any other to the grow
        // hook.
        if (last->GetY() == -1)
            return s.fitHeaderFooterFrame ? s.fitHeaderFooterFrame(doc, frame) : 0;
        return s.growHeaderFooterFrame ? s.growHeaderFooterFrame(doc, frame) : 0;
    default:
        return 0;
    }
}

// Works in place: rect becomes the union of both areas, then grows on each side by its margin plus
// 200. With {0, 0, 100, 100}, {50, 50, 300, 200} and margins of 10 the result is {-210, -210, 510,
// 410}.
void GetAreaRepaintRect(TRect& rect, const TRect* second, const TRect& margins)
{
    if (second) {
        // Empty rectangles are left out of the union, since their coordinates would otherwise
        // stretch it, for instance towards the origin. If both are empty, a zero rectangle is what
        // gets enlarged.
        const bool rectEmpty = rect.left >= rect.right || rect.top >= rect.bottom;
        const bool secondEmpty = second->left >= second->right || second->top >= second->bottom;
        if (rectEmpty)
            rect = secondEmpty ? TRect{} : *second;
        else if (!secondEmpty)
            rect = {std::min(rect.left, second->left), std::min(rect.top, second->top),
                    std::max(rect.right, second->right), std::max(rect.bottom, second->bottom)};
    }
    rect.left -= margins.left + 200;
    rect.top -= margins.top + 200;
    rect.right += margins.right + 200;
    rect.bottom += margins.bottom + 200;
}

// Installs the hooks through which page code reaches these types; it has to run before that code
// relies on them. Calling it again just sets the same hooks.
void RegisterTypesetFactories()
{
    PageFactories().headerFooter = [] { return std::make_unique<TCHeaderFooter>(); };
    PageServices().headerFooterGap = [](const TCModelAttachment& settings) -> int32_t {
        // The pointer form of the cast gives null for other attachment types, which then report a
        // gap of 0.
        auto* hf = dynamic_cast<const TCHeaderFooter*>(&settings);
        return hf ? hf->m_gap : 0;
    };
    PageServices().footnoteSpacing = [](CZelDoc* doc) -> int32_t { return doc ? doc->GetFootnoteAreaSpacing() : 0; };
}
