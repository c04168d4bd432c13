// The field methods: fields inserted at the caret, form fields read and changed by name, the
// whole-document updates, the list of a document's fields a script walks, and the few insertions
// of the same family (a symbol from a character map, a style, the zoom presets).
#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/editstate.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/fieldcollect.h"
#include "fields/formfields.h"
#include "model/frame.h"
#include "framework/records.h"
#include "model/fonttable.h"
#include "model/line.h"
#include "model/style.h"
#include "outside/fontsvc/fontsvc.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

using namespace automation;

namespace automation {
bool& FieldNameDisplay()
{
    static bool on = false;
    return on;
}
bool& HtmlContainerVisible()
{
    static bool on = false;
    return on;
}
} // namespace automation

namespace {

constexpr uint32_t kCharacterMapGroup = 8622;
constexpr int kZoomCommandBase = 4699;

// ---- the collector ----

// At most one list at a time; it names its document by serial so that a closed document's list
// is never read (it points into the document).
struct Collector {
    std::unique_ptr<TCFieldCollectWalker> walker;
    int32_t serial = 0;
};
Collector& TheCollector()
{
    static Collector c;
    return c;
}

TCFieldCollectWalker* LiveCollector()
{
    Collector& c = TheCollector();
    if (c.walker && !TC_IF::DocumentFromDocId(c.serial))
        c.walker.reset();
    return c.walker.get();
}

QVariant FI_GetFieldInfo(TC_IF&, QVariantList& a)
{
    Collector& c = TheCollector();
    c.walker.reset();
    Resolved r = Resolve(I4(a, 0));
    if (!r.doc || !r.doc->GetFieldArray())
        return Bool(false);
    c.walker = std::make_unique<TCFieldCollectWalker>(r.doc);
    c.serial = r.doc->GetSerial();
    return Bool(c.walker->FieldCount() + c.walker->FrameCount() > 0);
}

QVariant FI_ReleaseFieldInfo(TC_IF&, QVariantList&)
{
    const bool had = LiveCollector() != nullptr;
    TheCollector().walker.reset();
    return Bool(had);
}

QVariant FI_GetFieldCount(TC_IF&, QVariantList&)
{
    TCFieldCollectWalker* w = LiveCollector();
    return Long(w ? w->FieldCount() : 0);
}

// Charts count only while active in place, which embedded objects never are here.
QVariant FI_GetChartCount(TC_IF&, QVariantList&) { return Long(0); }

QVariant FI_GetFieldName(TC_IF&, QVariantList& a)
{
    TCFieldCollectWalker* w = LiveCollector();
    QString name;
    uint32_t id = 0;
    const int index = I4(a, 0);
    if (!w || index < 0 || index >= w->FieldCount() || !w->FieldAt(index, name, id)) {
        name.clear();
        id = 0;
    }
    Out(a, 1, int32_t(id));
    return name;
}

// No embedded object is active in place here, so no chart hands out its interface.
QVariant FI_GetChartDispatch(TC_IF&, QVariantList&)
{
    const TCDispatchEntry* e = DispatchEntryByName("FI_GetChartDispatch");
    return e ? TC_IF::FailureValue(*e) : QVariant();
}
QVariant FI_RefreshChartData(TC_IF&, QVariantList&) { return Bool(false); }

// ---- fields by name ----

struct Named {
    Resolved r;
    TCField* field = nullptr;
};

Named FindNamed(const QVariantList& a)
{
    Named n;
    n.r = Resolve(I4(a, 0));
    if (n.r.doc && n.r.doc->GetFieldArray())
        n.field = n.r.doc->GetFieldArray()->FindByName(Str(a, 1));
    return n;
}

// A setter: the change, then the field's shown result refreshed; nothing for an unknown name.
template <typename Change>
QVariant SetNamed(QVariantList& a, Change change)
{
    Named n = FindNamed(a);
    if (n.field) {
        change(*n.field);
        TCFieldArray::UpdateFieldByName(n.r.doc, Str(a, 1));
    }
    return {};
}

QVariant FieldGetFieldType(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    return Long(n.field ? int32_t(n.field->GetKindTag()) : 0);
}

QVariant FieldIsFormField(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    return Long(n.field ? n.field->IsFormField() : 0);
}

QVariant FieldHasOptionDialog(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    return Bool(n.field && n.field->IsFormField() != 0);
}

// The option dialog runs as the program's dialogs do; a client's window cannot own it here.
QVariant FieldOnOption(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    if (n.field && n.field->HasOptionDialog())
        n.field->OnOption();
    return {};
}

QVariant FieldGetContentsOfString(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    return n.field ? n.field->GetResultText() : QString();
}

// An unknown document or name answers as a field without the value would (0, -1).
QVariant FieldGetStatusOfCheck(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    return Bool(n.field && n.field->GetStatusOfCheck() != 0);
}

QVariant FieldGetIndexOfList(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    return Long(n.field ? n.field->GetIndexOfList() : -1);
}

QVariant FieldUpdate(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    if (!n.r.doc)
        return Bool(false);
    return Bool(TCFieldArray::UpdateFieldByName(n.r.doc, Str(a, 1)) != 0);
}

QVariant FieldSetMacro(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    if (!n.field)
        return Bool(false);
    n.field->SetSecondText(Str(a, 2));
    n.field->SetThirdText(Str(a, 3));
    return Bool(true);
}

QVariant GetFieldID(TC_IF&, QVariantList& a)
{
    Named n = FindNamed(a);
    return Long(n.field ? int32_t(n.field->GetId()) : 0);
}

QVariant SetFieldName(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCField* f = r.doc && r.doc->GetFieldArray() && I4(a, 1) > 0 ? r.doc->GetFieldArray()->FindById(uint32_t(I4(a, 1)))
                                                                   : nullptr;
    if (!f)
        return Bool(false);
    f->SetName(Str(a, 2));
    return Bool(true);
}

// ---- whole-document operations ----

QVariant UpdateAllField(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (r.doc && !(r.doc->m_flags2 & CZelDoc::kOwnReadOnly))
        TCFieldArray::UpdateAllFields(r.doc);
    return {};
}

QVariant SetHTMLContainerVisible(TC_IF&, QVariantList& a)
{
    HtmlContainerVisible() = a.at(1).toInt() != 0;
    MacroRecordSetHTMLContainerVisible(a.at(1).toInt() != 0 ? 1 : 0);
    return {};
}

QVariant FI_ShowRecName(TC_IF& o, QVariantList& a)
{
    FieldNameDisplay() = a.at(0).toInt() != 0;
    QVariantList active{-1};
    UpdateAllField(o, active);
    return Bool(true);
}

// Bulk import on or off: program edits, no undo and the table bulk mode follow the value; the
// table-arrangement pause keeps its own.
QVariant InitImportProc(TC_IF&, QVariantList& a)
{
    const bool on = a.at(1).toInt() != 0;
    TCEditState& s = EditState();
    s.programEdit = on;
    s.bulkLoad = on;
    s.tableBulk = on;
    Resolved r = Resolve(I4(a, 0));
    if (TCTableManager* tables = r.op ? r.op->GetTableManager() : nullptr)
        tables->m_calculation = 0;
    return {};
}

// ---- insertion at the caret ----

// The caret as a text position (a selection collapses to it); invalid without a caret line.
TCPosition CaretPosition(const Resolved& r)
{
    if (!r.caret || !r.caret->m_line)
        return {};
    r.caret->SetPosition(r.caret->m_line, r.caret->m_index, TCCaret::kText);
    TCPosition at(r.caret->m_line, r.caret->m_index);
    return at;
}

// After an insertion the caret goes past the new field's end mark.
bool CaretAfterField(const Resolved& r, const TCPosition& from, uint16_t id)
{
    TCLine* line = from.GetLine();
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    for (int index = from.GetIndex(); line; line = line == last ? nullptr : line->GetNextRaw(), index = 0) {
        const TCCharNodeArray* nodes = line->GetNodes();
        for (int i = index; nodes && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = nodes->GetData()[i];
            if (n.kind == 4 && (n.flags & 0x02) && n.value == id) {
                r.caret->SetPosition(line, i + 1, TCCaret::kText);
                return true;
            }
        }
    }
    return false;
}

template <typename Insert>
QVariant InsertAtCaret(QVariantList& a, Insert insert)
{
    Resolved r = Resolve(I4(a, 0));
    TCPosition at = CaretPosition(r);
    if (!at.IsValid())
        return Bool(false);
    const uint16_t id = insert(at);
    if (!id)
        return Bool(false);
    return Bool(CaretAfterField(r, at, id));
}

// A hyperlink: the caret's place is kept as a key (paragraph and offset) across the insertion's
// relayout, which may break the caret's line anew, and the end mark is looked for from there.
QVariant InsertHyperText(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCPosition at = CaretPosition(r);
    if (!at.IsValid())
        return Bool(false);
    TCPositionKey key;
    const bool keyed = key.Set(r.doc, at.GetLine()->GetFrame(), at.GetLine(), at.GetIndex()) != 0;
    const uint16_t id = InsertHyperTextField(at, uint32_t(I4(a, 1)), Str(a, 2), Str(a, 3), Str(a, 4), Str(a, 5));
    if (!id)
        return Bool(false);
    TCLine* line = nullptr;
    int index = 0;
    if (keyed && key.Resolve(r.doc, line, index, true) && line)
        at = TCPosition(line, index);
    return Bool(CaretAfterField(r, at, id));
}

// An HTML container: the caret goes past the end of the field that follows the position; when
// none follows there, the position steps one character on and tries once more.
QVariant InsertHTMLContainer(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCPosition at = CaretPosition(r);
    if (!at.IsValid())
        return Bool(false);
    if (!InsertHTMLContainerField(at, Str(a, 1), Str(a, 2), uint16_t(I2(a, 3))))
        return Bool(false);
    TCPosition end = at;
    bool moved = end.MoveToEndOfField(true);
    if (!moved) {
        end = at;
        moved = end.MoveToNextCharacter(false) != kStepNone && end.MoveToEndOfField(true);
    }
    if (moved)
        r.caret->SetPosition(end.GetLine(), end.GetIndex(), TCCaret::kText);
    return Bool(moved);
}

// The four form fields: only with a caret; the name the field got (unique), or "".
template <typename Field>
QVariant InsertFormField(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    if (!r.caret || r.caret->m_mode == TCCaret::kNone || !r.doc || !r.doc->GetFieldArray())
        return QString();
    TCPosition at = CaretPosition(r);
    if (!at.IsValid())
        return QString();
    std::unique_ptr<TCField> field = std::make_unique<Field>(r.doc);
    field->SetName(Str(a, 1));
    TCField* raw = field.get();
    const uint16_t id = r.doc->GetFieldArray()->InsertField(field, at, true, -1, 0);
    if (!id)
        return QString();
    CaretAfterField(r, at, id);
    return raw->GetName();
}

QVariant InsertCharacterMap(TC_IF& o, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCUndoManager* undo = r.doc ? r.doc->m_undoManager : nullptr;
    if (!r.op)
        return Bool(false);
    const int previous = undo ? undo->SetGroupMode(1, kCharacterMapGroup) : 0;
    auto font = [&](const QString& face) {
        const TCDispatchEntry* e = DispatchEntryByName("Font");
        QVariantList out;
        if (e)
            o.Call(e->dispid, {I4(a, 0), face, I2(a, 3)}, out);
    };
    font(Str(a, 1));
    const bool ok = r.op->InsertChar(uint16_t(I2(a, 4)), 0, 0);
    if (ok)
        font(Str(a, 2));
    if (undo)
        undo->SetGroupMode(previous, kCharacterMapGroup);
    return Bool(ok);
}

QVariant SetZoomType(TC_IF& o, QVariantList& a)
{
    const int type = I2(a, 1);
    if (type < 1 || type > 15)
        return Bool(false);
    return Bool(o.SendViewCommand(I4(a, 0), kZoomCommandBase + type) != 0);
}

// ---- a style from its fields ----

// The font table's entry for a face that fontsvc knows; -1 for another face.
int FontIndexOfFace(CZelDoc* doc, const QString& face)
{
    TCFontArray* fonts = doc->GetFontArray();
    const uint8_t* e = face.isEmpty() ? nullptr : FsGetFontEntry(reinterpret_cast<const char16_t*>(face.utf16()));
    if (!fonts || !e)
        return -1;
    TCFontEntry entry(e);
    return fonts->FindOrAddFontEntry(&entry);
}

uint16_t StyleIdOfName(const TCStyleAttArray& styles, const QString& name)
{
    const TCStyleAtt* s = name.isEmpty() ? nullptr : styles.FindByName(name);
    return s ? s->m_id : 0;
}

// The 24 values go into the style's attribute records byte by byte, where the style's owner
// keeps them; a style of that name takes them and keeps its id.
QVariant InsertStyleSheet(TC_IF&, QVariantList& a)
{
    Resolved r = Resolve(I4(a, 0));
    TCStyleAttArray* styles = r.doc ? r.doc->GetStyleAttArray() : nullptr;
    if (!styles || !r.doc->GetFontArray())
        return Bool(false);
    auto style = std::make_unique<TCStyleAtt>();
    style->SetDefault();
    style->m_option = a.at(1).toInt() != 0 ? 0 : 1;
    style->m_name = Str(a, 2);
    style->m_next = StyleIdOfName(*styles, Str(a, 3));
    style->m_parent = StyleIdOfName(*styles, Str(a, 4));

    fw::RecordBuffer para(TCParaAtt::kSize);
    style->m_para.att.Write(para, 0);
    uint8_t flags0 = uint8_t((I2(a, 5) & 0xFF) | (para.data()[0] & 0xF0));
    flags0 = uint8_t(a.at(6).toInt() ? flags0 | 0x80 : flags0 & ~0x80);
    flags0 = uint8_t(a.at(7).toInt() ? flags0 | 0x40 : flags0 & ~0x40);
    para.U8(0, flags0);
    para.U16(8, uint16_t(I2(a, 8)));
    para.U16(10, uint16_t(I2(a, 9)));
    para.U16(12, uint16_t(I2(a, 10)));
    para.U16(2, uint16_t(I2(a, 11)));
    para.U16(4, uint16_t(I2(a, 12)));
    para.U16(6, uint16_t(I2(a, 13)));
    style->m_para.att = TCParaAtt(para.data());

    fw::RecordBuffer text(TCTextAtt::kSize);
    style->m_textAtt.Write(text, 0);
    text.U16(20, uint16_t(I2(a, 14)));
    text.U8(14, uint8_t(I2(a, 15)));
    text.U8(15, uint8_t(I2(a, 15)));
    text.U16(18, uint16_t(I2(a, 16)));
    text.U32(32, uint32_t(I4(a, 17)));
    text.U32(28, uint32_t(I4(a, 18)));
    text.U16(12, uint16_t(I2(a, 19)));
    style->m_hangulFace = Str(a, 20);
    style->m_latinFace = Str(a, 21);
    if (const int face = FontIndexOfFace(r.doc, Str(a, 20)); face >= 0)
        text.U16(0, uint16_t(face));
    if (const int face = FontIndexOfFace(r.doc, Str(a, 21)); face >= 0)
        text.U16(2, uint16_t(face));
    text.U16(6, uint16_t(I2(a, 22)));
    text.U16(8, uint16_t(I2(a, 22)));
    style->m_textAtt = TCTextAtt(text.data());
    style->m_textMask = uint32_t(I4(a, 23));
    style->m_para.mask = uint32_t(I4(a, 24));

    const uint16_t id = styles->AddOrUpdateStyle(*style);
    if (!id)
        return Bool(false);
    if (TCStyleAtt* stored = styles->FindById(id); stored && stored->m_next == id)
        stored->m_next = 0;
    return Bool(true);
}

const TCFamilyMethod kMethods[] = {
    {"FI_GetFieldInfo", &FI_GetFieldInfo},
    {"FI_ReleaseFieldInfo", &FI_ReleaseFieldInfo},
    {"FI_GetFieldCount", &FI_GetFieldCount},
    {"FI_GetChartCount", &FI_GetChartCount},
    {"FI_GetFieldName", &FI_GetFieldName},
    {"FI_GetChartDispatch", &FI_GetChartDispatch},
    {"FI_RefreshChartData", &FI_RefreshChartData},
    {"FI_ShowRecName", &FI_ShowRecName},
    {"FieldGetFieldType", &FieldGetFieldType},
    {"FieldIsFormField", &FieldIsFormField},
    {"FieldHasOptionDialog", &FieldHasOptionDialog},
    {"FieldOnOption", &FieldOnOption},
    {"FieldGetContentsOfString", &FieldGetContentsOfString},
    {"FieldGetStatusOfCheck", &FieldGetStatusOfCheck},
    {"FieldGetIndexOfList", &FieldGetIndexOfList},
    {"FieldSetContentsOfString",
     [](TC_IF&, QVariantList& a) { return SetNamed(a, [&](TCField& f) { f.SetResultText(Str(a, 2)); }); }},
    {"FieldSetStatusOfCheck",
     [](TC_IF&, QVariantList& a) { return SetNamed(a, [&](TCField& f) { f.SetStatusOfCheck(a.at(2).toInt() != 0); }); }},
    {"FieldSetIndexOfList",
     [](TC_IF&, QVariantList& a) { return SetNamed(a, [&](TCField& f) { f.SetIndexOfList(I4(a, 2)); }); }},
    {"FieldResetList", [](TC_IF&, QVariantList& a) { return SetNamed(a, [](TCField& f) { f.ResetList(); }); }},
    {"FieldDeleteItem", [](TC_IF&, QVariantList& a) { return SetNamed(a, [&](TCField& f) { f.DeleteItem(I4(a, 2)); }); }},
    {"FieldAddItemToList",
     [](TC_IF&, QVariantList& a) { return SetNamed(a, [&](TCField& f) { f.AddItemToList(I4(a, 2), Str(a, 3)); }); }},
    {"FieldAddItemsToList",
     [](TC_IF&, QVariantList& a) { return SetNamed(a, [&](TCField& f) { f.AddItemsToList(Str(a, 2)); }); }},
    {"FieldUpdate", &FieldUpdate},
    {"FieldSetMacro", &FieldSetMacro},
    {"GetFieldID", &GetFieldID},
    {"SetFieldName", &SetFieldName},
    {"UpdateAllField", &UpdateAllField},
    {"SetHTMLContainerVisible", &SetHTMLContainerVisible},
    {"InitImportProc", &InitImportProc},
    {"InsertTimeDate", [](TC_IF&, QVariantList& a) { return InsertAtCaret(a, [](const TCPosition& at) { return InsertTimeDateField(at); }); }},
    {"InsertHyperText", &InsertHyperText},
    {"InsertPageNumber", [](TC_IF&, QVariantList& a) {
         return InsertAtCaret(a, [](const TCPosition& at) { return InsertPageNumberField(at, 0); });
     }},
    {"InsertReference", [](TC_IF&, QVariantList& a) {
         return InsertAtCaret(a, [&](const TCPosition& at) { return InsertReferenceField(at, I4(a, 1), I4(a, 2), I4(a, 3), I2(a, 4)); });
     }},
    {"InsertHTMLContainer", &InsertHTMLContainer},
    {"FieldInsertStringField", &InsertFormField<TCField_String>},
    {"FieldInsertCheckField", &InsertFormField<TCField_Check>},
    {"FieldInsertListField", &InsertFormField<TCField_List>},
    {"FieldInsertButtonField", &InsertFormField<TCField_Button>},
    {"InsertCharacterMap", &InsertCharacterMap},
    {"SetZoomType", &SetZoomType},
    {"InsertStyleSheet", &InsertStyleSheet},
};

} // namespace

std::span<const TCFamilyMethod> FieldFamilyMethods() { return kMethods; }
