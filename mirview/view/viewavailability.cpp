// Availability of the view's commands that no other part of the view rules on: the table commands
// 4400 to 4498, the open, window, mail-merge, page and object-insertion commands, the text-art
// nudges, the commands disabled in every state; and the small commands among them: print set-up,
// the drawing-object property sheet, the default drawing tool and the auto-save log switch.
// These update entries stand first in the view's map, so they decide for their ids.
#include "view/zelview.h"

#include <algorithm>
#include <utility>

#include "app/appenv.h"
#include "app/recovery.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/print/printerdc.h"
#include "framework/print/spooler.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "print/printjob.h"
#include "view/viewhosts.h"

namespace {

using fw::ui::CmdUI;

constexpr uint32_t kMergeResult = 0x8000000;

// Disabled whatever the state: their handlers, where the view has them, run only when other code
// sends the command.
constexpr std::pair<int, int> kAlwaysDisabled[] = {
    {4004, 4004}, {4006, 4006}, {4010, 4012}, {4100, 4100}, {4111, 4111}, {4113, 4120}, {4200, 4200},
    {4321, 4322}, {4329, 4329}, {4333, 4333}, {4600, 4600}, {4602, 4606}, {4609, 4609}, {4614, 4614},
    {4618, 4618}, {4631, 4631}, {4635, 4635}, {4639, 4639}, {4643, 4643}, {4740, 4740},
    {5199, 5199}, {8005, 8005}, {9982, 9982}, {57603, 57603}, {57856, 57856},
};

// No document counts as read-only, so a condition that starts with !IsReadOnly(m_doc) can go on to
// use m_doc without a null test of its own.
bool IsReadOnly(const CZelDoc* doc) { return !doc || (doc->m_flags & CZelDoc::kReadOnly); }
bool IsWeb(const CZelDoc* doc) { return doc && (doc->m_flags & CZelDoc::kWebLayout); }

} // namespace

void CZelView::BuildAvailabilityCommands()
{
    fw::ui::CommandMap& m = m_commands;
    // Both ends of a pair belong to the range; a single command has them equal.
    for (auto [first, last] : kAlwaysDisabled)
        m.OnUpdateRange(first, last, [](CmdUI& ui) { ui.Enable(false); });
    for (int id : {57604, 9965, 9995})
        m.OnUpdate(id, [](CmdUI& ui) { ui.Enable(true); });

    m.OnUpdateRange(4400, 4498, [this](CmdUI& ui) { UpdateTableCommand(ui); });

    // Open documents and the window commands.
    m.OnUpdateRange(4001, 4003, [this](CmdUI& ui) {
        // m_doc is tested first because IsMasterPageMode is called on it before IsReadOnly gets to
        // rule out null.
        ui.Enable(m_doc && !InPrintPreview() && !m_doc->IsMasterPageMode() && !IsReadOnly(m_doc));
    });
    m.OnUpdate(4800, [this](CmdUI& ui) { ui.Enable(!InPrintPreview()); });
    m.OnUpdateRange(57649, 57653, [this](CmdUI& ui) { ui.Enable(!InPrintPreview()); });

    // Mail merge, labels and merge printing.
    m.OnUpdate(4624, [this](CmdUI& ui) {
        const TCCaret* caret = GetCaret();
        // Without a caret the mode is kNone, which fails the text-or-block test at the end and
        // disables the command.
        const int mode = caret ? caret->m_mode : TCCaret::kNone;
        ui.Enable(m_doc && !m_doc->IsLabelDocument() && !(m_doc->m_flags & kMergeResult) && !IsReadOnly(m_doc)
                  && !IsWeb(m_doc) && !InPrintPreview() && (mode == TCCaret::kText || mode == TCCaret::kBlock));
    });
    m.OnUpdate(4626, [this](CmdUI& ui) {
        // The counterpart of 4624 as to labels: that command needs a document that is not a label
        // document, this one needs a label document.
        ui.Enable(!IsReadOnly(m_doc) && !IsWeb(m_doc) && m_doc->IsLabelDocument());
    });
    m.OnUpdate(4627, [this](CmdUI& ui) { ui.Enable(!IsReadOnly(m_doc) && !InPrintPreview() && !IsWeb(m_doc)); });

    // Object insertion and the page commands.
    m.OnUpdate(4615, [this](CmdUI& ui) { ui.Enable(!IsReadOnly(m_doc) && !InPlace()); });
    m.OnUpdate(4617, [this](CmdUI& ui) { ui.Enable(!IsReadOnly(m_doc) && !InPlace()); });
    m.OnUpdate(4243, [this](CmdUI& ui) { ui.Enable(!IsReadOnly(m_doc) && !m_doc->IsLabelDocument()); });
    // The guard of the page commands: read-only, web layout, or an object being inserted.
    const auto pageGuard = [this] {
        // A missing engine counts as no object being inserted. A true result also proves that
        // there is a document, which the callers below rely on when they ask m_doc about labels.
        return !IsReadOnly(m_doc) && !IsWeb(m_doc) && !(m_engine && m_engine->m_objectState != 0);
    };
    // The lambdas take pageGuard by copy, since they are run long after this function and its
    // locals are gone.
    for (auto [first, last] : {std::pair{4234, 4237}, std::pair{4246, 4246}, std::pair{4251, 4251}, std::pair{4679, 4679}})
        m.OnUpdateRange(first, last, [this, pageGuard](CmdUI& ui) { ui.Enable(pageGuard() && !m_doc->IsLabelDocument()); });
    m.OnUpdateRange(4340, 4341, [this, pageGuard](CmdUI& ui) {
        if (!pageGuard()) {
            ui.Enable(false);
            return;
        }
        TCTableCommandFacts facts;
        // When the table facts can be had, they alone decide: a label document with the caret
        // outside a cell still gets the commands. Only without them does the label test apply.
        if (m_engine && m_engine->GetTableManager() && ViewServices().tableCommandFacts
            && ViewServices().tableCommandFacts(*this, facts))
            ui.Enable(!facts.caretCell);
        else
            ui.Enable(!m_doc->IsLabelDocument());
    });
    m.OnUpdate(4625, [this, pageGuard](CmdUI& ui) { ui.Enable(pageGuard() && !InPrintPreview()); });
    m.OnUpdate(4102, [this](CmdUI& ui) {
        // Disabled just for a writable label document outside web layout, or with no document. The
        // leading m_doc test is needed because IsReadOnly is true for null and would enable the
        // command.
        ui.Enable(m_doc && (IsReadOnly(m_doc) || IsWeb(m_doc) || !m_doc->IsLabelDocument()));
    });
    m.OnUpdate(4632, [this](CmdUI& ui) {
        const TCViewMainFrame* frame = ViewServices().mainFrame;
        // Can only disable; otherwise the state the command arrives with is left alone.
        if ((frame && frame->HostFlag()) || InPrintPreview())
            ui.Enable(false);
    });

    // Text-art settings and object nudges: a writable document whose selection is only 2D text art.
    m.OnUpdateRange(4694, 4699, [this](CmdUI& ui) {
        const TCSelectionSet* selection = m_doc && !IsReadOnly(m_doc) ? m_doc->m_selection : nullptr;
        const std::vector<TCFrame*> frames = selection ? selection->GetFrames() : std::vector<TCFrame*>();
        // all_of is true for an empty range, so the empty test is what disables the commands when
        // nothing is selected or the document is read-only.
        ui.Enable(!frames.empty() && std::all_of(frames.begin(), frames.end(), [](const TCFrame* f) {
            return f && f->m_type == TCFrame::kTextArt;
        }));
    });

    // Drawing objects: the property sheet, the default tool, the table line pen and eraser.
    m.On(4523, [this](int) {
        if (m_engine)
            m_engine->RunObjectPropertiesDialog();
    });
    m.OnUpdate(4523, [this](CmdUI& ui) {
        if (IsReadOnly(m_doc)) {
            ui.Enable(false);
            return;
        }
        // Without an engine the state is left as it came.
        if (m_engine)
            ui.Enable(m_engine->CanRunObjectPropertiesDialog() && !m_metafileTrimming);
    });
    m.On(4522, [this](int) { SetDrawMode(0); });
    m.OnUpdateRange(5050, 5051, [this](CmdUI& ui) {
        if (IsReadOnly(m_doc)) {
            ui.Enable(false);
            return;
        }
        ui.Enable(true);
        // The check mark follows the engine's state separately from the enabling: 12 marks 5050,
        // 13 marks 5051, and with any other state or no engine neither is marked.
        ui.SetCheck(m_engine && m_engine->m_objectState == (ui.GetID() == 5050 ? 12 : 13));
    });

    m.On(57606, [this](int) { OnFilePrintSetup(); });
    m.On(9965, [](int) { SetAutoSaveLogSwitch(!AutoSaveLogSwitch()); });
}

// Decides the whole table range in stages: conditions that disable every command, conditions that
// leave the state untouched, then a rule for each id built on the caret mode and the table facts.
// A return without Enable means that the previous state stands, so the order of the early tests
// matters.
void CZelView::UpdateTableCommand(CmdUI& ui)
{
    if (IsReadOnly(m_doc)) {
        ui.Enable(false);
        return;
    }
    // While a redraw, a relayout, input dispatch or a mouse drag is under way, the commands keep
    // their state instead of being judged on a table in transition. m_doc can be used here because
    // the read-only test has already ruled out null.
    if (!m_engine || (m_doc->m_flags & CZelDoc::kRedrawSuspended) || LayoutState().fullRelayout
        || InputState().inputDispatch || ViewGlobals().mouseCaptured)
        return;
    if (EditState().quickFormula) {
        ui.Enable(false);
        return;
    }
    const TCCaret* caret = GetCaret();
    if (!caret || !m_engine->GetTableManager())
        return;
    // Without the table manager's selection queries there is no table and no block.
    TCTableCommandFacts f;
    // A missing query leaves f at its defaults and the rules still run; a query that fails ends
    // the update with the state unchanged.
    if (ViewServices().tableCommandFacts && !ViewServices().tableCommandFacts(*this, f))
        return;
    const int mode = caret->m_mode;
    const bool T = f.table, C = f.caretCell;
    const int K = f.blockKind;
    // B and N need the caret mode to be kNone, so both are false while the caret is in text. A
    // block kind other than 0 and 1 is neither: with kind 2, 4410 can be enabled through K != 0
    // while 4401, which asks for B, needs the caret in a cell.
    const bool B = mode == TCCaret::kNone && K == 1;
    const bool N = mode == TCCaret::kNone && K == 0;
    const int id = ui.GetID();
    switch (id) {
    // Inside a table this is off only when the caret is in no cell and something other than an
    // empty selection state is present.
    case 4400: ui.Enable(!T || C || N); return;
    case 4401:
    case 4403:
    case 4407: ui.Enable(T && (C || B)); return;
    case 4402: ui.Enable(T && f.coverage > 0); return;
    case 4404:
    case 4405:
    case 4406:
    case 4434:
    case 4435: ui.Enable(T && !C && B && !f.singleCell); return;
    case 4408: ui.Enable(f.rectangular && !f.singleCell); return;
    // Comes to T && f.spanned && (C || B): the spanned fact is required in either case.
    case 4409: ui.Enable(T && (C ? f.spanned : B && f.spanned)); return;
    case 4410:
    case 4411:
    case 4412:
    case 4413: ui.Enable(T && (C || (mode == TCCaret::kNone && K != 0))); return;
    case 4414:
        ui.Enable(T && (C || (mode == TCCaret::kNone && K != 0)));
        // The mark is set whether or not the command is enabled, so it also shows on a disabled
        // entry.
        ui.SetCheck(f.tableLocked);
        return;
    case 4415:
        // The caret in a cell is enough; a block must also have selection kind 4 or 6.
        ui.Enable((T && C) || (T && mode == TCCaret::kNone && K != 0 && (f.selectionKind == 4 || f.selectionKind == 6)));
        // A negative cellLock leaves the check mark as it is; zero clears it.
        if (f.cellLock >= 0)
            ui.SetCheck(f.cellLock);
        return;
    case 4416:
        // The caret's row must lie past the heading rows: with headingRows 2, a first row of 1
        // disables the command and 2 allows it. With no heading rows the last condition drops out.
        ui.Enable(T && C && f.caretTableInText && f.caretRowFillsTable
                  && (f.headingRows == 0 || f.caretCellFirstRow >= f.headingRows));
        return;
    case 4417: ui.Enable(T && C && f.caretTableInText); return;
    case 4418: ui.Enable(T && B); return;
    case 4419:
        ui.Enable(T && f.currentTableInText && f.firstTablePiece && (f.currentCell || B));
        ui.SetCheck(f.headingRows > 0);
        return;
    case 4421:
    case 4422:
    case 4423:
    case 4424:
    case 4425: ui.Enable(T && (C || B)); return;
    case 4426:
    case 4427: {
        const TCFrame* frame = caret->m_frame;
        // 4426 accepts body text and text boxes, 4427 only body text.
        const bool textFrame = frame && (frame->m_type == TCFrame::kBodyText || (id == 4426 && frame->m_type == TCFrame::kTextBox));
        ui.Enable(!T && !C && textFrame && (mode == TCCaret::kText || mode == TCCaret::kBlock));
        return;
    }
    case 4428:
        // Adds one condition to the shared calculation rule: a table that is not in the text
        // disables the command. Outside a table the shared rule disables it anyway, as it requires
        // f.table.
        if (T && !f.currentTableInText) {
            ui.Enable(false);
            return;
        }
        UpdateTableCalcCommand(ui);
        return;
    case 4429:
    case 4431: UpdateTableCalcCommand(ui); return;
    case 4430: ui.Enable(T && K != 0); return;
    case 4432:
    case 4433:
    case 4486:
    case 4487:
    case 4497:
    case 4498: ui.Enable(T); return;
    case 4436: ui.Enable(T && (C || K != 0)); return;
    case 4437: ui.Enable(T && K != 0 && f.keptCells); return;
    case 4488: {
        const TCSelectionSet* selection = m_doc->m_selection;
        // A table frame selected on its own is enough even when the facts report no table; with
        // two frames selected only T counts.
        const TCFrame* only = selection && selection->GetCount() == 1 ? selection->GetFirstFrame() : nullptr;
        ui.Enable(T || (only && only->m_type == TCFrame::kTable));
        return;
    }
    default:
        // These eight ids also work outside a table, as long as the caret is in text or block
        // mode. What remains, 4420 and 4438 to 4485, is disabled below.
        if (id >= 4489 && id <= 4496) {
            ui.Enable(T || mode == TCCaret::kText || mode == TCCaret::kBlock);
            return;
        }
        ui.Enable(false);
        return;
    }
}

// Shared by 4428, 4429 and 4431. Unlike UpdateTableCommand, it disables the command when the caret
// or the facts are missing instead of leaving the state alone.
void CZelView::UpdateTableCalcCommand(CmdUI& ui)
{
    if (IsReadOnly(m_doc)) {
        ui.Enable(false);
        return;
    }
    TCTableCommandFacts f;
    const TCCaret* caret = GetCaret();
    if (!caret || !ViewServices().tableCommandFacts || !ViewServices().tableCommandFacts(*this, f)) {
        ui.Enable(false);
        return;
    }
    // A caret in block mode does not count as being in a cell here; a selection must come through
    // the kNone mode with a block kind other than 0.
    const bool inCell = caret->m_mode == TCCaret::kText && caret->m_frame && caret->m_frame->m_type == TCFrame::kCellText;
    ui.Enable(f.table && (inCell || (caret->m_mode == TCCaret::kNone && f.blockKind != 0)));
}

// Runs the printer dialog, then, only in a preview that shows the printable area, measures the
// current printer again and repaints. Each early return after the dialog keeps the area stored
// before.
void CZelView::OnFilePrintSetup()
{
    if (!m_doc)
        return;
    // A table resize in progress is ended before the dialog opens.
    if (ViewServices().cancelTableResize)
        ViewServices().cancelTableResize(*m_doc);
    if (ViewServices().runPrintSetup)
        ViewServices().runPrintSetup();
    // The preview's printable-area display follows the printer just chosen.
    if (!InPrintPreview() || !m_doc->m_showPrintableArea)
        return;
    QString printer = PrintState().currentPrinter;
    if (printer.isEmpty())
        printer = fw::print::DefaultDestinationName();
    const std::optional<fw::DevMode> mode = CachedDevMode(printer);
    // An empty name, meaning no current and no default printer, never reaches Create. Without
    // cached settings the device context is created with a null mode.
    const std::unique_ptr<fw::PrinterDC> dc = printer.isEmpty() ? nullptr : fw::PrinterDC::Create(printer, mode ? &*mode : nullptr);
    if (!dc)
        return;
    if (TCAppEnv* env = GetAppEnv()) {
        TCAppEnv::PrinterArea area;
        // Offsets and sizes are in printer pixels, so the resolution is stored with them to make
        // them convertible: an offset of 150 at 600 dpi is a quarter of an inch.
        area.dpiX = dc->GetDeviceCaps(fw::LOGPIXELSX);
        area.dpiY = dc->GetDeviceCaps(fw::LOGPIXELSY);
        area.offsetX = dc->GetDeviceCaps(fw::PHYSICALOFFSETX);
        area.offsetY = dc->GetDeviceCaps(fw::PHYSICALOFFSETY);
        area.width = dc->GetDeviceCaps(fw::HORZRES);
        area.height = dc->GetDeviceCaps(fw::VERTRES);
        env->SetPrinterArea(area);
    }
    InvalidateClientRect(nullptr, true);
}
