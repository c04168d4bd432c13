// The seal methods: an official seal (a picture in a record frame) placed beside a signature
// record, and the caret taken back to the start of the text. They work on the active document
// and its active view.
#include <algorithm>
#include <cstdlib>

#include "automation/families.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "docfile/drafts.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "editing/selectiondrop.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/textatt.h"
#include "view/zelview.h"

using namespace automation;

namespace {

constexpr unsigned kIdsFileMissing = 168;
// The one bit of the frame's flags that the caller's form argument sets or clears.
constexpr uint32_t kFormFlag = 0x1;
// The seal's place before it is centred. With a picture only the left and top edges of 1000
// survive; right and bottom are worked out from its size.
const TRect kDefaultSealRect{1000, 1000, 2000, 2000};

// The id -1 stands for the active document, and below for the active view. Callers check both for
// null.
CZelDoc* ActiveDoc() { return TC_IF::DocumentFromDocId(-1); }
CZelView* ActiveView() { return TC_IF::ViewFromDocId(-1); }

// Goes from the name to the record info and from there to the frame that carries it; callers treat
// a null result as an unknown record.
TCFrame* RecordFrame(CZelDoc* doc, const QString& name, bool sync)
{
    return FindFrameByRecInfo(doc, FindFrameRecInfoByName(doc, name, sync));
}

} // namespace

// Centres the seal's frame on the end of the base record's text, keeping its height and top.
int RearrangeStampRecord(CZelDoc* doc, const QString& baseName, const QString& sealName)
{
    if (!doc || baseName.isEmpty() || sealName.isEmpty() || !doc->GetTextAttArray())
        return 0;
    TCFrame* base = RecordFrame(doc, baseName, true);
    TCFrame* seal = RecordFrame(doc, sealName, true);
    // Only the first line of the base frame is measured, so "end of the text" means the last
    // character of that line.
    TCLine* line = base ? base->GetFirstLine() : nullptr;
    if (!seal || !line || line->GetCharCount() == 0)
        return 0;
    const int last = line->GetCharCount() - 1;
    const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(line->GetCharNode(uint16_t(last))->attr);
    // One character can have different Hangul and Latin sizes; the larger one is used for the
    // half-character shift below.
    const int size = std::max(att.GetHangulSize(), att.GetLatinSize());
    // The line may not have its x positions yet. The reflow fills them in but may change the
    // lines, so the line is fetched again and its count and positions are checked afresh before
    // being indexed.
    if (line->XPositions().size() <= size_t(last)) {
        ReflowLines(doc, line, nullptr, 1);
        line = base->GetFirstLine();
        if (!line || line->GetCharCount() == 0 || line->XPositions().size() < size_t(line->GetCharCount()))
            return 0;
    }
    // With a base left edge of 2000, a last position of 900 and a size of 200, x is 2800. A seal
    // from 1000 to 2000 has its centre at 1500, so dx is 1300 and it moves to 2300 to 3300.
    const int32_t x = base->m_rect.left + line->XPositions()[size_t(line->GetCharCount() - 1)] - size / 2;
    const int32_t dx = x - (seal->m_rect.left + seal->m_rect.right) / 2;
    // Invalidated before and after the move, so that both the old and the new place are repainted.
    InvalidateFrameArea(doc, seal);
    seal->SetFrameRect({seal->m_rect.left + dx, seal->m_rect.top, seal->m_rect.right + dx, seal->m_rect.bottom}, true);
    InvalidateFrameArea(doc, seal);
    doc->UpdateAllViews(nullptr);
    return 1;
}

namespace {

// Lays the whole document out again twice, page by page, so that text pushed on by seals and
// pasted pages settles; 0 without body pages.
int RearrangeEndStampRecord(CZelDoc* doc)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages || pages->GetSize() == 0)
        return 0;
    doc->RelayoutAllPages(true);
    // Text is first reflowed from the top of the body, then page by page, since what leaves one
    // page changes the next.
    if (TCLine* first = doc->GetFirstBodyLine())
        ReflowLines(doc, first, nullptr, 1);
    // The page count can change while the text moves: each pass reads it afresh.
    for (int i = 0; i < doc->GetBodyPages()->GetSize(); ++i) {
        ReflowPageText(doc, doc->GetBodyPages()->GetAt(i));
        doc->RelayoutAllPages(true);
    }
    // The second pass lays the pages out once at its end, not after each page as the first pass
    // does.
    for (int i = 0; i < doc->GetBodyPages()->GetSize(); ++i)
        ReflowPageText(doc, doc->GetBodyPages()->GetAt(i));
    doc->RelayoutAllPages(true);
    return 1;
}

// A width or height below 0 means "take it from the bitmap"; 0 or more is used as given.
struct SealArgs {
    QString base, seal;
    int attributeB = 0;
    QString text;
    int size = 0;
    uint32_t colour = 0;
    int alignment = 0;
    QString bitmap;
    int width = -1, height = -1;
    int form = 0;
};

// Builds the record info first, then a frame on the base record's page, joins the two, and finally
// centres the frame by name. Failures return 0 before the document is marked as modified.
int MakeOfficialSealFromFileEx(const SealArgs& a)
{
    CZelDoc* doc = ActiveDoc();
    CZelView* view = doc ? ActiveView() : nullptr;
    if (!view || !view->GetZelOp())
        return 0;
    TCFrame* base = RecordFrame(doc, a.base, false);
    TCPage* page = base ? base->GetPage() : nullptr;
    if (!page) {
        AppMessageBox(QStringLiteral("\uAD00\uC778\uC744 \uC815\uB82C\uD560 \uB808\uCF54\uB4DC\uB97C \uCC3E\uC744 \uC218 "
                                     "\uC5C6\uC2B5\uB2C8\uB2E4."),
                      fw::MB_OK);
        return 0;
    }
    // The read-only flag is lifted while the seal is made. From here on every return has to go
    // through finish, which puts the flag back and leaves the other flags as they have become.
    const uint32_t readOnly = doc->m_flags & CZelDoc::kReadOnly;
    doc->m_flags &= ~CZelDoc::kReadOnly;
    const auto finish = [&](int result) {
        doc->m_flags = (doc->m_flags & ~CZelDoc::kReadOnly) | readOnly;
        return result;
    };
    std::vector<uint8_t> dib;
    int width = a.width, height = a.height;
    if (!a.bitmap.isEmpty()) {
        dib = LoadDibFile(a.bitmap);
        // The width is read from bytes 4 to 7 and the height from bytes 8 to 11, so anything under
        // 12 bytes cannot be used.
        if (dib.size() < 12) {
            AppMessageBox(fw::LoadResourceString(kIdsFileMissing), fw::MB_OK);
            return finish(0);
        }
        if (width < 0)
            width = std::abs(int32_t(fw::GetU32(dib.data() + 4)));
        // The height in a DIB header is negative when the rows run from top to bottom, hence the
        // absolute value.
        if (height < 0)
            height = std::abs(int32_t(fw::GetU32(dib.data() + 8)));
    }
    auto rec = std::make_unique<TCFrameRecInfo>();
    rec->SetName(a.seal);
    rec->m_keptByte2 = uint8_t(a.attributeB);
    SetRecInfoText(doc, rec.get(), int(a.text.size()), reinterpret_cast<const char16_t*>(a.text.utf16()));
    SetRecInfoAttributes(doc, rec.get(), int16_t(a.size), a.colour, uint8_t(a.alignment));
    if (!dib.empty() && !SetRecInfoImage(doc, rec.get(), dib))
        return finish(0);
    TRect rect = kDefaultSealRect;
    if (!dib.empty()) {
        // 15 units to a pixel, added to the left edge of 1000: a width of 100 pixels gives 1500
        // units and a right edge of 2500.
        rect.right = fw::MulDiv(width, 1440, 96) + 1000;
        rect.bottom = fw::MulDiv(height, 1440, 96) + 1000;
    }
    // A text box on the base frame's page, on top of the others, as the editing engine makes one.
    TCFrame* frame = CreateFrameObject(*view->GetZelOp(), page, rect, 0, 0, TCFrame::kNoZOrder, 0xFF);
    if (!frame)
        return finish(0);
    frame->SetFrameRect(rect, true);
    frame->m_flags = (frame->m_flags & ~kFormFlag) | uint32_t(a.form & 1);
    // The frame owns the record info from here on and rec is empty, which is why the later lines
    // reach it through the frame.
    frame->SetRecordInfo(std::move(rec));
    PushRecInfoText(doc, frame);
    RecInfoOf(frame)->m_changed = 0;
    // Finds the new frame by the seal name just attached to it. The result is not passed on: a
    // seal that cannot be centred stays at its first place and the method still answers 1.
    RearrangeStampRecord(doc, a.base, a.seal);
    doc->SetModifiedMark(true);
    return finish(1);
}

const TCFamilyMethod kMethods[] = {
    {"RearrangeStampRecord",
     [](TC_IF&, QVariantList& a) { return Long(RearrangeStampRecord(ActiveDoc(), Str(a, 0), Str(a, 1))); }},
    {"RearrangeStampRecordEx",
     [](TC_IF&, QVariantList& a) { return Long(RearrangeStampRecord(ActiveDoc(), Str(a, 0), Str(a, 1))); }},
    {"MakeOfficialSealFromFileEx",
     [](TC_IF&, QVariantList& a) {
         // The indices are the positions in the automation call, so attributeB comes from 4,
         // directly after the seal name at 1.
         SealArgs s;
         s.base = Str(a, 0);
         s.seal = Str(a, 1);
         s.attributeB = I2(a, 4);
         s.text = Str(a, 5);
         s.size = I4(a, 6);
         s.colour = uint32_t(I4(a, 7));
         s.alignment = I2(a, 8);
         s.bitmap = Str(a, 9);
         s.width = I4(a, 10);
         s.height = I4(a, 11);
         s.form = I2(a, 12);
         return Long(MakeOfficialSealFromFileEx(s));
     }},
    {"RearrangeEndStampRecord", [](TC_IF&, QVariantList&) { return Long(RearrangeEndStampRecord(ActiveDoc())); }},
    {"DeleteNthKian",
     [](TC_IF&, QVariantList& a) {
         CZelDoc* doc = ActiveDoc();
         CZelView* view = doc ? ActiveView() : nullptr;
         return Bool(view && DeleteNthProposal(doc, view->GetZelOp(), I4(a, 0)) == 1);
     }},
    {"ScrollToStartOfBasicFrame",
     [](TC_IF&, QVariantList&) {
         CZelDoc* doc = ActiveDoc();
         if (!doc || !doc->m_caret)
             return Long(0);
         // The focus is optional: without an active view the caret still moves and the answer is
         // 1.
         if (CZelView* view = ActiveView())
             view->SetFocus();
         doc->m_caret->StartOfDoc(0);
         doc->UpdateAllViews(nullptr);
         return Long(1);
     }},
};

} // namespace

// The table has static storage, so the span stays valid for as long as the program runs.
std::span<const TCFamilyMethod> SealFamilyMethods() { return kMethods; }
