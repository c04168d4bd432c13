/*
 * Connects a view's presentation commands, by number, to code that carries them out and code that
 * sets their enabled and checked state. The switches work at three levels: flags of the whole
 * show, the record of the current page, and the items of the selected frames. The update code
 * reads the same places, so a check mark follows what a switch changed. Two longer commands run a
 * dialog and then open a template as a new document or copy its pages into the current one.
 */
#include "present/presentcommands.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/page.h"
#include "app/zelapp.h"
#include "caret/clipdata.h"
#include "caret/documentclip.h"
#include "docfile/doctemplate.h"
#include "editing/inputservices.h"
#include "framework/ui/dialogrunner.h"
#include "layout/opendocs.h"
#include "layout/pagerange.h"
#include "model/pagearray.h"
#include "model/style.h"
#include "present/presentdlg.h"
#include "present/presentstyles.h"
#include "view/viewhosts.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "view/zelview.h"

namespace {

bool ReadOnly(const CZelDoc* doc) { return (doc->m_flags & CZelDoc::kReadOnly) != 0; }
bool Web(const CZelDoc* doc) { return (doc->m_flags & CZelDoc::kWebLayout) != 0; }

// Gives null when there is no operation object, no current page or no CPresentPage in the page's
// settings, so callers test the result. The page keeps ownership of the record.
CPresentPage* CurrentShowRecord(CZelView& view)
{
    TCZelOp* op = view.GetZelOp();
    TCPage* page = op ? op->GetCurrentPage(false) : nullptr;
    return page ? dynamic_cast<CPresentPage*>(page->m_showSettings.get()) : nullptr;
}

std::vector<TCFrame*> SelectedFrames(CZelDoc* doc)
{
    return doc && doc->m_selection ? doc->m_selection->GetFrames() : std::vector<TCFrame*>{};
}

// Null for a frame without item settings or with settings of another type; the frame itself must
// not be null.
CPresentFrame* ItemOf(TCFrame* frame) { return dynamic_cast<CPresentFrame*>(frame->GetPresentation()); }

// The show switches of the commands: the bit of the flags word.
uint32_t SwitchBit(int id)
{
    switch (id) {
    case 4681: return CPresentObj::kAutoRun;
    case 4682: return CPresentObj::kRepeatRun;
    case 4683: return CPresentObj::kOpenRun;
    case 4685: return CPresentObj::kInvertAll;
    case 4686: return CPresentObj::kInvertBlack;
    // 0 tells both callers that the id is no show-wide switch, and they go on to the page and
    // frame commands.
    default: return 0;
    }
}

} // namespace

// Picks the opening tab from what is being worked on. Selected frames win over a text caret: with
// both the result is 3, with neither 0.
int PresentationSettingsTab(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    if (doc && doc->m_selection && doc->m_selection->GetCount() > 0)
        return 3;
    if (doc && doc->m_caret && doc->m_caret->m_mode == TCCaret::kText)
        return 2;
    return 0;
}

void OnPresentationSwitch(CZelView& view, int id)
{
    CZelDoc* doc = view.GetDocument();
    if (!doc || doc->IsMasterPageMode() || id < 4681 || id > 4689)
        return;
    CPresentObj* show = doc->GetPresentObj();
    if (const uint32_t bit = SwitchBit(id)) {
        if (!show)
            return;
        // The other inversion is cleared only when this one was switched on. With kInvertBlack
        // set, 4685 sets kInvertAll and clears kInvertBlack; a second 4685 leaves both off.
        show->m_flags ^= bit;
        // The two inversions exclude each other.
        if (bit == CPresentObj::kInvertAll && (show->m_flags & bit))
            show->m_flags &= ~CPresentObj::kInvertBlack;
        if (bit == CPresentObj::kInvertBlack && (show->m_flags & bit))
            show->m_flags &= ~CPresentObj::kInvertAll;
        return;
    }
    if (id == 4687) {
        const std::vector<TCFrame*> frames = SelectedFrames(doc);
        size_t with = 0;
        for (TCFrame* f : frames)
            with += ItemOf(f) ? 1 : 0;
        // Settings come off only when all selected frames have them; a mixed selection is filled
        // up first. With one of three frames set, the first click adds two and leaves the existing
        // one untouched, and the second removes all three. The empty test is needed because 0 of 0
        // would also count as all.
        if (!frames.empty() && with == frames.size()) {
            for (TCFrame* f : frames)
                f->SetPresentation(nullptr);
            return;
        }
        for (TCFrame* f : frames)
            if (!ItemOf(f)) {
                auto info = std::make_unique<CPresentFrameInfo>();
                info->SetFrameId(f->m_id);
                f->SetPresentation(std::move(info));
            }
        return;
    }
    if (id == 4688)
        if (CPresentPage* page = CurrentShowRecord(view))
            page->m_showOn = page->m_showOn ? 0 : 1;
}

void OnUpdatePresentationSwitch(CZelView& view, fw::ui::CmdUI& ui)
{
    CZelDoc* doc = view.GetDocument();
    if (!doc || doc->IsMasterPageMode() || ReadOnly(doc)) {
        ui.Enable(false);
        return;
    }
    const int id = ui.GetID();
    const CPresentObj* show = doc->GetPresentObj();
    if (const uint32_t bit = SwitchBit(id)) {
        ui.Enable(show != nullptr);
        ui.SetCheck(show && (show->m_flags & bit) ? 1 : 0);
        return;
    }
    // 4684 shows the page's m_transition and 4688 its m_showOn, both handed to SetCheck as stored.
    if (id == 4684 || id == 4688) {
        const CPresentPage* page = CurrentShowRecord(view);
        ui.Enable(page != nullptr);
        if (page)
            ui.SetCheck(id == 4688 ? page->m_showOn : page->m_transition);
        return;
    }
    // 4687 and 4689: the selected frames' item settings.
    const std::vector<TCFrame*> frames = SelectedFrames(doc);
    if (frames.empty()) {
        ui.Enable(false);
        return;
    }
    // effect starts at -2, for no item seen, takes the first item's effect and falls to -1 once
    // another differs: effects 3, 3, 5 give 3, 3, -1. Frames without settings are left out.
    int with = 0, effect = -2;
    for (TCFrame* f : frames)
        if (const CPresentFrame* item = ItemOf(f)) {
            ++with;
            effect = effect == -2 || effect == item->m_effect ? item->m_effect : -1;
        }
    if (id == 4687) {
        ui.Enable(true);
        // 0 for none, 1 for all and 2 for a mixed selection, the case in which the switch adds the
        // missing settings.
        ui.SetCheck(with == 0 ? 0 : with == int(frames.size()) ? 1 : 2);
        return;
    }
    ui.Enable(with > 0);
    if (with > 0)
        ui.SetCheck(effect);
}

QString NewPresentationTitle(const QString& templatePath)
{
    // The counter runs for the whole program, whichever template is used.
    static int counter = 0;
    QString base = templatePath.mid(std::max(templatePath.lastIndexOf(QLatin1Char('/')), templatePath.lastIndexOf(QLatin1Char('\\'))) + 1);
    if (const int dot = int(base.indexOf(QLatin1Char('.'))); dot >= 0)
        base.truncate(dot);
    // The name was cut at its first dot, so /t/Sales.v2.mrt gives Sales.mrt. If that is open,
    // Sales1.mrt and Sales2.mrt are tried next; a later clash on another template goes on from the
    // number reached.
    QString candidate = base + QStringLiteral(".mrt");
    while (FindOpenDocumentByPath(candidate, false))
        candidate = base + QString::number(++counter) + QStringLiteral(".mrt");
    return candidate;
}

void OnNewPresentation(CZelView& view)
{
    (void)view;
    TCPresentWizardRecord record;
    // OK alone is not enough: result must also be an index into descriptions, so a negative one or
    // an empty list ends here.
    if (fw::ui::RunDialog(TCPresentWizardRecord::kTemplateId, record) != fw::IDOK || record.result < 0
        || record.result >= int(record.descriptions.size()))
        return;
    const QString path = record.descriptions[size_t(record.result)].path;
    CZelDoc* doc = TheApp().OpenDocumentOfType(path, 1, false, 0, 0);
    if (!doc)
        return;
    // The template file is not held: the document lives in storage of its own, without a path.
    doc->DetachFromConvertedFile(path);
    doc->SetPathNameOnly({});
    doc->ReleaseOpenLock();
    doc->SetTitle({});
    doc->SetTitle(NewPresentationTitle(path));
    if (InputServices().updateContextPanels && doc->GetZelOp())
        InputServices().updateContextPanels(*doc->GetZelOp());
}

void OnInsertPresentationForm(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    TCZelOp* op = view.GetZelOp();
    if (!doc || !op)
        return;
    if (ViewServices().cancelTableResize)
        ViewServices().cancelTableResize(*doc);
    const int b = std::max(1, op->GetCurrentPageNumber(false));
    // Asked before the dialog, so a form is not chosen for a place that cannot take it.
    if (!CanSplitAtPage(doc, b, true, true))
        return;
    TCPresentStyleRecord record;
    if (fw::ui::RunDialog(TCPresentStyleRecord::kTemplateId, record) != fw::IDOK || record.result < 0
        || record.result >= int(record.descriptions.size()))
        return;
    const QString path = record.descriptions[size_t(record.result)].path;
    if (TCCaret* caret = doc->m_caret) {
        caret->HideCaret();
        caret->m_mode = TCCaret::kNone;
    }
    CZelDoc* form = TheApp().OpenThroughTemplate(path);
    if (!form)
        return;
    const int e = form->GetBodyPages() ? form->GetBodyPages()->GetSize() : 0;
    bool inserted = false;
    if (e > 0) {
        // The form's floating text boxes go to the back layer, behind what is typed over them.
        if (TCFrameList* anchored = form->GetAnchoredFrameList())
            for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
                if (f->m_type == TCFrame::kTextBox && f->GetPlacementMode() == 0)
                    f->m_flags |= TCFrame::kFlagBehindText;
        // The form's pages travel through the pages clip store; the user's pending clip is
        // set aside meanwhile and given back afterwards, whatever happens.
        struct ClipAside {
            // Taken when aside is created and given back by the destructor at the end of this
            // block, before the form closes.
            std::unique_ptr<TCClipData> clip = TakePendingDocumentClip();
            ~ClipAside() { RestorePendingDocumentClip(std::move(clip)); }
        } aside;
        CopyPagesToDocumentClip(form, 1, e);
        // The clip's pages still name the form: it closes once they are in.
        inserted = PendingDocumentClip() && InsertDocumentClip(doc, b, true, true) > 0;
    }
    // Reached on failure and for a form without pages too, so the form does not stay open.
    if (TCDocTemplate* docs = TheApp().GetDocTemplate())
        docs->CloseDocument(form);
    if (!inserted)
        return;
    TCPageArray* body = doc->GetBodyPages();
    // The form's pages now run from b to b + e - 1, and an empty page right after them is removed.
    // With b = 1 and e = 3 that is page 4, read with GetAt(3) because the array counts from 0
    // while DeletePageRange takes page numbers.
    if (body && b + e <= body->GetSize() && body->GetAt(b + e - 1)->IsEmpty(true))
        DeletePageRange(doc, b + e, b + e, true);
    op->GoToPage(uint16_t(b));
    op->DeselectAll();
    view.OnCommand(4712);
    if (TCStyleAttArray* styles = doc->GetStyleAttArray())
        styles->UpdateStyleCombos();
}

void AddPresentationCommands(CZelView& view, fw::ui::CommandMap& m, std::function<bool()> printPreview)
{
    using fw::ui::CmdUI;
    // The handlers keep this pointer, so the view must live as long as they can be called.
    CZelView* v = &view;
    m.On(4612, [v](int) { ShowPresentationDialog(v, PresentationSettingsTab(*v)); });
    m.On(4679, [v](int) { ShowPresentationDialog(v, 3); });
    m.On(4680, [v](int) { ShowPresentationDialog(v, 2); });
    // printPreview may be empty, so it is tested before it is called. Label documents are refused
    // here, though not by the update code of 4610 and 4611.
    m.OnUpdate(4612, [v, printPreview](CmdUI& ui) {
        const CZelDoc* doc = v->GetDocument();
        if ((printPreview && printPreview()) || (doc && Web(doc))) {
            ui.Enable(false);
            return;
        }
        ui.Enable(doc && !ReadOnly(doc) && !doc->IsMasterPageMode() && !doc->IsLabelDocument());
    });
    m.On(4610, [v](int) { OnNewPresentation(*v); });
    m.On(4611, [v](int) { OnInsertPresentationForm(*v); });
    for (int id : {4610, 4611})
        m.OnUpdate(id, [v, printPreview](CmdUI& ui) {
            const CZelDoc* doc = v->GetDocument();
            ui.Enable(doc && !(printPreview && printPreview()) && !ReadOnly(doc) && !doc->IsMasterPageMode() && !Web(doc));
        });
    m.OnRange(4681, 4689, [v](int id) { OnPresentationSwitch(*v, id); });
    m.OnUpdateRange(4681, 4689, [v](CmdUI& ui) { OnUpdatePresentationSwitch(*v, ui); });
}
