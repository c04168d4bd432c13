// The view's command map: zoom, display options, guide lines, the window commands, find, cancel,
// undo and redo (routed to the undo subsystem), and the update handlers of the status panes.
#include "view/zelview.h"
#include "view/viewime.h"

#include <utility>

#include <QFileInfo>
#include <QGuiApplication>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "automation/macrolist/macrokeys.h"
#include "dialogs/finddialog.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "doctools/doctoolcommands.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "framework/gdi/muldiv.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "editing/inputservices.h"
#include "model/frame.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "present/presentcommands.h"
#include "present/presentobj.h"
#include "tableedit/tablemanager.h"
#include "view/keystate.h"
#include "view/selmarks.h"
#include "view/viewcaretcommands.h"
#include "view/viewclip.h"
#include "view/viewframecommands.h"
#include "view/viewnotes.h"
#include "view/viewdialogs.h"
#include "view/viewgenerated.h"
#include "view/vieweditpoints.h"
#include "view/viewhosts.h"
#include "view/viewpictures.h"
#include "view/viewscripts.h"

namespace {

// Options by file offset.
constexpr size_t kOptCustomZoom = 602;
constexpr size_t kOptFullScreen = 606;
// Start of four 32-bit values, left, top, right and bottom, at 664, 668, 672 and 676. Right and
// bottom are kept one past the last pixel; OnFullScreen converts both ways.
constexpr size_t kOptFullScreenRect = 664;
// Holds 3 when the frame was maximized before it went full screen, otherwise 1.
constexpr size_t kOptFullScreenShow = 680;
constexpr size_t kOptTypingState = 620;
constexpr size_t kOptParaMarks = 626;
constexpr size_t kOptHeaders = 631;
constexpr size_t kOptFooters = 632;
constexpr size_t kOptRulers = 637;
constexpr size_t kOptGrid = 638;
// The option byte whose bit 1 is set while the body-text boundary (option 20) is off.
constexpr size_t kOptBoundaryByte = 634;
// The table edge-marker switch (bit 0 of the table behaviour byte).
constexpr size_t kOptEdgeMarkers = 636;

constexpr int kCustomZoomText = 21710;

TCAppEnv* Env() { return GetAppEnv(); }

// Unpacks one field from the operator's packed option word through a temporary DisplayOptionBits.
// A field may be a number and not just a switch: 13 holds the pages across and 11 the grid
// spacing.
uint8_t Field(const TCZelOp& op, int field)
{
    DisplayOptionBits options;
    options.SetWord(op.m_optionBits);
    return options.Get(uint16_t(field));
}

// Reads the whole word, changes one field and writes the word back, so the other fields keep their
// values. The value is cut to 8 bits on the way in. Nothing is repainted and the application's
// options are not touched; callers do both where it is needed.
void SetField(TCZelOp& op, int field, int value)
{
    DisplayOptionBits options;
    options.SetWord(op.m_optionBits);
    options.Set(uint16_t(field), uint8_t(value));
    op.m_optionBits = options.GetWord();
}

// Copies a view setting into the application's options, one byte at a file offset. Without an
// application environment the setting stays with the operator alone.
void CopyToOptions(size_t offset, int value)
{
    if (TCAppEnv* env = Env())
        env->SetOptionU8(offset, uint8_t(value));
}

} // namespace

bool CZelView::OnCommand(int id) { return m_commands.Execute(id); }

// The router is built for this one call with the view's map as its only target, so the update
// handlers come from the same map that OnCommand executes.
void CZelView::OnUpdateCommand(fw::ui::CmdUI& ui)
{
    fw::ui::CommandRouter router;
    router.AddTarget(&m_commands);
    router.Update(ui);
}

// The order of registration is part of the behaviour: where two entries cover one id the earlier
// one decides, so single ids and special ranges go in before the broad ranges at the end. Moving a
// call can silently hand an id to another handler. The handlers capture this view, so the map must
// not be used after the view is gone.
void CZelView::BuildCommandMap()
{
    using fw::ui::CmdUI;
    fw::ui::CommandMap& m = m_commands;
    // First: these update entries decide for their ids whatever entries follow.
    BuildAvailabilityCommands();
    BuildPrintCommands();
    BuildFileCommands();
    // The macro recorder, the macro list and the macro keys.
    AddMacroCommands(*this, m);
    // The page browser and the dictionary tools.
    AddDocToolCommands(*this, m);

    // ---- input methods (before the status-pane range: panes 8508 and 8512 are theirs) ----
    AddImeCommands(*this, m);
    AddInputCommands(m);
    AddCaretCommands(*this, m);
    AddGeneratedTextCommands(*this, m);
    AddEditPointCommands(*this, m);
    AddNoteCommands(*this, m);
    AddScriptCommands(*this, m);
    AddFrameCommands(*this, m);
    // Hangul/English conversion of the word before the caret or of the selected words.
    m.On(4109, [this](int) {
        if (m_engine)
            m_engine->ConvertSelectionWords(1, 1);
    });

    // ---- slide show ----
    m.On(4613, [this](int) { OnStartShow(); });
    m.OnUpdate(4613, [this](CmdUI& ui) { ui.Enable(!InPrintPreview() && !(m_doc && (m_doc->m_flags & CZelDoc::kWebLayout))); });
    AddPresentationCommands(*this, m, [this] { return InPrintPreview(); });

    // ---- spelling ----
    m.On(4600, [this](int) { OnCheckSpelling(); });
    m.On(4635, [this](int) { OnCheckSpellingExtended(); });
    m.On(4602, [this](int) { OnSpellingOptions(); });

    // ---- zoom ----
    m.OnRange(4700, 4707, [this](int id) { OnZoomPreset(id); });
    m.OnUpdateRange(4700, 4707, [this](CmdUI& ui) {
        // The id's distance from kFirstZoomPreset is the index into the preset table, so the eight
        // ids of the range and the table's eight entries must stay in step.
        const int step = kZoomPresets[ui.GetID() - kFirstZoomPreset];
        ui.Enable(true);
        // A preset is checked only when both axes have exactly its zoom and neither is scaled
        // further, so a custom zoom between two presets leaves all eight unchecked.
        ui.SetCheck(m_scaleX == 100 && m_scaleY == 100 && m_zoomX == step && m_zoomY == step);
    });
    m.On(4708, [this](int) {
        const TCAppEnv* env = Env();
        if (!m_engine || !env)
            return;
        const int custom = int16_t(env->GetOptionU16(kOptCustomZoom));
        // When the view already has the custom zoom the command stops here, which also leaves the
        // page arrangement and the fit mode as they are.
        if (m_engine->m_zoom == custom)
            return;
        LeaveMultiPage();
        // Mode 0 goes with a zoom given as a number. The fit commands 4710 to 4712 set modes 1 to
        // 3 instead.
        SetFitMode(0);
        if (SetZoom(custom, custom, 100, 100))
            UpdateScrollBars(3);
    });
    // The menu text carries the current custom zoom, so it is put together at each update. With a
    // custom zoom of 130 it ends in "(130%)" when the interface language is 1033 and in
    // "(130%)(&U)" otherwise, the latter adding an access key. Without an application environment
    // it shows 100.
    m.OnUpdate(4708, [](CmdUI& ui) {
        const TCAppEnv* env = Env();
        const int custom = env ? int16_t(env->GetOptionU16(kOptCustomZoom)) : 100;
        const bool english = ModelHooks().uiLanguage && ModelHooks().uiLanguage() == 1033;
        ui.SetText(fw::LoadResourceString(kCustomZoomText) + QStringLiteral("(") + QString::number(custom)
                   + (english ? QStringLiteral("%)") : QStringLiteral("%)(&U)")));
    });
    m.On(4709, [this](int) {
        TCAppEnv* env = Env();
        if (!env)
            return;
        TCSpinRecord record;
        record.value = int16_t(env->GetOptionU16(kOptCustomZoom));
        if (fw::ui::RunDialog(TCSpinRecord::kTemplate, record) != fw::IDOK)
            return;
        // The new value must be stored before command 4708 runs, because 4708 takes the zoom from
        // this option and not from the dialog's record.
        env->SetOptionU16(kOptCustomZoom, uint16_t(record.value));
        OnCommand(4708);
    });
    m.OnRange(4710, 4712, [this](int id) {
        if (!m_engine || !m_doc)
            return;
        // Web layout has no page to fit, so the fit commands fall back to the fourth preset there.
        if (m_doc->m_flags & CZelDoc::kWebLayout) {
            OnZoomPreset(kFirstZoomPreset + 3);
            return;
        }
        LeaveMultiPage();
        // Ids 4710, 4711 and 4712 become fit modes 1, 2 and 3: text width, layout width and whole
        // page. The zoom computed on the next line must follow the same order.
        SetFitMode(id - 4709);
        const int zoom = id == 4710 ? FitTextWidthZoom() : id == 4711 ? FitLayoutWidthZoom() : FitPageZoom();
        if (SetZoom(zoom, zoom, 100, 100))
            UpdateScrollBars(3);
    });
    m.On(4714, [this](int) {
        if (!m_engine || !m_doc || (m_doc->m_flags & CZelDoc::kWebLayout))
            return;
        // A table resize still in progress is cancelled before the modal dialog opens.
        if (ViewServices().cancelTableResize)
            ViewServices().cancelTableResize(*m_doc);
        TCPagesAcrossRecord record;
        // The dialog starts from the count used last, but from no less than 2: a stored 0 or 1 is
        // offered as 2.
        record.pages = std::max<int>(2, Field(*m_engine, 13));
        if (fw::ui::RunDialog(TCPagesAcrossRecord::kTemplate, record) != fw::IDOK || record.pages < 1)
            return;
        // Field 13 keeps the count, which the dialog offers again next time. The fields are
        // written first, then the pages are arranged and the zoom applied last.
        SetField(*m_engine, 12, 1);
        SetField(*m_engine, 13, record.pages);
        SetField(*m_engine, 14, 0);
        ArrangePagesAcross(record.pages);
        ApplyZoom();
    });
    m.OnUpdate(4714, [this](CmdUI& ui) {
        const TCViewMainFrame* frame = ViewServices().mainFrame;
        ui.Enable(m_doc && !InPlace() && !(m_doc->m_flags & CZelDoc::kWebLayout) && !(frame && frame->HostFlag()));
    });
    // Zooming in takes the first preset above the current zoom, which relies on the table being in
    // ascending order. A zoom lying between two presets goes to the upper one, and at or above the
    // last preset nothing happens.
    m.On(5009, [this](int) {
        if (!m_engine)
            return;
        for (int i = 0; i < 8; ++i)
            if (kZoomPresets[i] > m_engine->m_zoom) {
                OnZoomPreset(kFirstZoomPreset + i);
                return;
            }
    });
    // The counterpart of 5009 walks the table from its upper end, so the first smaller entry is
    // the nearest one below. At or under the first preset nothing happens.
    m.On(5010, [this](int) {
        if (!m_engine)
            return;
        for (int i = 7; i >= 0; --i)
            if (kZoomPresets[i] < m_engine->m_zoom) {
                OnZoomPreset(kFirstZoomPreset + i);
                return;
            }
    });

    // ---- display options ----
    m.OnRange(4715, 4726, [this](int id) { ToggleDisplayOption(id); });
    m.OnUpdateRange(4715, 4726, [this](CmdUI& ui) {
        // The items are enabled even without an engine; only the check marks need its option word.
        ui.Enable(true);
        if (!m_engine)
            return;
        switch (ui.GetID()) {
        case 4716: ui.SetCheck(Field(*m_engine, 4)); break;
        case 4717: ui.SetCheck(Field(*m_engine, 18)); break;
        case 4718: ui.SetCheck(Field(*m_engine, 5)); break;
        case 4719: ui.SetCheck(Field(*m_engine, 16)); break;
        case 4720: ui.SetCheck(Field(*m_engine, 20)); break;
        case 4726: {
            const TCViewMainFrame* frame = ViewServices().mainFrame;
            ui.SetCheck(frame && frame->IsAuxiliaryBarVisible());
            break;
        }
        default: break; // 4715 and 4721 to 4725 toggle without a check mark
        }
    });

    // ---- guide lines ----
    m.OnRange(4736, 4739, [this](int id) { OnGuideCommand(id); });
    m.OnUpdateRange(4736, 4739, [this](CmdUI& ui) { UpdateGuideCommand(ui); });

    // ---- window and layout ----
    m.On(4713, [this](int) { OnFullScreen(); });
    m.OnUpdate(4713, [this](CmdUI& ui) {
        const TCViewMainFrame* frame = ViewServices().mainFrame;
        ui.Enable(m_doc && !InPlace() && !(frame && frame->HostFlag()) && !InPrintPreview() && !m_doc->IsMasterPageMode());
    });
    m.On(4740, [this](int) {
        if (!m_engine || !m_doc)
            return;
        if (ViewServices().cancelTableResize)
            ViewServices().cancelTableResize(*m_doc);
        TCGridRecord record;
        record.shown = Field(*m_engine, 9);
        record.snap = Field(*m_engine, 10);
        // Field 11 keeps the spacing in a coarser unit than the dialog uses, because it has to fit
        // in one byte. A stored 10 becomes about 567 for the dialog, and 567 is turned back into
        // 10 after OK. Both conversions must use the same pair of numbers.
        record.spacing = fw::MulDiv(Field(*m_engine, 11), 14400, 254);
        record.lines = Field(*m_engine, 21);
        if (fw::ui::RunDialog(TCGridRecord::kTemplate, record) != fw::IDOK)
            return;
        SetField(*m_engine, 9, record.shown);
        SetField(*m_engine, 10, record.snap);
        SetField(*m_engine, 11, uint8_t(fw::MulDiv(record.spacing, 254, 14400)));
        SetField(*m_engine, 21, record.lines);
        // This view repaints itself, then the document's other views are told, with this view
        // passed as the one the change came from.
        InvalidateDocRect(nullptr, true);
        m_doc->UpdateAllViews(this);
    });
    // Dividing tables: split above the caret's row, merge with the next table, heading rows.
    m.On(4416, [this](int) {
        if (TCTableManager* tables = m_engine ? m_engine->GetTableManager() : nullptr)
            tables->SplitTableAtCell();
    });
    m.On(4417, [this](int) {
        if (TCTableManager* tables = m_engine ? m_engine->GetTableManager() : nullptr)
            tables->MergeTables();
    });
    m.On(4419, [this](int) {
        if (TCTableManager* tables = m_engine ? m_engine->GetTableManager() : nullptr)
            tables->SetHeadingRows();
    });
    m.On(4742, [this](int) {
        if (!m_engine || !m_doc)
            return;
        // The direction is read from the document's flag once, before any step below changes the
        // document, and decides both the reanchoring and the switch itself.
        const bool toWeb = !(m_doc->m_flags & CZelDoc::kWebLayout);
        // A cell selection belongs to the layout that is about to go, so it is ended before the
        // switch.
        if (TCTableManager* tables = m_engine->GetTableManager())
            tables->EndCellSelection(0);
        // The paste options button is withdrawn too, by clearing the kind of options it offers.
        if (PasteOptionsButtonShowing(*this))
            PasteStateOf(m_doc).optionKind = 0;
        // Frames placed on a page keep their place beside their text on the one web page.
        if (toWeb)
            m_doc->ReanchorFloatingFrames();
        m_engine->SwitchWebLayout(toWeb);
    });
    m.OnUpdate(4742, [this](CmdUI& ui) {
        const TCViewMainFrame* frame = ViewServices().mainFrame;
        TCPageArray* bodies = m_doc ? m_doc->GetBodyPages() : nullptr;
        const TCPage* first = bodies && bodies->GetSize() > 0 ? bodies->GetAt(0) : nullptr;
        if (!m_doc || InPlace() || (frame && frame->HostFlag()) || InPrintPreview() || !first) {
            ui.Enable(false);
            return;
        }
        // In web layout the command stays enabled and checked, since it is also the way back to
        // pages.
        if (m_doc->m_flags & CZelDoc::kWebLayout) {
            ui.Enable(true);
            ui.SetCheck(1);
            return;
        }
        // Entering web layout needs some text on the first body page and is not offered for a
        // document with the form grid flag.
        ui.Enable(first->GetFirstLine() && !(m_doc->m_flags & CZelDoc::kFormGrid));
    });
    m.On(32768, [this](int) { OnCancel(); });
    // Six link commands share one hook. The handler's own id parameter hides the loop variable, so
    // the hook gets the id that was executed.
    for (int id : {4003, 4191, 4192, 4193, 4194, 4196})
        m.On(id, [this](int id) {
            if (ViewServices().linkCommand)
                ViewServices().linkCommand(*this, id);
        });

    // ---- find: the program's engine and its window ----
    m.On(4101, [this](int) { RunFindCommand(this); });

    // ---- undo and redo: the undo subsystem's commands, reached through the view ----
    m.OnRange(57643, 57644, [this](int id) {
        if (ViewServices().undoCommand)
            ViewServices().undoCommand(*this, id);
    });
    // Without the undo subsystem's hook both items are disabled, matching the command handler
    // above, which then does nothing.
    m.OnUpdateRange(57643, 57644, [this](CmdUI& ui) {
        if (ViewServices().updateUndoCommand)
            ViewServices().updateUndoCommand(*this, ui);
        else
            ui.Enable(false);
    });

    // ---- pictures ----
    AddPictureCommands(*this, m);

    // ---- clipboard: copy, cut, paste, delete, select all ----
    AddClipCommands(*this, m);

    // ---- status panes ----
    m.OnUpdateRange(8502, 8513, [this](CmdUI& ui) { UpdateStatusPane(ui); });

    // ---- character, paragraph, bullet and indent commands ----
    BuildFormatCommands();

    // ---- last: the tool, caret and paragraph range and the quick command range ----
    BuildToolCommands();
    BuildQuickCommands();
}

// Flips one display setting per command. Most settings live in the operator's option word; of
// these, the rulers, paragraph marks, boundary, headers, footers and grid are also written to the
// application's options, while fields 18, 5, 16 and 6 change in the operator alone. Commands 4725
// and 4726 do not touch the word: the first works on an application option, the second on the main
// frame's bar.
void CZelView::ToggleDisplayOption(int id)
{
    if (!m_engine || !m_doc)
        return;
    TCZelOp& op = *m_engine;
    // Returns the value after the flip, so that the result can be passed straight on to the
    // application's options.
    const auto toggle = [&](int field) {
        SetField(op, field, !Field(op, field));
        return Field(op, field);
    };
    const auto repaintAll = [&] {
        InvalidateDocRect(nullptr, true);
        m_doc->UpdateAllViews(this);
    };
    switch (id) {
    case 4715: {
        const int on = toggle(1);
        CopyToOptions(kOptRulers, on);
        // Turning the rulers on needs a new layout to make room for them, while turning them off
        // has its own call. A view without a splitter only changes the setting.
        if (m_splitter && on)
            m_splitter->RecalcLayout();
        else if (m_splitter)
            m_splitter->TurnRulersOff();
        break;
    }
    case 4716: CopyToOptions(kOptParaMarks, toggle(4)); repaintAll(); break;
    case 4717: toggle(18); repaintAll(); break;
    case 4718: toggle(5); repaintAll(); break;
    case 4719: toggle(16); repaintAll(); break;
    case 4720: {
        const int on = toggle(20);
        if (TCAppEnv* env = Env()) {
            const uint8_t b = env->GetOptionU8(kOptBoundaryByte);
            // The stored bit means the opposite of the field: it is set while the boundary is off.
            // Turning the boundary on makes a byte of 0x03 into 0x01, and turning it off makes
            // 0x01 into 0x03 again. The other bits stay as they are.
            env->SetOptionU8(kOptBoundaryByte, uint8_t(on ? b & ~0x02 : b | 0x02));
        }
        repaintAll();
        break;
    }
    case 4721:
    case 4722: {
        const bool header = id == 4721;
        const int field = header ? 7 : 8;
        const uint8_t kind = header ? TCFrame::kHeader : TCFrame::kFooter;
        TCPageArray* pages = m_doc->GetPageArray();
        bool shown = false;
        // Page numbers on the operator count from 1 and the page array from 0, hence the n - 1.
        // The search ends at the first visible page that has such a frame.
        for (int n = op.m_firstPageOnScreen; pages && n <= op.m_lastPageOnScreen && !shown; ++n)
            if (const TCPage* page = pages->GetAt(n - 1))
                shown = header ? page->m_header != nullptr : page->m_footer != nullptr;
        // With no header or footer on the visible pages there is nothing to redraw, so the repaint
        // is skipped.
        if (shown) {
            if (header)
                repaintAll();
            else {
                InvalidateDocRect(nullptr, true);
                m_doc->UpdateAllViews(this);
            }
        }
        TCCaret* caret = op.GetCaret();
        // The field is not flipped until two lines below, so a set value here means the header or
        // footer is about to be hidden. A caret standing in one would be left in text nobody can
        // see, so text editing ends first. Flipping earlier would reverse this test.
        if (Field(op, field) && caret && caret->m_frame && caret->m_frame->m_type == kind)
            op.EndTextCursor();
        CopyToOptions(header ? kOptHeaders : kOptFooters, toggle(field));
        break;
    }
    case 4723: toggle(6); repaintAll(); break;
    case 4724: CopyToOptions(kOptGrid, toggle(9)); repaintAll(); break;
    case 4725: {
        TCAppEnv* env = Env();
        if (!env)
            break;
        const uint8_t b = env->GetOptionU8(kOptEdgeMarkers);
        // The bit as it was before decides both the application command and the new value: set
        // gives 9985 and a cleared bit, clear gives 9986 and a set one. The bit changes even when
        // no hook is there to run the command.
        const bool off = b & 1;
        if (ViewServices().runAppCommand)
            ViewServices().runAppCommand(*this, off ? 9985 : 9986);
        env->SetOptionU8(kOptEdgeMarkers, uint8_t(off ? b & ~1 : b | 1));
        break;
    }
    case 4726:
        if (TCViewMainFrame* frame = ViewServices().mainFrame)
            frame->ShowAuxiliaryBar(!frame->IsAuxiliaryBarVisible());
        break;
    default: break;
    }
}

// Commands 4736 and 4737 only flip fields 2 and 3 of the option word and return before the undo
// history is touched. The other two remove guide lines: 4738 from the current page, 4739 from
// every page. A read-only document takes none of them.
void CZelView::OnGuideCommand(int id)
{
    if (!m_engine || !m_doc || (m_doc->m_flags & CZelDoc::kReadOnly))
        return;
    switch (id) {
    case 4736: SetField(*m_engine, 2, !Field(*m_engine, 2)); return;
    case 4737: SetField(*m_engine, 3, !Field(*m_engine, 3)); return;
    default: break;
    }
    // Until the undo record of guide lines exists, removing them clears the undo history, so that
    // no older record replays over the changed pages.
    if (ViewServices().clearUndoStacks)
        ViewServices().clearUndoStacks(*m_doc);
    TCPageArray* pages = m_doc->GetPageArray();
    if (!pages)
        return;
    // Accepts a null page, since there may be no current page, and calls ClearGuides only on pages
    // that have guide lines.
    const auto clear = [](TCPage* page) {
        if (page && (page->m_hGuideCount || page->m_vGuideCount))
            page->ClearGuides();
    };
    if (id == 4738)
        clear(m_engine->GetCurrentPage(false));
    else
        for (int i = 0; i < pages->GetSize(); ++i)
            clear(pages->GetAt(i));
}

void CZelView::UpdateGuideCommand(fw::ui::CmdUI& ui)
{
    // This is the same test that makes OnGuideCommand return early, so the items are disabled
    // exactly when the document could not take the command. Keep the two in step.
    if (!m_engine || !m_doc || (m_doc->m_flags & CZelDoc::kReadOnly)) {
        ui.Enable(false);
        return;
    }
    const auto hasGuides = [](const TCPage* page) { return page && (page->m_hGuideCount || page->m_vGuideCount); };
    switch (ui.GetID()) {
    case 4736: ui.SetCheck(Field(*m_engine, 2)); break;
    case 4737: ui.SetCheck(Field(*m_engine, 3)); break;
    case 4738: ui.Enable(hasGuides(m_engine->GetCurrentPage(false))); break;
    default: {
        // The command for all pages is enabled as soon as one page has a guide line, so the loop
        // stops at the first find.
        bool any = false;
        TCPageArray* pages = m_doc->GetPageArray();
        for (int i = 0; pages && i < pages->GetSize() && !any; ++i)
            any = hasGuides(pages->GetAt(i));
        ui.Enable(any);
        break;
    }
    }
}

// One command both enters and leaves full screen; the option byte tells which way to go. Entering
// stores the frame's rectangle and whether it was maximized, and leaving reads them back. Nothing
// happens when the view is active in place, without a main frame or without an application
// environment.
void CZelView::OnFullScreen()
{
    TCViewMainFrame* frame = ViewServices().mainFrame;
    TCAppEnv* env = Env();
    if (InPlace() || !frame || !env)
        return;
    // Updates stay locked through the moves and bar changes so that the steps in between are not
    // painted. The lock is released near the end, so a return added in between would leave the
    // frame locked.
    frame->SetUpdatesLocked(true);
    const bool leaving = env->GetOptionU8(kOptFullScreen) != 0;
    if (leaving) {
        env->SetOptionU8(kOptFullScreen, 0);
        // QRect takes its bottom-right corner as the last pixel inside, while the options keep one
        // past it. A frame at left 100 and 800 wide has right() 899, is stored as 900 and comes
        // back as 899. The casts to int32_t bring back negative positions, as on a monitor left of
        // the main one.
        const QRect kept(QPoint(int32_t(env->GetOptionU32(kOptFullScreenRect)), int32_t(env->GetOptionU32(kOptFullScreenRect + 4))),
                         QPoint(int32_t(env->GetOptionU32(kOptFullScreenRect + 8)) - 1,
                                int32_t(env->GetOptionU32(kOptFullScreenRect + 12)) - 1));
        const int show = int(env->GetOptionU32(kOptFullScreenShow));
        // A frame that was maximized is first placed at its kept rectangle in state 1 and only
        // then shown in state 3. Other stored values end in state 1.
        if (show == 3)
            frame->PlaceAndShow(kept, 1);
        frame->PlaceAndShow(kept, show == 3 ? 3 : 1);
        if (frame->HasAuxiliaryBar())
            frame->ShowAuxiliaryBar(true);
        frame->LeaveFullScreen();
    } else {
        int show = 1;
        // A maximized frame is restored before its rectangle is read, so that the normal rectangle
        // is kept and not the maximized one. The 3 remembers to maximize it again on leaving.
        if (frame->IsMaximized()) {
            frame->Restore();
            show = 3;
        }
        const QRect r = frame->GetFrameRect();
        env->SetOptionU32(kOptFullScreenRect, uint32_t(r.left()));
        env->SetOptionU32(kOptFullScreenRect + 4, uint32_t(r.top()));
        env->SetOptionU32(kOptFullScreenRect + 8, uint32_t(r.right() + 1));
        env->SetOptionU32(kOptFullScreenRect + 12, uint32_t(r.bottom() + 1));
        frame->EnterFullScreen();
        // Set only after EnterFullScreen has returned, so code that reads the option during that
        // call still finds 0.
        env->SetOptionU8(kOptFullScreen, 1);
        env->SetOptionU32(kOptFullScreenShow, uint32_t(show));
        if (frame->HasAuxiliaryBar())
            frame->ShowAuxiliaryBar(false);
    }
    frame->ShowFullScreenBar(!leaving);
    frame->SetUpdatesLocked(false);
    frame->RecalcLayout();
}

// Ends what is in progress, the innermost thing first. With frames selected it drops that
// selection; otherwise one press ends at most one of these: a cell selection, a text block, a
// visit to a note, full screen or print preview. Unless the view is still in print preview, the
// mouse mode is then looked at as well. While the mouse is captured the command does nothing.
void CZelView::OnCancel()
{
    if (!m_engine || !m_doc || ViewGlobals().mouseCaptured)
        return;
    TCCaret* caret = m_doc->m_caret;
    TCSelectionSet* selection = m_doc->m_selection;
    if (!caret || !selection)
        return;
    // These steps run on every cancel that gets this far, whatever is selected: the application
    // command, the frame's modeless dialog, the pending selection scope, the text cursor and the
    // pending click.
    if (ViewServices().runAppCommand)
        ViewServices().runAppCommand(*this, 4195);
    if (TCViewMainFrame* frame = ViewServices().mainFrame)
        frame->CancelModelessDialog();
    if (EditingServices().deletePendingSelectionScope)
        EditingServices().deletePendingSelectionScope();
    if (EditingServices().restoreTextCursor)
        EditingServices().restoreTextCursor();
    m_engine->m_pendingClick = false;
    if (!selection->GetFirstFrame()) {
        // The hook both asks and acts: when it returns true the table has used up the key, and the
        // later choices must not run for the same press.
        if (ViewServices().tableTakesEscape && ViewServices().tableTakesEscape(*m_doc)) {
            // the cell selection took the key
        } else if (caret->m_mode == TCCaret::kBlock) {
            caret->DropTextBlock();
        } else {
            // The jump is tried only with the caret in text mode and only if the hook is set. A
            // true result means the caret has moved, so the same press does not leave full screen
            // too.
            const bool jumped = caret->m_mode == TCCaret::kText && EditingServices().jumpFromNoteNode
                                && EditingServices().jumpFromNoteNode(*m_engine, caret->m_line, caret->m_index);
            const TCAppEnv* env = Env();
            if (jumped) {
                // back at the note's reference
            } else if (env && env->GetOptionU8(kOptFullScreen)) {
                OnFullScreen();
            } else if (InPrintPreview() && ViewServices().closePrintPreview) {
                ViewServices().closePrintPreview(*this);
            }
        }
    } else {
        // The marks are handled while the frames are still selected, because the list comes from
        // the selection that RemoveAll empties below. Without a device context only this drawing
        // is skipped.
        if (fw::DC* dc = GetClientDC()) {
            const std::vector<TCFrame*> frames = selection->GetFrames();
            DrawSelectionMarks(*m_engine, dc, &frames, false);
            ReleaseClientDC(dc);
        }
        selection->RemoveAll(false);
    }
    if (InPrintPreview())
        return;
    // The mouse-mode cycle is the view's own command.
    if ((m_engine->m_mouseMode != 0 && m_engine->m_mouseMode != 1) || m_engine->m_objectState == 12
        || m_engine->m_objectState == 13)
        OnQuickCommand(7004);
}

// ---- status panes ------------------------------------------------------------------------------

void CZelView::UpdateStatusPane(fw::ui::CmdUI& ui)
{
    TCStatusObject* status = ViewServices().statusObject;
    switch (ui.GetID()) {
    case 8502:
        UpdatePagePane();
        break;
    case 8503:
        if (status && m_doc) {
            const TCAttachArray* attachments = m_doc->GetAttachArray();
            const QString path = m_doc->GetPathName();
            // The second icon means that the file cannot be written. It needs a path and an
            // existing file, so a document never saved, or one whose file has since gone, does not
            // show it.
            status->SetIcons(attachments && attachments->GetSize() > 0,
                             !path.isEmpty() && QFileInfo::exists(path) && !QFileInfo(path).isWritable(), false,
                             (m_doc->m_flags & CZelDoc::kPassword) != 0);
        }
        break;
    case 8504:
        if (m_engine)
            ui.SetText(QString::asprintf("%i%%", int(m_engine->m_zoom)));
        break;
    case 8505: {
        const bool recording = EditingServices().macroRecording && EditingServices().macroRecording();
        // Recording a macro outranks a running script: with both going on the pane shows text
        // 9546. With neither it shows 8505.
        ui.SetText(fw::LoadResourceString(recording ? 9546 : InputState().scriptRunning ? 9545 : 8505));
        break;
    }
    case 8506: {
        // On a field the pane stays empty and the field's description takes the prompt line;
        // leaving the field gives the prompt line back.
        const QString field = CaretFieldText();
        ui.SetText(field.isEmpty() ? MouseModeText() : QString());
        // The prompt line is written only when the field text changes. Writing it at every update
        // would wipe out prompts put there by others. An empty text on leaving a field makes
        // ShowPrompt bring back the standard prompt.
        if (field != m_fieldPrompt) {
            m_fieldPrompt = field;
            ShowPrompt(field);
        }
        break;
    }
    case 8507:
        if (!m_engine || !status)
            break;
        // The position comes from a source that depends on the mouse mode: the caret in mode 1,
        // the last mouse point in other nonzero modes, and none in mode 0, where the pane is
        // cleared.
        if (m_engine->m_mouseMode == 1)
            UpdateCaretPositionPane();
        else if (m_engine->m_mouseMode != 0) {
            QPoint device;
            if (EditingServices().lastMousePoint && EditingServices().lastMousePoint(*m_engine, device))
                if (TCPage* page = m_engine->PageFromPoint(device, false)) {
                    int x = device.x(), y = device.y();
                    // Converts x and y in place from device to page coordinates, which is why the
                    // page under the point must be found first. A point off the pages leaves the
                    // pane as it was.
                    m_engine->DeviceToPageXY(page, x, y);
                    status->SetMousePosition(x, y);
                }
        } else {
            status->ClearPositionPane();
        }
        break;
    case 8509: {
        const TCAppEnv* env = Env();
        ui.Enable(true);
        // Both states have a text of their own, so the pane stays enabled. Without an application
        // environment it shows the text for the cleared state.
        ui.SetText(fw::LoadResourceString(env && env->GetOptionU8(kOptTypingState) ? 8509 : 532));
        break;
    }
    case 8510:
        // The lock panes show their state by being enabled or not; their text is not changed here.
        ui.Enable(KeyLockOn(KeyLock::Caps));
        break;
    case 8511:
        ui.Enable(KeyLockOn(KeyLock::Num));
        break;
    case 8513:
        if (status && m_engine)
            status->SetTableManager(m_engine->GetTableManager());
        break;
    default: // 8508 and 8512 belong to input dispatch
        break;
    }
}

// Sends the page's own number and its position separately, as numbering need not begin at 1: if
// GetPageNumberValue gives 5 for the first page, the pane gets 5 to display and 1 as the position.
// Master pages and web layout use the position for both. Returns 1 when the pane was written and 0
// when something needed is absent.
int CZelView::UpdatePagePane()
{
    TCStatusObject* status = ViewServices().statusObject;
    if (!status || !m_engine || !m_doc)
        return 0;
    const int current = m_engine->GetCurrentPageNumber(true);
    const bool master = m_doc->IsMasterPageMode();
    const int displayed = (master || (m_doc->m_flags & CZelDoc::kWebLayout)) ? current : m_doc->GetPageNumberValue(current);
    status->SetPageInfo(displayed, current, m_doc->GetPageCount(), master);
    return 1;
}

int CZelView::UpdateCaretPositionPane()
{
    TCStatusObject* status = ViewServices().statusObject;
    TCCaret* caret = GetCaret();
    if (!status || !caret || !m_engine)
        return 0;
    int line = 0, column = 0;
    // A zero line or column counts as no position. The pane then keeps its last content and the
    // result is 0.
    if (!caret->GetStatusPosition(line, column) || line == 0 || column == 0)
        return 0;
    TCTableManager* tables = m_engine->GetTableManager();
    if (!tables)
        return 0;
    QString cell, table;
    // Fills both strings from the frame the caret stands in, before they are passed on with the
    // line and column.
    CaretCellTexts(*tables, caret->GetCurrentFrame(), caret->m_mode == TCCaret::kText, cell, table);
    status->SetCaretInfo(line, column, cell, table);
    return 1;
}

// Gives the description of the field the caret is on, or an empty string. The caret counts only in
// mouse mode 1, and a zero field id means it is on none. Pane 8506 uses the result to choose
// between its own text and the prompt line.
QString CZelView::CaretFieldText() const
{
    const TCCaret* caret = m_engine && m_engine->m_mouseMode == 1 ? m_engine->GetCaret() : nullptr;
    const TCFieldArray* fields = m_doc ? m_doc->GetFieldArray() : nullptr;
    return caret && caret->m_activeFieldId && fields ? fields->DescribeField(caret->m_activeFieldId) : QString();
}

QString CZelView::MouseModeText() const
{
    if (!m_engine)
        return {};
    const int mode = m_engine->m_mouseMode;
    // Text for modes that none of the branches below names.
    int id = 9524;
    if (mode == 0) {
        const TCSelectionSet* selection = m_engine->GetSelection();
        const TCFrame* frame = selection ? selection->GetFirstFrame() : nullptr;
        const int count = selection ? selection->GetCount() : 0;
        id = 9523;
        // With several frames selected their types no longer matter, and one common text is used.
        if (count > 1) {
            id = 9542;
        } else if (frame) {
            switch (frame->m_type) {
            case 1: id = 9526; break;
            case 3: id = 9527; break;
            case 4: id = 9528; break;
            case 5:
            case 6: id = 9529; break;
            case 7: id = 9531; break;
            case 8: id = 9541; break;
            case 9: id = 9532; break;
            case 10: id = 9533; break;
            case 14: id = 9534; break;
            case 15: id = 9535; break;
            case 17: id = 9536; break;
            case 21: id = 9537; break;
            default: id = 9523; break;
            }
        }
        QString text = fw::LoadResourceString(unsigned(id));
        // The prefix is added for a single frame only, and the low two flag bits come before
        // 0x100: flags of 0x101 give the text of 9574 alone.
        if (count == 1 && frame) {
            if (frame->m_flags & 0x3)
                text.prepend(fw::LoadResourceString(9574));
            else if (frame->m_flags & 0x100)
                text.prepend(fw::LoadResourceString(9573));
        }
        return text;
    }
    if (mode == 1) {
        const TCCaret* caret = m_engine->GetCaret();
        id = caret && caret->m_frame && caret->m_frame->m_type == TCFrame::kCellText ? 9575 : 9522;
    } else if (mode == 2 || mode == 150 || mode == 151) {
        id = 9576;
    } else if (mode >= 3 && mode <= 5) {
        id = 9583;
    } else if (mode >= 6 && mode <= 15) {
        static constexpr int kIds[] = {9577, 9578, 9580, 9584, 9585, 9579, 9586, 9587, 9588, 9582};
        // The branch admits only modes 6 to 15, which keeps the index within the ten entries. Mode
        // 6 gives 9577, mode 11 gives 9579 and mode 15 gives 9582; the ids are not in numeric
        // order, so they cannot be computed.
        id = kIds[mode - 6];
    } else if (mode == 112) {
        id = 9525;
    }
    return fw::LoadResourceString(unsigned(id));
}

// Takes a pane id only to decide whether a refresh is due, then runs the status object's handlers
// as a whole. Pane 8512 and ids outside the list are ignored, and so are calls while the document
// is loading a clip.
void CZelView::RefreshStatusIndicator(int paneId)
{
    if (!m_doc || m_doc->m_clipLoading || paneId == 0)
        return;
    if ((paneId >= 8502 && paneId <= 8511) || paneId == 8513)
        if (TCStatusObject* status = ViewServices().statusObject)
            status->RunUpdateHandlers();
}

// An empty text stands for the standard prompt, string 57345, so callers clear their own prompt by
// passing nothing.
void CZelView::ShowPrompt(const QString& text)
{
    if (TCStatusObject* status = ViewServices().statusObject)
        status->SetPrompt(text.isEmpty() ? fw::LoadResourceString(57345) : text);
}

void CZelView::OnStartShow()
{
    CPresentObj* show = m_doc ? m_doc->GetPresentObj() : nullptr;
    if (!show)
        return;
    // A cell block in progress ends before the show covers the view.
    if (TCTableManager* tables = m_engine ? m_engine->GetTableManager() : nullptr; tables && tables->m_selectionState)
        tables->EndCellSelection(1);
    show->StartShow(this, false);
    // The first show of a run builds its pages once more, when every picture is settled.
    static bool firstShow = true;
    // std::exchange returns the old value and stores false, so the second build happens once in a
    // run of the program. The flag is shared by all views and documents, and a command that finds
    // no show returns before using it up.
    if (std::exchange(firstShow, false))
        show->UpdateShow(this);
}
