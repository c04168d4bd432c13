// Inserting fields by kind (automation and the view commands) and the HTML import's field marks.
#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "fields/datefields.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "fields/mergefields.h"
#include "model/line.h"
#include "model/linelist.h"

namespace {

// Adds new fields to a document and returns the field's id, or 0 when nothing was inserted. The
// functions for one kind build the field object, set or compute its content and pass it to
// InsertNamed, which inserts it through the field array and reports it to a running macro
// recording. Import works in two steps instead: InsertImportedField registers the field and puts
// the start mark into the line, and once the text stands behind it, TCField_Hyper::FinishImport
// adds the end mark and walks back to the start mark, turning the text between into the link's
// result.
constexpr int kMacroInsertTimeDate = 8457;
constexpr int kMacroInsertHyperText = 8458;
constexpr int kMacroInsertPageNumber = 8459;
constexpr int kMacroInsertReference = 8460;

// Owns the field by value, so one the array does not take over is destroyed on return. A macro of
// 0 means the insertion is not recorded.
uint16_t InsertNamed(const TCPosition& at, std::unique_ptr<TCField> field, const QString& name, int macro)
{
    CZelDoc* doc = at.GetDocument();
    if (!at.IsValid() || !doc || !doc->GetFieldArray())
        return 0;
    field->SetName(name);
    const uint16_t id = doc->GetFieldArray()->InsertField(field, at, true, -1, 0);
    auto& s = EditingServices();
    // Recorded after success only. Both callbacks may be unset, so each is tested before its call.
    if (id && macro && s.macroRecording && s.macroRecording() && s.recordMacroText)
        s.recordMacroText(macro, name);
    return id;
}

// The retry names of an imported field: "%s_%04d" from the entry count on.
uint16_t AddImported(TCFieldArray& fields, std::unique_ptr<TCField>& field)
{
    if (field->GetName().isEmpty())
        field->SetName(QStringLiteral("FIELD") + QString::number(fields.GetSize()));
    const QString base = field->GetName();
    // AddField takes the owning pointer by reference, so the retries rename through this plain
    // one; they rely on a refused field staying alive in the caller's pointer.
    TCField* raw = field.get();
    uint16_t id = fields.AddField(field);
    // Up to 0x10000 names are tried, each built from the base so that suffixes don't pile up: with
    // 12 entries "Link" becomes "Link_0012", then "Link_0013". If all are refused, the result is
    // 0.
    for (int n = fields.GetSize(); !id && n < fields.GetSize() + 0x10000; ++n) {
        raw->SetName(base + QStringLiteral("_%1").arg(n, 4, 10, QLatin1Char('0')));
        id = fields.AddField(field);
    }
    return id;
}

bool IsText(const TCCharNode& n) { return n.kind == 0 || n.kind == 5 || n.kind == 7 || n.kind == 8 || n.kind == 9; }

} // namespace

uint16_t InsertTimeDateField(const TCPosition& at)
{
    return InsertNamed(at, std::make_unique<TCField_TimeDate>(at.GetDocument()), QStringLiteral("TimeDate"),
                       kMacroInsertTimeDate);
}

uint16_t InsertHyperTextField(const TCPosition& at, uint32_t kind, const QString& shown, const QString& address,
                              const QString& picturePath, const QString& target)
{
    return InsertNamed(at, std::make_unique<TCField_Hyper>(at.GetDocument(), kind, shown, address, picturePath, target),
                       QStringLiteral("HyperText"), kMacroInsertHyperText);
}

uint16_t InsertPageNumberField(const TCPosition& at, int32_t style)
{
    // Source 0 with no target: the page of the field's own place.
    auto ref = std::make_unique<TCField_Ref>(at.GetDocument(), 0, 0, style, -1);
    // Computed before InsertNamed, because the move leaves ref empty.
    ref->Compute(at.GetLine(), at.GetIndex());
    return InsertNamed(at, std::move(ref), QStringLiteral("RefField"), kMacroInsertPageNumber);
}

uint16_t InsertReferenceField(const TCPosition& at, int32_t source, int32_t what, int32_t style, int32_t target)
{
    // The target is narrowed to 16 bits, the width of a field id, so -1 arrives as 65535 and not
    // as the "no target" of a page number field.
    auto ref = std::make_unique<TCField_Ref>(at.GetDocument(), source, what, style, int32_t(uint16_t(target)));
    ref->Compute(at.GetLine(), at.GetIndex());
    return InsertNamed(at, std::move(ref), QStringLiteral("Ref"), kMacroInsertReference);
}

uint16_t InsertHTMLContainerField(const TCPosition& at, const QString& html, const QString& leading, uint16_t flags)
{
    auto box = std::make_unique<TCField_HTMLContainer>(at.GetDocument());
    box->Set(html, leading, flags);
    return InsertNamed(at, std::move(box), QStringLiteral("HTMLContainer"), 0);
}

uint16_t InsertImportedField(CZelDoc* doc, std::unique_ptr<TCField>& field, TCLine* line, int index)
{
    // Checked before anything changes; an index equal to the character count is valid and appends.
    if (!doc || !line || !field || !doc->GetFieldArray() || index < 0 || index > line->GetCharCount())
        return 0;
    TCField* raw = field.get();
    const uint16_t id = AddImported(*doc->GetFieldArray(), field);
    if (!id)
        return 0;
    // Kind 4 is a field mark and 0x01 makes it the start; the id ties the mark to its array entry,
    // which is why the field is registered first.
    TCCharNode mark{4, uint8_t(0x01 | raw->MarkFlagBits()), 0, id};
    if (doc->m_caret)
        mark.attr = doc->m_caret->GetInputAttrIndex(false);
    line->GetNodes()->InsertAt(index, mark);
    MarkLineRelayout(line);
    // A caret in this line moves behind the mark, so text typed or imported there falls inside the
    // field.
    if (doc->m_caret && doc->m_caret->m_line == line)
        doc->m_caret->m_index = uint16_t(index + 1);
    return id;
}

bool HasHyperOfKind5(const TCFieldArray& fields)
{
    // Empty slots need no test of their own, since dynamic_cast of a null pointer gives null.
    for (int i = 0; i < fields.GetSize(); ++i)
        if (auto* h = dynamic_cast<TCField_Hyper*>(fields.GetAt(i)); h && h->m_linkKind == TCField_Hyper::kPageTop)
            return true;
    return false;
}

// Needs the start mark to be in place already. Returns false, with the line untouched, on a null
// argument or an index outside the line.
bool TCField_Hyper::FinishImport(CZelDoc* doc, TCLine* line, int index)
{
    if (!doc || !line || index < 0 || index > line->GetCharCount())
        return false;
    const uint8_t bits = MarkFlagBits();
    TCCharNode end{4, uint8_t(0x02 | bits), 0, GetId()};
    if (doc->m_caret)
        end.attr = doc->m_caret->GetInputAttrIndex(false);
    line->GetNodes()->InsertAt(index, end);
    MarkLineRelayout(line);
    // Back to the start mark, across the lines before: text becomes the link's result.
    QString shown;
    TCLine* l = line;
    int i = index - 1;
    // The guard bounds the walk, counting line changes as well as nodes.
    for (int guard = 0; l && guard < (1 << 24); ++guard) {
        // An empty previous line gives i = -1 and is skipped on the next round; a line without an
        // owner or predecessor ends the walk.
        if (i < 0) {
            l = l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr;
            if (l)
                i = l->GetCharCount() - 1;
            continue;
        }
        TCCharNode* n = l->GetNodes()->At(i);
        if (n->kind == 4 && (n->flags & 0x01))
            break;
        // Plain text and existing result text join the link; other marks, and nodes with 0x20,
        // stay as they are and add nothing to the shown text.
        if (IsText(*n) || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20))) {
            n->kind = 4;
            n->flags = uint8_t(0x04 | bits);
            const auto ch = char16_t(n->value & 0xFFFF);
            // Prepending restores reading order, as the walk runs backwards. A no-break space
            // becomes a plain space in the text, while the node keeps its value.
            shown.prepend(ch == 0xA0 ? QChar(u' ') : QChar(ch));
            MarkLineRelayout(l);
        }
        --i;
    }
    m_shownText = shown;
    m_result = shown;
    if (doc->m_caret && doc->m_caret->m_line == line)
        doc->m_caret->m_index = uint16_t(index + 1);
    return true;
}
