// The view's quick editing and tool commands, ids 7000 to 7130 (and the update handler of 7000 to
// 7999): scrolling by a line, indenting to the caret, deleting lines, appending to the internal
// clip, the block-mode key, the tab of a cell, the mouse-mode cycle, the character map, the web
// browser and printing a list of files. Entered last in the view's map: the caret commands, the
// special spaces, the column-block switch and the input-kind toggle keep their own entries.
#include "view/zelview.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "app/appstate.h"
#include "app/helperlib.h"
#include "app/zelapp.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "hangul/quickcorrector.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/paraatt.h"
#include "print/printjob.h"
#include "view/rangeservices.h"
#include "view/viewdialogs.h"
#include "view/viewhosts.h"

namespace {

using fw::ui::CmdUI;

constexpr int kCharacterMapCommand = 4164;
constexpr int kCharacterMapFailed = 20569;
constexpr int kPlainCopy = 57634;
constexpr int kPlainCut = 57635;
constexpr int kPrintDirect = 57608;
constexpr int kLeaveMode = 32768;

bool ReadOnly(const CZelDoc* doc) { return !doc || (doc->m_flags & CZelDoc::kReadOnly); }

// The quick-correction switch (7009): the corrector's own value until the command first turns it.
int& QuickCorrectionSwitch()
{
    static int value = -1;
    if (value < 0)
        value = QuickCorrector() ? QuickCorrector()->Table().quickCorrection : 0;
    return value;
}

// The character-map library stays loaded for the life of the program once it loaded; a failed
// load is tried again at the next use.
void*& CharacterMapHandle()
{
    static void* library = nullptr;
    return library;
}

void* CharacterMapLibrary()
{
    if (!CharacterMapHandle())
        CharacterMapHandle() = LoadHelperLibrary(QStringLiteral("SymPick_U.DLL"));
    return CharacterMapHandle();
}

// The command of the default handler of HTML pages: its desktop entry's Exec line without the
// field codes, as a program and its arguments; empty when there is none.
QStringList WebBrowserCommand()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!query.waitForFinished(10000) || query.exitCode() != 0)
        return {};
    const QString entry = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    if (entry.isEmpty() || entry.contains(QLatin1Char('/')))
        return {};
    const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, entry);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inEntry = false;
    QString exec;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec=")))
            exec = line.mid(5);
    }
    QStringList args;
    for (QString arg : QProcess::splitCommand(exec)) {
        // Field codes stand for files, URLs, the icon and the entry: none are passed.
        static const QRegularExpression kFieldCode(QStringLiteral("^%[fFuUdDnNickvm]$"));
        if (kFieldCode.match(arg).hasMatch())
            continue;
        arg.replace(QLatin1String("%%"), QLatin1String("%"));
        args << arg;
    }
    return args;
}

// The character map's call back: the chosen character goes to the view as command 4164.
void PostCharacter(void* view, unsigned command, intptr_t value)
{
    static_cast<CZelView*>(view)->OnCommand(int(command), value);
}

} // namespace

void ForgetCharacterMapLibraryForTesting()
{
    FreeHelperLibrary(CharacterMapHandle());
    CharacterMapHandle() = nullptr;
}

void CZelView::BuildQuickCommands()
{
    m_commands.OnRange(7000, 7130, [this](int id) { OnQuickCommand(id); });
    m_commands.OnUpdateRange(7000, 7999, [this](CmdUI& ui) { UpdateQuickCommand(ui); });
}

void CZelView::OnQuickCommand(int id)
{
    if (!m_doc || !m_engine)
        return;
    TCZelOp& op = *m_engine;
    TCCaret* caret = m_doc->m_caret;
    TCRangeCommandServices& services = RangeCommandServices();
    const bool readOnly = ReadOnly(m_doc);
    switch (id) {
    case 7002:
    case 7003:
        if (services.convertHanja)
            services.convertHanja(op);
        return;
    case 7004:
        op.m_caretKeyFlag = 0;
        if (op.m_mouseMode == 0)
            SetTextMode(1);
        else if (op.m_mouseMode == 1)
            OnCommand(kLeaveMode);
        else
            SetArrowMode();
        return;
    case 7005: OnCharacterMap(); return;
    case 7006:
    case 7007: {
        const uint8_t saved = m_doc->m_dateTimeFieldFlag;
        m_doc->m_dateTimeFieldFlag = 1;
        OnCommand(id == 7006 ? 4241 : 4242);
        m_doc->m_dateTimeFieldFlag = saved;
        return;
    }
    case 7009:
        QuickCorrectionSwitch() = !QuickCorrectionSwitch();
        TCAppState::Instance().SetQuickCorrectionSwitch(uint8_t(QuickCorrectionSwitch()));
        return;
    case 7011:
        if (TCZelOp* docOp = m_doc->GetZelOp(); docOp && docOp != &op)
            docOp->CopyFrom(op);
        m_doc->ShowSummarySheet(1);
        return;
    case 7012: OnWebBrowser(); return;
    case 7013: OnPrintFileList(); return;
    case 7100:
        if (!readOnly)
            IndentToCaret();
        return;
    case 7101:
    case 7102:
    case 7103:
    case 7104: {
        if (!caret || (caret->m_frame && caret->m_frame->m_type == TCFrame::kCellText))
            return;
        const bool vertical = id <= 7102;
        const bool back = id == 7101 || id == 7103;
        const int s = vertical ? op.m_resolutionY : op.m_resolutionX / 2;
        int position = 0, limit = 0;
        if (!s || !GetScrollPosition(vertical, position, limit) || position == (back ? 0 : limit))
            return;
        const int d = back ? -s : s;
        OnScrollBy(vertical ? QSize(0, d) : QSize(d, 0), true);
        return;
    }
    case 7122:
    case 7123:
        if (!readOnly && caret)
            caret->DeleteLine(id == 7122 ? 1 : 0);
        return;
    case 7124:
    case 7125: AppendToClip(id == 7124); return;
    case 7126: {
        const int kind = services.internalClipKind ? services.internalClipKind() : -1;
        if ((kind == 2 || kind == 3) && services.deleteInternalClip) {
            if (QClipboard* clipboard = QGuiApplication::clipboard())
                clipboard->clear();
            services.deleteInternalClip();
        }
        return;
    }
    case 7127:
        if (caret && caret->m_mode == TCCaret::kText)
            op.m_caretKeyFlag = 1;
        return;
    case 7130: {
        if (readOnly || !caret)
            return;
        {
            // Typed as a key is (the typing flag): the caret records its undo.
            TCScopedEditFlag typing(EditState().keyboardDispatch, true);
            op.OnChar(9, 1);
        }
        TCFrame* cell = caret->m_frame;
        if (caret->m_mode != TCCaret::kNone && cell && cell->m_type == TCFrame::kCellText) {
            TCLine* last = services.getLastTextLine ? services.getLastTextLine(*cell) : nullptr;
            if (last && last->GetY() == -1) {
                if (services.isCellEditable && services.isCellEditable(*cell) && last->GetFrame())
                    op.RelayoutFrame(last->GetFrame(), 0);
            } else {
                m_doc->UpdateAllViews(nullptr, 0, fw::UpdateHint{fw::HintKind::Frame, cell});
            }
        }
        setFocus(Qt::OtherFocusReason);
        return;
    }
    default: return; // 7000, 7001, 7008, 7010, 7014-7099, 7105-7108, 7128: nothing here
    }
}

void CZelView::UpdateQuickCommand(CmdUI& ui)
{
    if (!m_doc)
        return;
    const int id = ui.GetID();
    const TCCaret* caret = GetCaret();
    const bool writable = !ReadOnly(m_doc);
    if (id == 7009) {
        ui.Enable(true);
        ui.SetCheck(QuickCorrectionSwitch() ? 1 : 0);
    } else if (id == 7129) {
        ui.Enable(true);
        ui.SetCheck(InputState().columnBlockSwitch ? 1 : 0);
    } else if (id == 7100 || id == 7120 || id == 7121) {
        ui.Enable(writable && caret && caret->m_mode == TCCaret::kText);
    } else if (id == 7122 || id == 7123) {
        ui.Enable(writable);
    } else if (id == 7130) {
        ui.Enable(writable && caret && caret->m_mode != TCCaret::kNone && caret->m_frame
                  && caret->m_frame->m_type == TCFrame::kCellText);
    } else {
        ui.Enable((id >= 7001 && id <= 7008) || (id >= 7011 && id <= 7014) || (id >= 7101 && id <= 7104)
                  || (id >= 7109 && id <= 7119) || (id >= 7124 && id <= 7128));
    }
}

void CZelView::IndentToCaret()
{
    TCCaret* caret = m_doc->m_caret;
    const TCParaAttArray* paras = m_doc->GetParaAttArray();
    if (!caret || !caret->m_frame || caret->m_mode != TCCaret::kText || !caret->m_line || !paras)
        return;
    TCLine* line = caret->m_line;
    const TCParaAtt& para = paras->GetAt(line->GetParaAttIndex());
    const int first = para.GetFirstIndent(), left = para.GetLeftIndent();
    int b = GetCharOffsetInLine(m_doc, line, caret->m_index);
    if (caret->m_frame->m_type == TCFrame::kTextBox || caret->m_frame->m_type == TCFrame::kCellText)
        b -= caret->m_frame->m_insets.left;
    TCParaAttChange edit;
    m_engine->GetParagraphAttribute(edit, false);
    // The lines after the first start at the caret; the first keeps its start.
    edit.att.SetFirstIndent(int16_t(first + left - b));
    edit.att.SetLeftIndent(int16_t(b));
    edit.mask = kParaMaskFirstIndent | kParaMaskLeftIndent;
    m_engine->ApplyParagraphAttribute(edit, 1, 0, 0, false);
}

void CZelView::AppendToClip(bool cut)
{
    TCCaret* caret = m_doc->m_caret;
    if (!caret || caret->m_mode != TCCaret::kBlock)
        return;
    TCRangeCommandServices& services = RangeCommandServices();
    const int kind = services.internalClipKind ? services.internalClipKind() : -1;
    if (kind < 0) {
        OnCommand(cut ? kPlainCut : kPlainCopy);
        return;
    }
    if (kind != 2 && kind != 3) {
        OnCommand(kPlainCopy);
        return;
    }
    if (!services.appendSelectionToClip || !services.appendSelectionToClip(*caret))
        return;
    if (cut && !ReadOnly(m_doc) && services.deleteSelection)
        services.deleteSelection(*this, 0);
}

void CZelView::OnCharacterMap()
{
    void* library = CharacterMapLibrary();
    if (!library)
        return;
    using CreateWindow = int (*)(QWidget* owner, unsigned command, void (*post)(void*, unsigned, intptr_t), void* target);
    auto create = reinterpret_cast<CreateWindow>(HelperLibrarySymbol(library, "CreateSymPickWindow"));
    if (!create)
        return;
    if (create(this, kCharacterMapCommand, &PostCharacter, this) == 0)
        ShowResourceMessage(kCharacterMapFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
}

void CZelView::OnWebBrowser()
{
    QStringList command = WebBrowserCommand();
    if (command.isEmpty())
        return;
    const QString program = command.takeFirst();
    QProcess::startDetached(program, command);
}

void CZelView::OnPrintFileList()
{
    TCPrintFilesRecord record;
    if (fw::ui::RunDialog(TCPrintFilesRecord::kTemplate, record) != fw::IDOK || record.paths.isEmpty())
        return;
    TCPrintState& state = PrintState();
    state.shellCommand = 2;
    state.shellPrinter = TCAppState::Instance().ChosenPrinterName();
    // Each printed through its first view and closed again; a path that does not open is passed
    // over without a message.
    for (const QString& path : record.paths)
        TheApp().UseDocumentFileOnce(path, true, [](CZelDoc&, CZelView& view) { view.OnCommand(kPrintDirect); });
}
