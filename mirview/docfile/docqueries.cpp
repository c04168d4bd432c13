// The document-wide questions and services of CZelDoc: which structures are being edited, page
// counts, shared tables and settings, frame creation and lookup.
#include "docfile/zeldoc.h"

#include <algorithm>

#include "dialogs/bullet.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "framework/strings.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framecontent.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "print/forminfo.h"

namespace {

// Appends the picture frames of a list in list order, going down into groups at any depth. A group
// that carries the picture flag itself comes before its members. A null list adds nothing.
void CollectPictureFrames(TCFrameList* list, std::vector<TCFrame*>& out)
{
    if (!list)
        return;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (f->m_flags & TCFrame::kFlagPicture)
            out.push_back(f);
        if (f->m_type == TCFrame::kGroup)
            CollectPictureFrames(f->GetGroupList(), out);
    }
}

// Raises largest to the highest id found and never lowers it, so one variable can be carried
// through several lists. With largest at 7, a list holding ids 3 and 5 and a group with a 12
// inside leaves 12. Groups nested more than 64 levels below the first list are not searched.
void MaxFrameId(TCFrameList* list, int32_t& largest, int depth)
{
    if (!list || depth > 64)
        return;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        largest = std::max(largest, f->m_id);
        if (f->m_type == TCFrame::kGroup)
            MaxFrameId(f->GetGroupList(), largest, depth + 1);
        // Part frames hang from a frame's content rather than from a list, yet they have ids of
        // their own that must count too.
        if (TCFrameContent* content = f->PeekContent())
            content->ForEachPartFrame([&](TCFrame& part) { largest = std::max(largest, part.m_id); });
    }
}

// String resource ids of style names that FindOrAddStyle gives special paragraph settings.
constexpr int kStyleNameWideSpacing = 21494;
constexpr int kStyleNameTabsA = 21619;
constexpr int kStyleNameTabsB = 21620;

} // namespace

// ---- structures being edited ---------------------------------------------------------------

// Web layout picks the page array only; master-page mode picks pages and anchored list together.
TCPageArray* CZelDoc::GetPageArray() const
{
    // Tested first, so web layout wins when both flags are set.
    if (m_flags & kWebLayout)
        return m_webPages.get();
    if (m_flags & kMasterPageMode)
        return m_masterPages.get();
    return m_bodyPages.get();
}

TCFrameList* CZelDoc::GetAnchoredFrameList() const
{
    return IsMasterPageMode() ? m_masterAnchored.get() : m_bodyAnchored.get();
}

int CZelDoc::GetPageCount() const
{
    TCPageArray* array = GetPageArray();
    return array ? array->GetSize() : 0;
}

uint16_t CZelDoc::GetBodyPageCount() const
{
    return m_bodyPages ? uint16_t(m_bodyPages->GetSize()) : 0;
}

// Searches the pages being edited, so in web layout or master-page mode the line comes from those
// pages. Pages without text are passed over, but a null page ends the search.
TCLine* CZelDoc::GetFirstBodyLine() const
{
    TCPageArray* array = GetPageArray();
    if (!array)
        return nullptr;
    for (int i = 0; i < array->GetSize(); ++i) {
        TCPage* page = array->GetAt(i);
        if (!page)
            return nullptr;
        if (TCLine* line = page->GetFirstLine())
            return line;
    }
    return nullptr;
}

bool CZelDoc::IsMasterPage(const TCPage* page) const
{
    return page && page->GetOwner() == m_masterPages.get();
}

// ---- frames --------------------------------------------------------------------------------

TCFrame* CZelDoc::NewFrame(int type)
{
    // The id is drawn before anything is allocated; 0 means none was to be had.
    const int32_t id = NewFrameId();
    if (!id)
        return nullptr;
    auto* frame = new TCFrame;
    frame->m_type = uint8_t(type);
    frame->m_id = id;
    // The frame is in no list and on no page yet; the caller has to place it.
    return frame;
}

// Looks through both anchored lists and all three page arrays whatever the current mode, since ids
// are compared across the whole document. Without frames the result is 0.
int32_t CZelDoc::LargestFrameId() const
{
    int32_t largest = 0;
    MaxFrameId(m_masterAnchored.get(), largest, 0);
    MaxFrameId(m_bodyAnchored.get(), largest, 0);
    for (TCPageArray* array : {m_masterPages.get(), m_bodyPages.get(), m_webPages.get()})
        for (int i = 0; array && i < array->GetSize(); ++i)
            if (TCPage* page = array->GetAt(i)) {
                MaxFrameId(&page->GetBodyFrames(), largest, 0);
                MaxFrameId(&page->GetLayoutFrames(), largest, 0);
            }
    return largest;
}

// The list of the line's page is asked first, or the current mode's list when there is no line,
// page or page list. If an id occurs in more than one list, that first list decides. Frames held
// only in a page's body or layout lists are not looked for.
TCFrame* CZelDoc::FindFrameById(int32_t id, const TCLine* line) const
{
    TCFrameList* first = nullptr;
    TCPage* page = line ? line->GetPage() : nullptr;
    if (page && page->GetAnchoredFrameList())
        first = page->GetAnchoredFrameList();
    else
        first = GetAnchoredFrameList();
    if (!first)
        return nullptr;
    if (TCFrame* f = first->FindFrameById(id))
        return f;
    // The frame may belong to the mode not being edited, so both document lists are tried, less
    // the one already searched.
    for (TCFrameList* other : {m_masterAnchored.get(), m_bodyAnchored.get()})
        if (other && other != first)
            if (TCFrame* f = other->FindFrameById(id))
                return f;
    return nullptr;
}

// Adds to what the vector already holds and returns its whole size: with 2 entries on entry and 3
// found, the result is 5.
int CZelDoc::CollectImageFilledFrames(std::vector<TCFrame*>& out) const
{
    CollectPictureFrames(m_masterAnchored.get(), out);
    CollectPictureFrames(m_bodyAnchored.get(), out);
    return int(out.size());
}

// ---- settings and shared tables ------------------------------------------------------------

QString CZelDoc::GetFontName(int index) const
{
    const TCFontEntry* entry = m_fonts ? m_fonts->GetAt(uint16_t(index)) : nullptr;
    return entry ? entry->GetFaceName() : QString();
}

// Hands out the same field that HasExtraContent tests for being non-zero. Like the other typeset
// accessors here, it needs m_typeset to exist.
uint16_t CZelDoc::GetEndnoteNumberStyle() const
{
    return m_typeset->GetEndnote().m_noteCount;
}

uint16_t CZelDoc::GetFootnoteNumberStyle() const
{
    return m_typeset->GetFootnote().m_noteCount;
}

uint8_t CZelDoc::GetFootnoteNumberFormat() const
{
    return m_typeset->GetFootnote().m_scope;
}

int32_t CZelDoc::GetFootnoteAreaSpacing() const
{
    return m_typeset->GetFootnote().m_gap;
}

uint16_t CZelDoc::GetTypesetOption() const
{
    return m_typeset->m_noteLimit;
}

void CZelDoc::SetTypesetOption(uint16_t value)
{
    m_typeset->m_noteLimit = value;
}

// Points at the table's own entry, so a later SetDefaultParaAtt shows through a pointer already
// handed out.
const TCParaAtt* CZelDoc::GetDefaultParaAtt() const
{
    return &m_paraAtts->GetDefault();
}

void CZelDoc::SetDefaultParaAtt(const TCParaAtt& att)
{
    // The tables hand out their default entry read-only; the document owns the table.
    const_cast<TCParaAtt&>(m_paraAtts->GetDefault()) = att;
}

const TCTextAtt* CZelDoc::GetDefaultTextAtt() const
{
    return &m_textAtts->GetDefault();
}

void CZelDoc::SetDefaultTextAtt(const TCTextAtt& att)
{
    const_cast<TCTextAtt&>(m_textAtts->GetDefault()) = att;
}

bool CZelDoc::IsFormGridActive() const
{
    return (m_flags & kFormGrid) && m_formInfo && m_formInfo->m_kind != 4;
}

// The argument runs against the name: non-zero turns redraw on again, zero suspends it. The flag
// is cleared before the views are updated, so they no longer find it set.
void CZelDoc::SetRedrawSuspended(int redraw)
{
    if (redraw) {
        m_flags &= ~kRedrawSuspended;
        UpdateAllViews(nullptr);
    } else {
        m_flags |= kRedrawSuspended;
    }
}

bool CZelDoc::HasExtraContent() const
{
    // One field entry alone does not count as content, while a single bookmark or bullet does.
    // Frames anchored on master pages are not asked about.
    return m_typeset->GetFootnote().m_noteCount || m_typeset->GetEndnote().m_noteCount ||
           m_typeset->GetBookmarks().GetSize() > 0 || !m_bodyAnchored->IsEmpty() || m_fields->GetSize() > 1 ||
           m_bullets->GetSize() > 0;
}

// Returns the id of the named style, creating it when it is not there. On failure it returns 0 and
// leaves both output indexes untouched.
uint16_t CZelDoc::FindOrAddStyle(const QString& name, uint16_t* textIndex, uint16_t* paraIndex)
{
    TCStyleAtt* style = m_styles->FindByName(name);
    if (!style) {
        TCStyleAtt fresh;
        fresh.m_name = name;
        fresh.m_textMask = 0x0C;
        fresh.m_para.mask = 0x2120;
        fresh.m_para.att.SetFirstIndent(0);
        fresh.m_flags = 1;
        const QStringList& builtIn = BuiltInStyleNames();
        const auto named = [&](int id) {
            // QStringList::value gives an empty string for an index out of range; the emptiness
            // test keeps that from matching a style with an empty name.
            const QString text = builtIn.value(id - kStyleNameFirstBuiltIn);
            return !text.isEmpty() && text == name;
        };
        if (named(kStyleNameTabsA) || named(kStyleNameTabsB)) {
            fresh.m_para.att.AddTabStop(30, 0, 2);
            fresh.m_para.att.AddTabStop(60, 0, 1);
        }
        const QString wide = fw::LoadResourceString(kStyleNameWideSpacing);
        if (!wide.isEmpty() && wide == name) {
            fresh.m_para.att.SetLineSpacingMode(1);
            fresh.m_para.att.SetLineSpacingValue(160);
        }
        // The style is fetched back from the table because the changes below must reach the stored
        // entry, not the local fresh one.
        style = m_styles->FindById(m_styles->AddStyle(fresh));
        if (!style)
            return 0;
    }
    // The combos are refreshed only when a style is first used, not on each call.
    if (!(style->m_flags & TCStyleAtt::kFlagUsed)) {
        style->m_flags |= TCStyleAtt::kFlagUsed;
        m_styles->UpdateStyleCombos();
    }
    // Both attribute sets are entered in the shared tables even if the caller passes null for the
    // indexes.
    const uint16_t para = m_paraAtts->FindOrAdd(style->m_para.att);
    const uint16_t text = m_textAtts->FindOrAdd(style->m_textAtt);
    if (paraIndex)
        *paraIndex = para;
    if (textIndex)
        *textIndex = text;
    return style->m_id;
}
