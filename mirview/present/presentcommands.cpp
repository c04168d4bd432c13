#include "present/presentcommands.h"

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "model/frame.h"
#include "model/page.h"
#include "present/presentdlg.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "view/zelview.h"

namespace {

bool ReadOnly(const CZelDoc* doc) { return (doc->m_flags & CZelDoc::kReadOnly) != 0; }
bool Web(const CZelDoc* doc) { return (doc->m_flags & CZelDoc::kWebLayout) != 0; }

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
    default: return 0;
    }
}

} // namespace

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
    int with = 0, effect = -2;
    for (TCFrame* f : frames)
        if (const CPresentFrame* item = ItemOf(f)) {
            ++with;
            effect = effect == -2 || effect == item->m_effect ? item->m_effect : -1;
        }
    if (id == 4687) {
        ui.Enable(true);
        ui.SetCheck(with == 0 ? 0 : with == int(frames.size()) ? 1 : 2);
        return;
    }
    ui.Enable(with > 0);
    if (with > 0)
        ui.SetCheck(effect);
}

void AddPresentationCommands(CZelView& view, fw::ui::CommandMap& m, std::function<bool()> printPreview)
{
    using fw::ui::CmdUI;
    CZelView* v = &view;
    m.On(4612, [v](int) { ShowPresentationDialog(v, PresentationSettingsTab(*v)); });
    m.On(4679, [v](int) { ShowPresentationDialog(v, 3); });
    m.On(4680, [v](int) { ShowPresentationDialog(v, 2); });
    m.OnUpdate(4612, [v, printPreview](CmdUI& ui) {
        const CZelDoc* doc = v->GetDocument();
        if ((printPreview && printPreview()) || (doc && Web(doc))) {
            ui.Enable(false);
            return;
        }
        ui.Enable(doc && !ReadOnly(doc) && !doc->IsMasterPageMode() && !doc->IsLabelDocument());
    });
    m.OnRange(4681, 4689, [v](int id) { OnPresentationSwitch(*v, id); });
    m.OnUpdateRange(4681, 4689, [v](CmdUI& ui) { OnUpdatePresentationSwitch(*v, ui); });
}
