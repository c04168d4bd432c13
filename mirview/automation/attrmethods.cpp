// The page-setup and attribute methods: paper, margins, regions and columns of the current page,
// character and paragraph attributes of the selection, bullets and outline numbering. Each reads
// the current settings from the editing engine, changes the fields named and hands them back.
#include "automation/attrmethods.h"

#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/pagesetup.h"
#include "editing/zelop.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "outside/fontsvc/fontsvc.h"
#include "print/pagelayout.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

using namespace automation;

namespace {

// PaperSize stores this code for a size given by its caller: 6 itself and codes outside 0 to 14
// end up here, the other codes take a standard size.
constexpr int kUserPaper = 6;
// Stands in for a column or region gap below 1, so a caller may pass 0 to get the usual gap.
constexpr int kSixMm = 340;
// Bit of the document's flags that SetInheritLastRegion sets or clears without touching the other
// bits.
constexpr uint32_t kInheritLastRegion = 0x20000000;
constexpr uint32_t kBulletTextAttr = 917535;
// Capital adds its code of 0 to 4 to this, giving 4104 to 4108.
constexpr uint16_t kCaseCommandFirst = 4104;
const QString kBulletFace = QStringLiteral("바탕");

// The four pieces the engine hands out and takes back together. Which of the two layouts a page
// uses depends on its pagination and page number, so the methods below change both unless they
// work on one known page.
struct PageSetup {
    TCPagination pagination;
    TCPaperSize paper;
    TCPageLayout first, second;
    // Worked out from the paper at the time of the call. A rectangle taken before the paper's size
    // changes is stale, so take it afterwards.
    TRect PageRect() const { return TRect{0, 0, paper.m_width, paper.m_height}; }
};

// The page setup of the view's current page, changed by `change` and applied; false without a
// current page.
template <typename Change>
QVariant EditPageSetup(QVariantList& a, bool allPages, Change change)
{
    // Argument 0 is the document id; an id that gives no operation object ends the call with false
    // and no change.
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (!op)
        return Bool(false);
    PageSetup s;
    if (op->GetPageSetup(&s.pagination, &s.paper, &s.first, &s.second) <= 0)
        return Bool(false);
    // The callback has no way to refuse. One that skips its work, for instance because a region is
    // out of range, still leads to the apply below and to a result of true.
    change(s);
    op->ApplyPageSetup(allPages, s.paper, s.pagination, s.first, s.second);
    return Bool(true);
}

// The attribute at the caret or selection with some fields changed, applied under their mask.
template <typename Change>
QVariant EditCharAttribute(QVariantList& a, Change change)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (!op)
        return Bool(false);
    TCTextAttChange c;
    // Defaults come first so that no field is left unset before the engine fills in the current
    // values.
    c.att.SetDefault();
    op->GetCharAttribute(c, false);
    // Reading may leave mask bits behind. They are cleared so that just the fields the callback
    // names are applied, and the rest of a mixed selection keeps its own values.
    c.mask = 0;
    change(c);
    op->ApplyCharAttribute(c, 1, 0);
    return Bool(true);
}


// Argument 1 must be exactly 1 to choose the `on` code; any other number chooses `off`. The pairs
// in the table differ in their low two bits, as 0x8000 and 0x8003 for Bold.
QVariant Toggle(QVariantList& a, uint16_t on, uint16_t off)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (!op)
        return Bool(false);
    op->ToggleCharStyle(I2(a, 1) == 1 ? on : off);
    return Bool(true);
}

// Packs three successive arguments into one number, the first in the lowest byte: 255, 128, 0
// gives 0x000080FF. Each is cut to eight bits, so 256 counts as 0.
uint32_t Colour(const QVariantList& a, int first)
{
    return uint32_t(uint8_t(I2(a, first))) | uint32_t(uint8_t(I2(a, first + 1))) << 8 |
           uint32_t(uint8_t(I2(a, first + 2))) << 16;
}

// Looks a face up by name in the font service. On an empty or unknown name it returns false and
// leaves `out` as it was, which lets CharAtt use one entry for two lookups.
bool EntryOfFace(const QString& face, TCFontEntry& out)
{
    if (face.isEmpty())
        return false;
    const uint8_t* e = FsGetFontEntry(reinterpret_cast<const char16_t*>(face.utf16()));
    if (!e)
        return false;
    out = TCFontEntry(e);
    return true;
}

// The program's user bullet, filled by InsertUserBullet and applied by InsertOutline.
TCBullet& UserBullet()
{
    // Built on first use and kept until the program ends. There is one for all documents, so a
    // bullet filled through one call serves a later InsertOutline on any document.
    static TCBullet bullet;
    return bullet;
}

// Arguments after the id are the paper code, width, height, landscape (exactly 1) and whether all
// pages change. Width and height matter only for a user size.
QVariant PaperSize(TC_IF&, QVariantList& a)
{
    const int code = I2(a, 1);
    const int32_t width = I4(a, 2), height = I4(a, 3);
    const bool landscape = I2(a, 4) == 1;
    return EditPageSetup(a, I4(a, 5) != 0, [&](PageSetup& s) {
        TPoint size{width, height};
        // A user size keeps the width and height passed in; otherwise they are replaced by the
        // standard size of the code.
        if (code < 0 || code > 14 || code == kUserPaper) {
            s.paper.m_code = kUserPaper;
        } else {
            s.paper.m_code = uint8_t(code);
            size = TCPaperSize::GetStandardPaperSize(code);
        }
        // The sides are sorted first, so the order in which they arrive does not matter: 12000 by
        // 8000 in portrait becomes 8000 wide and 12000 high, and in landscape 12000 wide and 8000
        // high.
        const int32_t small = std::min(size.x, size.y), large = std::max(size.x, size.y);
        s.paper.m_landscape = landscape ? 1 : 0;
        s.paper.m_width = landscape ? large : small;
        s.paper.m_height = landscape ? small : large;
        // Must follow the two size assignments, because both layouts are recalculated against this
        // rectangle.
        const TRect page = s.PageRect();
        s.first.Recalculate(0, &page, -1, -1, true);
        s.second.Recalculate(0, &page, -1, -1, true);
    });
}

QVariant Columns(TC_IF&, QVariantList& a)
{
    const int region = I2(a, 1), count = I2(a, 2);
    // Both a zero and a negative gap fall back to the default.
    const int gap = I2(a, 3) < 1 ? kSixMm : I2(a, 3);
    return EditPageSetup(a, I4(a, 4) != 0, [&](PageSetup& s) {
        const TRect page = s.PageRect();
        for (TCPageLayout* layout : {&s.first, &s.second}) {
            // Region 0 is every region; one past the regions there are changes nothing.
            if (region < 0 || region > layout->GetRegionCount())
                continue;
            // Regions count from 1 here because 0 is taken, which is why a region equal to the
            // region count is accepted. ResizeColumn and ResizeRegion count from 0 and refuse that
            // same number.
            layout->SetColumnCount(&page, region, count, gap);
            // Numbering follows the change of count, since the columns it numbers are the new
            // ones.
            layout->NumberColumns();
        }
    });
}

QVariant Regions(TC_IF&, QVariantList& a)
{
    const int count = I2(a, 1);
    return EditPageSetup(a, I4(a, 2) != 0, [&](PageSetup& s) {
        const TRect page = s.PageRect();
        for (TCPageLayout* layout : {&s.first, &s.second}) {
            // Each layout keeps its own first gap for the even split. With first gaps of 0 and
            // 500, the first layout is split with 340 and the second with 500.
            const int gap = layout->m_regionGap[0] < 1 ? kSixMm : layout->m_regionGap[0];
            layout->SplitEvenly(&page, count, gap);
            layout->NumberColumns();
        }
    });
}

// Serves both ColumnWidth and ColumnMargin; `isGap` tells the layout whether the value is for the
// column or for its gap. The setup is applied without the all-pages option.
QVariant ResizeColumn(QVariantList& a, bool isGap)
{
    const int region = I2(a, 1), column = I2(a, 2);
    const int32_t value = I4(a, 3);
    return EditPageSetup(a, false, [&](PageSetup& s) {
        const TRect page = s.PageRect();
        // The two layouts may have different region counts, so the region is checked against each.
        // A layout without that region stays as it is while the other may still change.
        for (TCPageLayout* layout : {&s.first, &s.second})
            if (region >= 0 && layout->GetRegionCount() > region)
                layout->ResizeColumn(&page, region, column, value, isGap, false);
    });
}

// The region counterpart of ResizeColumn, behind RegionHeight and RegionMargin, with the same
// region numbering from 0 and the same check for each layout.
QVariant ResizeRegion(QVariantList& a, bool isGap)
{
    const int region = I2(a, 1);
    const int32_t value = I4(a, 2);
    return EditPageSetup(a, false, [&](PageSetup& s) {
        const TRect page = s.PageRect();
        for (TCPageLayout* layout : {&s.first, &s.second})
            if (region >= 0 && layout->GetRegionCount() > region)
                layout->ResizeRegion(&page, region, value, isGap);
    });
}

QVariant PaperMargin(TC_IF&, QVariantList& a)
{
    // Margins are kept as unsigned 16-bit numbers, so larger arguments lose their upper bits here.
    const uint16_t left = uint16_t(I4(a, 1)), top = uint16_t(I4(a, 2)), right = uint16_t(I4(a, 3)),
                   bottom = uint16_t(I4(a, 4));
    return EditPageSetup(a, I4(a, 5) != 0, [&](PageSetup& s) {
        s.first.m_left = left;
        s.first.m_top = top;
        s.first.m_right = right;
        s.first.m_bottom = bottom;
        const TRect page = s.PageRect();
        s.first.Recalculate(0, &page, -1, -1, true);
        // The whole layout is copied, not just the margins: the second layout also takes on the
        // regions and columns of the first. It comes after Recalculate so that the copy is already
        // worked out.
        s.second = s.first;
    });
}

// The caret's region ends where its text ends: what follows becomes a region of its own, with the
// columns asked for, and the text goes on there after a new paragraph.
QVariant CreateNewRegion(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    // The caret must be in text mode on a line. Each step of this chain and the next yields null
    // when the one before did, so the single test below covers a missing caret, line, frame or
    // page and a frame that is not body text.
    TCFrame* frame = caret && caret->m_mode == TCCaret::kText && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    TCPage* page = frame && frame->m_type == TCFrame::kBodyText ? frame->GetPage() : nullptr;
    if (!doc || !page)
        return Bool(false);
    PageSetup s;
    if (op->GetPageSetup(&s.pagination, &s.paper, &s.first, &s.second) <= 0)
        return Bool(false);
    // A copy of the layout this page uses. The split is tried on the copy, so a failure leaves the
    // fetched setup and the document unchanged.
    TCPageLayout work = TakesFirstLayout(s.pagination, page->m_pageNumber) ? s.first : s.second;
    int region = 0, column = 0;
    // The caret's place is looked up in the page's own layout, and the region index found there is
    // then used to split the copy.
    if (!page->m_layout.FindColumnAt(frame, region, column))
        return Bool(false);
    // Height the caret's region needs for its text; the split is made at this height, and none is
    // tried when it is zero or less.
    const int32_t height = ComputeRegionHeight(doc, page, region, column);
    const TRect rect = s.PageRect();
    if (height <= 0 || !work.SplitRegion(&rect, region, height, std::min<int>(I2(a, 1), TCPageLayout::kColumns)))
        return Bool(false);
    // The last line of the region's last column takes a paragraph end; the caret goes behind it.
    TCFrame* lastColumn = nullptr;
    // Starts below any index, so the first frame found in the region is taken. Comparing indexes
    // finds the rightmost-numbered column without relying on the order of the frame list.
    int lastIndex = -1;
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f)) {
        int r = 0, c = 0;
        if (page->m_layout.FindColumnAt(f, r, c) && r == region && c > lastIndex) {
            lastColumn = f;
            lastIndex = c;
        }
    }
    TCLine* last = lastColumn ? lastColumn->GetLastLine() : nullptr;
    if (!last)
        return Bool(false);
    // On a line that ends its paragraph the place is one before the end: a count of 12 gives 11,
    // while a line that does not end it gives 12. The lower limit of 0 covers an empty line.
    caret->SetPosition(last, std::max(0, last->GetCharCount() - (last->IsParagraphLast() ? 1 : 0)), TCCaret::kText);
    // The text is broken before the new setup is applied, so the paragraph that goes on in the new
    // region already exists when the page is laid out again.
    op->InsertString(u"\n", 1, 1, 1, 0, caret->GetInputAttr().GetLanguage(), 0, nullptr);
    // The split layout is passed for both places, so it takes effect whichever of the two this
    // page uses.
    op->ApplyPageSetup(false, s.paper, s.pagination, work, work);
    return Bool(true);
}

// Reports the caret's place through arguments 1 and 2. They are written only once the column has
// been found, so on false the caller's values stand.
QVariant GetCurrentRegionColumnIndex(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret || caret->m_mode == TCCaret::kNone || !caret->m_line)
        return Bool(false);
    TCFrame* frame = caret->m_line->GetFrame();
    TCPage* page = frame ? frame->GetPage() : nullptr;
    int region = 0, column = 0;
    if (!page || !page->m_layout.FindColumnAt(frame, region, column))
        return Bool(false);
    Out(a, 1, region);
    Out(a, 2, column);
    return Bool(true);
}

QVariant Capital(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (!op)
        return Bool(false);
    const int code = I2(a, 1);
    // A code outside 0 to 4 or a missing caret changes nothing, yet the call still returns true;
    // false means only that the document was not found.
    if (code >= 0 && code <= 4 && op->GetCaret()) {
        TCRange range(op->GetCaret());
        range.ChangeCase(op->GetCaret(), kCaseCommandFirst + code);
    }
    return Bool(true);
}

QVariant SuperSub(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    const int code = I2(a, 1);
    if (!op || code < 0 || code > 2)
        return Bool(false);
    // The caller's 1 and 2 are swapped for the engine: 1 is sent as 2 and 2 as 1, while 0 stays 0.
    op->SetScriptPosition(uint16_t(code == 0 ? 0 : code == 1 ? 2 : 1));
    return Bool(true);
}

QVariant Shade(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (!op)
        return Bool(false);
    const int level = I2(a, 1);
    // Level 0 removes the shading. The style is read first, and the removing code is sent only
    // when shadow bits are set.
    if (level == 0) {
        TCTextAttChange c;
        c.att.SetDefault();
        op->GetCharAttribute(c, false);
        if (c.att.GetStyle() & TCTextAtt::kStyleShadow)
            op->ToggleCharStyle(0x0803);
    } else if (level >= 1 && level <= 7) {
        // The level goes into the high byte on top of 8: level 1 gives 0x0900 and level 7 gives
        // 0x0F00. Level 8 has the bare 0x0800, and levels outside 0 to 8 do nothing but return
        // true.
        op->ToggleCharStyle(uint16_t((8 + level) << 8));
    } else if (level == 8) {
        op->ToggleCharStyle(0x0800);
    }
    return Bool(true);
}

QVariant Font(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    TCFontEntry entry;
    if (!op || !EntryOfFace(Str(a, 1), entry))
        return Bool(false);
    const int which = I2(a, 2);
    // Values 1 and 2 are passed on to limit the change; any other number becomes 0.
    op->SetFontFace(entry, which == 1 || which == 2 ? which : 0);
    return Bool(true);
}

// Sets the caret's input attribute directly, in contrast to the methods built on
// EditCharAttribute, which apply their change through the engine.
QVariant CharAtt(TC_IF&, QVariantList& a)
{
    CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0));
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret)
        return Bool(false);
    // A local copy. Nothing below reaches the caret until SetInputAttr at the end.
    TCTextAtt att = caret->GetInputAttr();
    const uint8_t ratio = uint8_t(I2(a, 1));
    att.SetHangulRatio(ratio);
    att.SetLatinRatio(ratio);
    att.SetCharSpacing(I2(a, 2));
    att.SetSpaceSpacing(I2(a, 2));
    // A colour of -1 hides the background and leaves the stored background colour alone.
    if (I4(a, 3) == -1) {
        att.SetBackShown(0);
    } else {
        att.SetBackColor(uint32_t(I4(a, 3)));
        att.SetBackShown(1);
    }
    att.SetTextColor(uint32_t(I4(a, 4)));
    // Each face is looked up by its own name; an unknown one keeps the face there is.
    TCFontArray* fonts = doc->GetFontArray();
    // Shared by both lookups. Its content is used only after a lookup has succeeded, so the second
    // face never inherits the first.
    TCFontEntry entry;
    if (fonts && EntryOfFace(Str(a, 6), entry))
        att.SetHangulFace(uint16_t(fonts->FindOrAddFontEntry(&entry)));
    if (fonts && EntryOfFace(Str(a, 7), entry))
        att.SetLatinFace(uint16_t(fonts->FindOrAddFontEntry(&entry)));
    att.SetHangulSize(uint16_t(I2(a, 8)));
    att.SetLatinSize(uint16_t(I2(a, 8)));
    // Replaces the whole style, so a style whose flag is missing from argument 5 is switched off.
    att.SetStyle(CharAttStyle(I2(a, 5)));
    caret->SetInputAttr(att);
    return Bool(true);
}

QVariant LineSpace(TC_IF&, QVariantList& a)
{
    const int v = I2(a, 1);
    // A negative number asks for no change; the result then says only whether the document exists.
    if (v < 0)
        return Bool(TC_IF::ZelOpFromDocId(I4(a, 0)) != nullptr);
    return EditParagraphAttribute(a, 1, [v](TCParaAttChange& e) {
        // 40 and above are percent; smaller numbers are points of a fixed line height.
        e.att.SetLineSpacingValue(int16_t(v >= 40 ? v : v * 20));
        e.att.SetLineSpacingMode(v >= 40 ? 1 : 2);
        e.mask = kParaMaskLineSpacing | kParaMaskLineSpacingMode;
        return true;
    });
}

// Arguments 1 and 2 are the space before and after; argument 3 says which of them count. The one
// not taken stays out of the mask and keeps its value.
QVariant ParagraphSpace(TC_IF&, QVariantList& a)
{
    const uint16_t first = uint16_t(I2(a, 1)), second = uint16_t(I2(a, 2));
    const int mode = I2(a, 3);
    return EditParagraphAttribute(a, 1, [=](TCParaAttChange& e) {
        bool takeFirst = false, takeSecond = false;
        switch (mode) {
        case 0: takeFirst = takeSecond = true; break;
        case 1: takeFirst = true; break;
        case 2: takeSecond = true; break;
        // Neither space is wanted, which the callback reports by returning false.
        case 3: return false;
        default:
            // Other modes are read as two bytes, the low one for the space before and the high one
            // for the space after: 4 takes the first only, 0x0100 the second only and 0x0104 both.
            takeFirst = (mode & 0xFF) != 0;
            takeSecond = (mode & 0xFF00) != 0;
            break;
        }
        if (takeFirst) {
            e.att.SetSpaceBefore(first);
            e.mask |= kParaMaskSpaceBefore;
        }
        if (takeSecond) {
            e.att.SetSpaceAfter(second);
            e.mask |= kParaMaskSpaceAfter;
        }
        return true;
    });
}

QVariant ParaAttribute(TC_IF&, QVariantList& a)
{
    const uint8_t align = uint8_t(I2(a, 1));
    const bool keepHangul = I4(a, 2) != 0, keepLatin = I4(a, 3) != 0;
    const int16_t line = I2(a, 4), before = I2(a, 5), after = I2(a, 6), indent = I2(a, 7), left = I2(a, 8),
                  right = I2(a, 9);
    return EditParagraphAttribute(a, 1, [=](TCParaAttChange& e) {
        // The low four bits are replaced by the alignment, then bits 0x80 and 0x40 are set or
        // cleared by the two keep arguments. Old flags 0xC2 with alignment 1, Hangul kept and
        // Latin not, become 0xC1 and then 0x81.
        uint8_t f0 = uint8_t((e.att.GetFlags0() & 0xF0) | align);
        f0 = keepHangul ? uint8_t(f0 | 0x80) : uint8_t(f0 & ~0x80);
        f0 = keepLatin ? uint8_t(f0 | 0x40) : uint8_t(f0 & ~0x40);
        e.att.SetFlags0(f0);
        e.att.SetLineSpacingValue(line);
        e.att.SetSpaceBefore(uint16_t(before));
        e.att.SetSpaceAfter(uint16_t(after));
        e.att.SetFirstIndent(indent);
        e.att.SetLeftIndent(left);
        e.att.SetRightIndent(right);
        e.mask = 0x1CF9;
        return true;
    });
}

QVariant TextBorder(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    // A border needs a text caret or a block selection; other caret modes are refused before
    // anything is set.
    if (!caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return Bool(false);
    op->SetParagraphBorder(ParagraphBorderRecord(uint8_t(I2(a, 1)), uint8_t(I2(a, 2)), uint8_t(I2(a, 3)),
                                                 uint8_t(I2(a, 4)), I4(a, 5), I4(a, 6), I4(a, 7), I4(a, 8), I4(a, 9)));
    return Bool(true);
}

QVariant Bullets(TC_IF&, QVariantList& a)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    const int start = I2(a, 1);
    if (!op || start == 0)
        return Bool(false);
    TCBullet bullet;
    // One symbol level. The caller's number goes into the fourth slot, the one FillUserBullet
    // reads from offset 6 of a record, and 0 is refused above.
    bullet.AddLevel(std::make_unique<TCBulletLevel>(int16_t(0), int16_t(kSixMm), int16_t(0), uint16_t(start),
                                                    TCBulletLevel::kKindSymbol, uint8_t(0), uint8_t(1), uint8_t(0),
                                                    QString(), QString(), QString(), kBulletTextAttr, kBulletFace,
                                                    kBulletFace));
    op->ApplyBullet(bullet, 0, 0);
    return Bool(true);
}

QVariant InsertOutline(TC_IF&, QVariantList& a) {
    TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
    if (!op)
        return {};
    const TCBullet& user = UserBullet();
    const TCBulletLevel* first = user.GetLevel(0);
    const bool oneSymbolLevel = user.levelCount == 1 && first &&
                                (first->kind == TCBulletLevel::kKindSymbol || first->kind == TCBulletLevel::kKindNothing);
    // The user bullet is applied only if its type is above 10 and it is more than a single level
    // of a symbol or of nothing. FillUserBullet sets type 11, so for a filled bullet the level
    // test decides. Otherwise the numbering with index 0 is used.
    if (oneSymbolLevel || user.type <= 10)
        op->ApplyOutlineNumbering(0);
    else
        op->ApplyOutline(user, 0, 0, 0, 0, 0, 0, 1);
    return {};
}

// Runs a command whose caller gets no answer: the empty result is the same whether or not the
// document was found.
template <typename Run>
QVariant ActiveOp(QVariantList& a, Run run)
{
    if (TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0)))
        run(*op);
    return {};
}

// Pairs each name with its handler. Handlers share one signature and read their arguments by
// position, so a changed order of arguments in a handler changes what callers must pass.
const TCFamilyMethod kMethods[] = {
    {"PaperSize", PaperSize},
    {"Columns", Columns},
    {"Regions", Regions},
    {"ColumnWidth", [](TC_IF&, QVariantList& a) { return ResizeColumn(a, false); }},
    {"ColumnMargin", [](TC_IF&, QVariantList& a) { return ResizeColumn(a, true); }},
    {"RegionHeight", [](TC_IF&, QVariantList& a) { return ResizeRegion(a, false); }},
    {"RegionMargin", [](TC_IF&, QVariantList& a) { return ResizeRegion(a, true); }},
    {"PaperMargin", PaperMargin},
    {"SetInheritLastRegion",
     [](TC_IF&, QVariantList& a) -> QVariant {
         if (CZelDoc* doc = TC_IF::DocumentFromDocId(I4(a, 0)))
             doc->m_flags = (I4(a, 1) & 1) ? doc->m_flags | kInheritLastRegion : doc->m_flags & ~kInheritLastRegion;
         return {};
     }},
    {"GetCurrentRegionColumnIndex", GetCurrentRegionColumnIndex},
    {"CreateNewRegion", CreateNewRegion},
    {"Capital", Capital},
    {"Reverse", [](TC_IF&, QVariantList& a) { return Toggle(a, 0x0040, 0x0043); }},
    {"Bold", [](TC_IF&, QVariantList& a) { return Toggle(a, 0x8000, 0x8003); }},
    {"UnderLine", [](TC_IF&, QVariantList& a) { return Toggle(a, 0x2000, 0x2003); }},
    {"Italic", [](TC_IF&, QVariantList& a) { return Toggle(a, 0x4000, 0x4003); }},
    {"OutLine", [](TC_IF&, QVariantList& a) { return Toggle(a, 0x0080, 0x0083); }},
    {"StrikeOut", [](TC_IF&, QVariantList& a) { return Toggle(a, 0x1000, 0x1003); }},
    {"SuperSub", SuperSub},
    {"NormalChar",
     [](TC_IF&, QVariantList& a) {
         TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
         if (op)
             op->SetScriptPosition(0);
         return Bool(op != nullptr);
     }},
    {"Shade", Shade},
    {"Font", Font},
    {"FontSize",
     [](TC_IF&, QVariantList& a) {
         TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
         if (op)
             op->SetFontSize(I2(a, 1), 0, 0);
         return Bool(op != nullptr);
     }},
    {"TextBackColour",
     [](TC_IF&, QVariantList& a) {
         const uint32_t c = Colour(a, 1);
         return EditCharAttribute(a, [c](TCTextAttChange& ch) {
             // Setting a colour also turns the background on, so both fields must be in the mask;
             // without the second bit a hidden background would stay hidden.
             ch.att.SetBackColor(c);
             ch.att.SetBackShown(1);
             ch.mask = kTextMaskBackColor | kTextMaskBackShown;
         });
     }},
    {"TextForeColour",
     [](TC_IF&, QVariantList& a) {
         const uint32_t c = Colour(a, 1);
         return EditCharAttribute(a, [c](TCTextAttChange& ch) {
             ch.att.SetTextColor(c);
             ch.mask = kTextMaskTextColor;
         });
     }},
    {"EnableTextBackgroundColour",
     [](TC_IF&, QVariantList& a) {
         const bool on = I4(a, 1) != 0;
         return EditCharAttribute(a, [on](TCTextAttChange& ch) {
             // Switches the display only. The colour is left out of the mask, so turning the
             // background on again brings back the stored one.
             ch.att.SetBackShown(on ? 1 : 0);
             ch.mask = kTextMaskBackShown;
         });
     }},
    {"Expand",
     [](TC_IF&, QVariantList& a) {
         // The argument is the new ratio itself, not a step added to the old one, and it is given
         // to Hangul and Latin alike.
         const uint8_t v = uint8_t(I2(a, 1));
         return EditCharAttribute(a, [v](TCTextAttChange& ch) {
             ch.att.SetHangulRatio(v);
             ch.att.SetLatinRatio(v);
             ch.mask = kTextMaskHangulRatio | kTextMaskLatinRatio;
         });
     }},
    {"Compress",
     [](TC_IF&, QVariantList& a) {
         // Works exactly as Expand does; whether the text gets narrower depends on the number
         // passed.
         const uint8_t v = uint8_t(I2(a, 1));
         return EditCharAttribute(a, [v](TCTextAttChange& ch) {
             ch.att.SetHangulRatio(v);
             ch.att.SetLatinRatio(v);
             ch.mask = kTextMaskHangulRatio | kTextMaskLatinRatio;
         });
     }},
    {"CharAtt", CharAtt},
    {"CharSpace",
     [](TC_IF&, QVariantList& a) {
         TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
         if (op)
             op->SetCharacterSpacing(I2(a, 1), 0);
         return Bool(op != nullptr);
     }},
    {"WordSpace",
     [](TC_IF&, QVariantList& a) {
         const int16_t v = I2(a, 1);
         return EditParagraphAttribute(a, 1, [v](TCParaAttChange& e) {
             // Word spacing is a field of the change itself rather than of its attribute, unlike
             // the other paragraph settings here.
             e.wordSpacing = v;
             e.mask = kParaMaskWordSpacing;
             return true;
         });
     }},
    {"LineSpace", LineSpace},
    {"ParagraphSpace", ParagraphSpace},
    {"DefaultTab",
     [](TC_IF&, QVariantList& a) {
         const uint16_t v = uint16_t(I2(a, 1));
         return EditParagraphAttribute(a, 1, [v](TCParaAttChange& e) {
             e.att.SetDefaultTab(v);
             e.mask = kParaMaskDefaultTab;
             return true;
         });
     }},
    {"ParaAttribute", ParaAttribute},
    {"TextBorder", TextBorder},
    {"Bullets", Bullets},
    {"IncreaseBulletDepth", [](TC_IF&, QVariantList& a) { return ActiveOp(a, [](TCZelOp& op) { op.IncreaseBulletDepth(0, 1, nullptr); }); }},
    {"DecreaseBulletDepth", [](TC_IF&, QVariantList& a) { return ActiveOp(a, [](TCZelOp& op) { op.DecreaseBulletDepth(0, 1, nullptr); }); }},
    {"InsertOutline", InsertOutline},
    {"DeleteOutline", [](TC_IF&, QVariantList& a) { return ActiveOp(a, [](TCZelOp& op) { op.DeleteOutline(); }); }},
    {"InsertBullet",
     [](TC_IF&, QVariantList& a) {
         const int n = I2(a, 1);
         return ActiveOp(a, [n](TCZelOp& op) { op.ApplyDefaultBullet(n, 0); });
     }},
    {"DeleteBullet", [](TC_IF&, QVariantList& a) { return ActiveOp(a, [](TCZelOp& op) { op.DeleteBullet(); }); }},
    {"InsertBulletType", [](TC_IF&, QVariantList& a) { return ActiveOp(a, [](TCZelOp&) {}); }},
    {"InsertUserBullet",
     [](TC_IF&, QVariantList& a) { return Bool(FillUserBullet(UserBullet(), a.at(1).toByteArray(), I2(a, 2))); }},
};

} // namespace

// Translates the compact flags of CharAtt into style bits. Flags 0x01 and 0x02 together give
// 0xC000, and bits above 0x80 are ignored.
uint16_t CharAttStyle(int flags)
{
    uint16_t style = 0;
    // The single bits for italic, bold, underline, outline and strikeout equal the `on` codes that
    // the toggle methods send. Flag 0x10 sets four bits at once, the largest value of the shadow
    // field.
    const std::pair<int, uint16_t> bits[] = {{0x01, 0x4000}, {0x02, 0x8000}, {0x04, 0x2000}, {0x08, 0x0080},
                                             {0x10, 0x0F00}, {0x20, 0x0001}, {0x40, 0x0002}, {0x80, 0x1000}};
    for (const auto& [flag, bit] : bits)
        if (flags & flag)
            style |= bit;
    return style;
}

// Packs the border into 24 bytes: four single bytes, then five 32-bit numbers with the lowest byte
// first.
std::array<uint8_t, 24> ParagraphBorderRecord(uint8_t a, uint8_t b, uint8_t c, uint8_t d, int32_t e, int32_t f,
                                              int32_t g, int32_t h, int32_t i)
{
    std::array<uint8_t, 24> r{};
    r[0] = a;
    r[1] = b;
    r[2] = c;
    r[3] = d;
    // The last parameter is stored first. TextBorder's argument 9 therefore lands at offset 4, and
    // arguments 5 to 8 follow from offset 8.
    const int32_t words[] = {i, e, f, g, h};
    // A number 0x01020304 is written as 04 03 02 01. The shift is done on an unsigned value, so
    // negative numbers keep their bit pattern.
    for (int k = 0; k < 5; ++k)
        for (int byte = 0; byte < 4; ++byte)
            r[size_t(4 + 4 * k + byte)] = uint8_t(uint32_t(words[k]) >> (8 * byte));
    return r;
}

// Rebuilds the bullet from a block of fixed-size records, one for each level. Both checks come
// before any change, so on false the bullet keeps its former levels.
bool FillUserBullet(TCBullet& bullet, const QByteArray& block, int levels)
{
    if (levels < 1 || levels > TCBullet::kMaxLevels)
        return false;
    // Only whole records of the block are read.
    if (int64_t(levels) * kUserBulletRecordSize > block.size())
        return false;
    // The old levels go first, since AddLevel would otherwise add the new ones to them.
    bullet.FreeLevels();
    const auto* p = reinterpret_cast<const uint8_t*>(block.constData());
    // Joins two bytes, low one first, so the result depends neither on the machine's byte order
    // nor on alignment: FE FF gives -2.
    auto i16 = [](const uint8_t* q) { return int16_t(uint16_t(q[0] | q[1] << 8)); };
    // Two UTF-16 characters; the third slot ends the text.
    auto text = [](const uint8_t* q) {
        QString s;
        // A zero ends the text early, so a slot that starts with zero gives an empty string.
        for (int k = 0; k < 2; ++k) {
            const char16_t u = char16_t(q[2 * k] | q[2 * k + 1] << 8);
            if (u == 0)
                break;
            s += QChar(u);
        }
        return s;
    };
    for (int n = 0; n < levels; ++n) {
        const uint8_t* r = p + n * kUserBulletRecordSize;
        // A record holds four 16-bit numbers at offsets 0 to 6, four single bytes at 8 to 11 and
        // three texts of six bytes each at 12, 18 and 24. Text attribute and faces are not in the
        // record and are the same for each level.
        bullet.AddLevel(std::make_unique<TCBulletLevel>(i16(r), i16(r + 2), i16(r + 4), uint16_t(i16(r + 6)), r[8], r[9],
                                                        r[10], r[11], text(r + 12), text(r + 18), text(r + 24),
                                                        kBulletTextAttr, kBulletFace, kBulletFace));
    }
    // Above the limit of 10 in InsertOutline, which would otherwise pass over this bullet.
    bullet.type = 11;
    bullet.modified = 1;
    return true;
}

// Gives code outside this file the shared bullet itself, not a copy, so changes made through it
// affect the next InsertOutline.
TCBullet& AutomationUserBullet() { return UserBullet(); }

// The span refers to a table that lives as long as the program, so it may be kept.
std::span<const TCFamilyMethod> AttributeFamilyMethods() { return kMethods; }
