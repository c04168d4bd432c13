// What each field kind shows: its text computed before the shared update replaces the result
// between the field's marks.
#include <ctime>

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/fieldrefresh.h"
#include "docfile/summaryinfo.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/datefields.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "fields/generatedtext.h"
#include "fields/hyperfields.h"
#include "fields/mergefields.h"
#include "framework/strings.h"
#include "layout/fieldtext.h"
#include "model/fonttable.h"
#include "model/line.h"
#include "model/numberstyle.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "profilebook/userreginfo.h"

namespace {

constexpr unsigned kIdsMissingReference = 9693;

// True when the line is null, has no document, or belongs to a read-only document. The updates
// that ask this do so before computing, so a refused update leaves the stored result as it was.
bool Refused(TCLine* line)
{
    CZelDoc* doc = line ? TCPosition(line, 0).GetDocument() : nullptr;
    return !doc || (doc->m_flags & CZelDoc::kReadOnly);
}

} // namespace

// ---- date and time ----

void TCField_TimeDate::Set(uint32_t format, uint32_t fixed)
{
    // The text is computed here even for a fixed field, which needs its first value; a nonzero
    // m_fixed only keeps later updates from computing it again.
    m_format = format;
    m_fixed = fixed;
    Compute();
}

void TCField_TimeDate::Compute()
{
    QString text;
    ShowFormattedMessage(int(m_format), text, 0); // 0: now, by the field clock
    SetResultText(text);
}

int TCField_TimeDate::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (Refused(line))
        return 0;
    // A fixed field skips the clock but still goes through the shared update, which writes its
    // stored text between the marks again.
    if (m_fixed == 0)
        Compute();
    return TCField::Update(op, line, index, undo);
}

// ---- document information ----

void TCField_Info::Compute()
{
    // Without a document, or without summary information for items 2 to 14, the previous result
    // stays. An item outside 1 to 14 clears it instead.
    CZelDoc* doc = GetDocument();
    if (!doc)
        return;
    const uint16_t item = GetItem();
    QString text;
    if (item == 1) {
        text = doc->GetPathName();
    } else if (item >= 2 && item <= 14) {
        const TCSummaryInfo* s = doc->m_summaryInfo;
        if (!s)
            return;
        switch (item) {
        case 2: text = s->GetTitle(); break;
        case 3: text = s->GetAuthor(); break;
        case 4: text = s->GetSubject(); break;
        case 5: text = s->GetComments(); break;
        case 6: text = s->GetRevisionNumber(); break;
        case 7: text = s->GetEditTime(); break;
        case 8: text = s->GetLastPrinted(); break;
        case 9: text = s->GetCreateTime(); break;
        case 10: text = s->GetLastSaveTime(); break;
        case 11: text = s->GetPageCount(); break;
        case 12: text = s->GetWordCount(); break;
        case 13: text = s->GetCharCount(); break;
        default: text = s->GetAppName(); break;
        }
    } else {
        SetResultText({});
        return;
    }
    // Strings 2100, 2102, … 2126 stand in for an empty item; 5 and 6 swap places in that list.
    static constexpr unsigned kEmpty[] = {0, 2100, 2102, 2104, 2106, 2110, 2108, 2112, 2114, 2116, 2118, 2120, 2122,
                                          2124, 2126};
    // The range checks above leave item between 1 and 14, so the lookup stays inside the 15
    // entries and entry 0 is never used. An empty comments item (5), for example, shows string
    // 2110.
    if (text.isEmpty())
        text = fw::LoadResourceString(kEmpty[item]);
    SetResultText(text);
}

int TCField_Info::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (Refused(line))
        return 0;
    Compute();
    return TCField::Update(op, line, index, undo);
}

// ---- user information ----

void TCField_UserInfo::Compute()
{
    CUserRegInfo info;
    info.OpenRead();
    QString text;
    // Items 2 to 5 are dates put together by the profile, in two forms chosen by the first
    // argument; other items are read under their own number. Text left empty here is replaced by
    // the default text in Update.
    switch (GetItem()) {
    case 2: info.GetYearMonthDayEx(1, text); break;
    case 3: info.GetMonthDay(1, text); break;
    case 4: info.GetYearMonthDayEx(0, text); break;
    case 5: info.GetMonthDay(0, text); break;
    default: info.GetValue(GetItem(), text); break;
    }
    info.Close();
    SetResultText(text);
}

// Only a field refresh takes the value from the user information. At other times the text standing
// in the document becomes the result, so what was typed there survives the update. The undo
// argument is ignored and 0 is passed on.
int TCField_UserInfo::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    (void)undo;
    if (Refused(line))
        return 0;
    if (IsRefreshingFields()) {
        Compute();
    } else {
        QString shown;
        if (!ShownText(line, index, shown))
            return 0;
        // The default text is not a value, so it is not taken over. If the shown text is empty or
        // the default, an earlier result such as a name is kept and written back.
        if (!shown.isEmpty() && shown != m_defaultText)
            SetResultText(shown);
    }
    if (GetResultText().isEmpty())
        SetResultText(m_defaultText);
    return TCField::Update(op, line, index, 0);
}

// ---- links and HTML containers ----

int TCField_Hyper::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (Refused(line))
        return 0;
    Compute();
    return TCField::Update(op, line, index, undo);
}

int TCField_HTMLContainer::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (Refused(line))
        return 0;
    // Computing again lets a change of HTMLContainersVisible reach containers already in the text.
    Compute();
    return TCField::Update(op, line, index, undo);
}

// ---- form fields ----

int TCField_Button::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (Refused(line))
        return 0;
    SetResultText(QStringLiteral(" ") + m_caption + QStringLiteral(" "));
    return TCField::Update(op, line, index, undo);
}

int TCField_List::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (Refused(line))
        return 0;
    SetResultText(SelectionText());
    return TCField::Update(op, line, index, undo);
}

// A result set by the program is used once; otherwise the text between the marks is read back as
// the entry. m_result is assigned directly because SetResultText would raise m_explicit again.
int TCField_String::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (!line)
        return 0;
    if (!m_explicit) {
        QString shown;
        if (!ShownText(line, index, shown))
            return 0;
        // Shown text equal to the prompt counts as no entry, so the result is emptied here and
        // becomes the prompt again just below.
        m_result = (!shown.isEmpty() && shown != m_prompt) ? shown : QString();
    }
    if (m_result.isEmpty())
        m_result = m_prompt;
    m_explicit = false;
    return TCField::Update(op, line, index, undo);
}

int TCField_Check::InsertAt(TCLine* line, int index, bool relayout, int attr, int undo)
{
    CZelDoc* doc = line ? TCPosition(line, 0).GetDocument() : nullptr;
    if (!doc || index < 0 || index > line->GetCharCount() || !doc->GetTextAttArray() || !doc->GetFontArray())
        return 0;
    // The marks inherit the attribute of the character before the insertion point, or of the first
    // one at index 0. An empty line may have no node, hence the zeroed one.
    const TCCharNode* at = line->GetCharNode(uint16_t(index > 0 ? index - 1 : 0));
    TCCharNode start = at ? *at : TCCharNode{0, 0, 0, 0};
    start.kind = 4;
    start.value = GetId();
    // The end mark is copied before the start mark gets the box face, so it keeps the surrounding
    // text's attribute.
    TCCharNode end = start;
    start.flags = uint8_t(0x01 | MarkFlagBits());
    end.flags = uint8_t(0x02 | MarkFlagBits());
    TCFontEntry entry;
    TCLogFont lf;
    lf.SetFaceName(QStringLiteral("WingDings"));
    entry.SetLogFont(lf);
    const auto face = uint16_t(doc->GetFontArray()->FindOrAddFont(entry));
    TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(start.attr);
    att.SetLatinFace(face);
    // The face was changed in a copy of the attribute, so other text using the original attribute
    // keeps its look.
    start.attr = doc->GetTextAttArray()->FindOrAdd(att);
    // -1: the glyph takes the start mark's attribute and so the box face.
    (void)attr;
    return InsertMarks(line, index, start, end, relayout, -1, undo);
}

// ---- references ----

void TCField_Ref::Compute(TCLine* line, int index)
{
    if (GetParamLength() < kParamSize)
        return;
    CZelDoc* doc = line ? TCPosition(line, 0).GetDocument() : GetDocument();
    const int32_t source = GetSource(), what = GetWhat(), target = GetTargetId();
    // Turns a place into the number to show, with -1 for an invalid place. For what 1 and 2 the
    // number is 0, which still tells a found target from a missing one.
    auto numberAt = [&](const TCPosition& p) -> int {
        if (!p.IsValid())
            return -1;
        switch (what) {
        case 1:
        case 2: return 0;
        case 3: return p.GetLineNumberOnPage();
        case 4: return p.GetLineNumber();
        default: return uint16_t(p.GetPageNumber(true));
        }
    };
    int number = -1;
    // Target -1 means the field's own place. Without a line, the document's caret stands in for
    // it.
    if (source == kSourceField && target == -1) {
        TCPosition p(line, index);
        if (!line && doc && doc->m_caret)
            p.TakeCaretPosition(doc->m_caret);
        number = numberAt(p);
    } else if (source == kSourceField) {
        // While a generated text updates its references, the places come from one walk.
        TCLine* place = nullptr;
        int placeIndex = 0;
        TCPosition p;
        // During such a walk there is no second search: a target the walk does not know leaves
        // number at -1. For what 5 the number goes unused, since the text comes from the target
        // itself.
        if (const TCRefTargets* targets = TCRefTargets::Current(); targets && what != 5) {
            if (targets->Field(uint32_t(target), place, placeIndex))
                number = numberAt(TCPosition(place, placeIndex));
        } else if (doc && p.SetToFieldStart(uint32_t(target), doc)) {
            number = numberAt(p);
        }
    } else if (source == kSourceBookmark) {
        TCLine* place = nullptr;
        int placeIndex = 0;
        TCRange marks;
        if (const TCRefTargets* targets = TCRefTargets::Current(); targets && what != 5) {
            if (targets->Bookmark(uint16_t(target), place, placeIndex))
                number = numberAt(TCPosition(place, placeIndex));
        } else if (doc && FindBookmarkRange(doc, uint16_t(target), marks)) {
            number = numberAt(marks.m_start);
        }
    } else if (source == kSourceNone) {
        number = 0;
    }
    QString text;
    // A missing target gives an empty text here, not the missing-reference string, which is only
    // for numbers.
    if (what == 5) {
        if (!doc)
            return;
        if (source == kSourceField) {
            if (TCField* f = doc->GetFieldArray() ? doc->GetFieldArray()->FindById(uint32_t(target)) : nullptr)
                text = f->GetResultText();
        } else if (source == kSourceBookmark && doc->GetTypesetInfo()) {
            TCRange marks;
            if (TCBookmark* b = doc->GetTypesetInfo()->GetBookmarks().FindById(uint16_t(target));
                b && FindBookmarkRange(doc, b->m_id, marks)) {
                // The bookmark's stored ends are moved to where its marks stand now, before
                // GetText is asked for the text.
                b->m_start.Set(marks.m_start.GetLine(), uint16_t(marks.m_start.GetIndex()));
                b->m_end.Set(marks.m_end.GetLine(), uint16_t(marks.m_end.GetIndex()));
                text = b->GetText();
            }
        }
    } else if (number == -1) {
        text = fw::LoadResourceString(kIdsMissingReference);
    } else {
        text = FormatNumberInStyle(number, GetStyle()).left(128);
    }
    SetResultText(text);
}

// Jumps to the target only when force is set and the parameters are complete; otherwise it answers
// 0 after the base class has had its turn.
int TCField_Ref::OnActivate(TCViewInterface* view, TCCaret* caret, int force)
{
    TCField::OnActivate(view, caret, force);
    if (!caret || !force || GetParamLength() < kParamSize)
        return 0;
    TCZelOp* op = caret->m_owner;
    CZelDoc* doc = op && op->GetDocument() ? op->GetDocument() : GetDocument();
    if (!doc)
        return 0;
    const int32_t target = GetTargetId();
    switch (GetSource()) {
    case kSourceBookmark: {
        TCBkMkArray* marks = doc->GetTypesetInfo() ? &doc->GetTypesetInfo()->GetBookmarks() : nullptr;
        const TCBookmark* b = marks ? marks->FindById(uint16_t(target)) : nullptr;
        return b && op ? marks->GoToBookmark(op, b->m_name) : 0;
    }
    case kSourceField: {
        // The caret goes just before the field's start mark; a missing field still answers 1.
        TCPosition p;
        if (p.SetToFieldStart(uint32_t(target), doc) && p.GetLine()) {
            caret->HideCaret();
            caret->SetPosition(p.GetLine(), p.GetIndex(), TCCaret::kText);
            if (op)
                op->EnsureCaretVisible(caret->m_line, caret->m_index, TCBkMkArray::kCaretScrollCode, 0);
            caret->ShowCaret();
        }
        return 1;
    }
    default: return 0;
    }
}

int TCField_Ref::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    if (Refused(line))
        return 0;
    // Passing the line and index lets a reference to itself be numbered from its own place instead
    // of the caret's.
    Compute(line, index);
    return TCField::Update(op, line, index, undo);
}
