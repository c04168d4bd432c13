// The form fields' property dialogs: the records filled from a field, run through the dialog
// runner, and applied back (name made unique, the result following the values).
#include "fields/formdialogs.h"

#include "docfile/zeldoc.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "model/scriptlist.h"

// A null document, or one without a script list, gives an empty list. The walk ends at position -1
// and passes over a position whose item is null, so the names come out in list order.
QStringList ScriptNamesOf(CZelDoc* doc)
{
    QStringList names;
    TCScriptList* list = doc ? doc->GetScriptList() : nullptr;
    if (!list)
        return names;
    for (int pos = list->GetFirstPosition(); pos != -1;)
        if (TCScriptItem* item = list->GetNextItem(pos))
            names << item->m_name;
    return names;
}

void TCListFieldDlg::Add(const QString& text)
{
    if (!CanAdd(text))
        return;
    // With a selection the new item goes right after it, otherwise at the end: of three items with
    // item 0 selected it lands at 1, with none selected at 3. It then becomes the selection, so
    // repeated adds keep their order.
    const int at = selected >= 0 ? selected + 1 : int(items.size());
    items.insert(at, text.left(kMaxItemUnits));
    selected = at;
}

void TCListFieldDlg::Replace(const QString& text)
{
    // CanReplace covers the empty text and the missing selection but not the upper bound, which is
    // tested here before indexing.
    if (!CanReplace(text) || selected >= items.size())
        return;
    items[selected] = text.left(kMaxItemUnits);
}

void TCListFieldDlg::Delete()
{
    if (selected < 0 || selected >= items.size())
        return;
    items.removeAt(selected);
    // Deleting item 0 leaves -1 even when items remain, so the next Add appends at the end.
    selected = selected - 1; // the item before, none after the first
}

void TCListFieldDlg::MoveUp()
{
    // The first item has nothing above it, so 0 stops here along with -1.
    if (selected <= 0 || selected >= items.size())
        return;
    items.swapItemsAt(selected, selected - 1);
    --selected;
}

void TCListFieldDlg::MoveDown()
{
    if (selected < 0 || selected + 1 >= items.size())
        return;
    items.swapItemsAt(selected, selected + 1);
    ++selected;
}

bool TCListFieldDlg::CanClose() const
{
    if (!items.isEmpty())
        return true;
    ShowResourceMessage(kIdsEmptyList, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return false;
}

namespace {

// A field without a document counts as editable; only the document's read-only flag keeps the
// dialogs from opening.
bool Editable(const TCField& f)
{
    return !(f.GetDocument() && (f.GetDocument()->m_flags & CZelDoc::kReadOnly));
}

// The dialog edits this copy, so the field keeps its values until the dialog returns OK.
template <class Record>
void FillBase(const TCField& f, Record& r)
{
    r.name = f.GetName();
    r.activateScript = f.GetSecondText();
    r.deactivateScript = f.GetThirdText();
    r.scripts = ScriptNamesOf(f.GetDocument());
}

// The name made unique against the document's other fields, then the script names.
template <class Record>
void ApplyBase(TCField& f, const Record& r, bool deactivation)
{
    // The name has to be in the field first, because MakeUniqueName is given the field and not a
    // name.
    f.SetName(r.name);
    if (CZelDoc* doc = f.GetDocument(); doc && doc->GetFieldArray())
        doc->GetFieldArray()->MakeUniqueName(f);
    f.SetSecondText(r.activateScript);
    if (deactivation)
        f.SetThirdText(r.deactivateScript);
}

} // namespace

int TCField_Button::OnOption()
{
    if (!Editable(*this))
        return 0;
    TCButtonFieldDlg r;
    FillBase(*this, r);
    r.caption = m_caption;
    if (fw::ui::RunDialog(TCButtonFieldDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    m_caption = r.caption;
    // The result is the caption with a space on either side; m_caption itself stays unpadded, so
    // the padding does not grow with each edit.
    SetResultText(QStringLiteral(" ") + m_caption + QStringLiteral(" "));
    // False leaves the field's third text alone.
    ApplyBase(*this, r, false);
    return 1;
}

int TCField_Check::OnOption()
{
    if (!Editable(*this))
        return 0;
    TCCheckFieldDlg r;
    FillBase(*this, r);
    r.checked = m_state != 0;
    if (fw::ui::RunDialog(TCCheckFieldDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    // Going through SetStatusOfCheck changes the glyph in the result together with the state.
    SetStatusOfCheck(r.checked ? 1 : 0);
    ApplyBase(*this, r, true);
    return 1;
}

int TCField_List::OnOption()
{
    if (!Editable(*this))
        return 0;
    TCListFieldDlg r;
    FillBase(*this, r);
    for (const QString& item : m_items)
        r.items << item;
    r.selected = r.items.isEmpty() ? -1 : 0;
    if (fw::ui::RunDialog(TCListFieldDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    m_items.assign(r.items.begin(), r.items.end());
    // The list may come back shorter: with m_selected at 4 and three items left, the choice falls
    // back to item 0.
    if (m_selected >= m_items.size())
        m_selected = 0;
    SetResultText(SelectionText());
    ApplyBase(*this, r, true);
    return 1;
}

int TCField_String::OnOption()
{
    if (!Editable(*this))
        return 0;
    TCStringFieldDlg r;
    FillBase(*this, r);
    // A result equal to the prompt counts as nothing entered, so the content starts empty. After
    // OK an empty content turns into the prompt again, by then the edited one.
    r.content = m_result == m_prompt ? QString() : m_result;
    r.prompt = m_prompt;
    if (fw::ui::RunDialog(TCStringFieldDlg::kTemplateId, r) != fw::IDOK)
        return 0;
    m_prompt = r.prompt;
    SetResultText(r.content.isEmpty() ? m_prompt : r.content);
    ApplyBase(*this, r, true);
    m_explicit = true;
    return 1;
}
