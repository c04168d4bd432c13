/*
 * Turns clipboard HTML into document content in three steps: bytes to UTF-8, text to an element
 * tree, tree into the document. Scope objects hold the reader's paste mode and the other per-paste
 * state for the whole call, so each early return restores them. A selected block of cells takes a
 * separate path that fills the cells and does not touch the selection here.
 */
#include "interchange/htmlpaste.h"

#include <QString>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "editing/zelop.h"
#include "interchange/htmlelement.h"
#include "interchange/htmlimagelist.h"
#include "interchange/htmlimport.h"
#include "interchange/htmlinsert.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltreebuilder.h"
#include "tableedit/tablemanager.h"
#include "view/viewclip.h"

namespace {

// Some programs put their HTML on the clipboard as UTF-16; the reader takes UTF-8.
QByteArray AsUtf8(const QByteArray& bytes)
{
    const bool little = bytes.startsWith("\xFF\xFE");
    const bool big = bytes.startsWith("\xFE\xFF");
    if (!little && !big)
        return bytes;
    QString text;
    text.reserve((bytes.size() - 2) / 2);
    // Starts behind the two-byte mark; an odd byte at the end is dropped.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
        text.append(QChar(char16_t(little ? (b << 8 | a) : (a << 8 | b))));
    }
    return text.toUtf8();
}

// Puts back the previous mode rather than 0, so a paste inside another paste-mode scope does not
// switch that one off.
struct PasteModeScope {
    int previous;
    PasteModeScope() : previous(HtmlReaderState().pasteMode) { HtmlReaderState().pasteMode = 1; }
    ~PasteModeScope() { HtmlReaderState().pasteMode = previous; }
};

} // namespace

int PasteHtmlClip(TCZelOp& op, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return 0;
    const QByteArray text = AsUtf8(bytes);
    PasteModeScope paste;
    OutsideFilesAnswerScope answer;
    HtmlImageListScope pictures(op.GetDocument());
    CHtmlImport import;
    CHtmlDocumentElement* root = import.ReadClipboardText(&op, text);
    if (!root)
        return 0;
    // With a block of cells selected the clip's table fills them; the view took their text out.
    if (TCTableManager* tables = op.GetTableManager(); tables && tables->m_selectionState == 1) {
        // Each non-empty run becomes one row of the block, in the order of the runs.
        std::vector<std::vector<TCFrame*>> block;
        for (const auto& run : tables->m_blockRuns)
            if (run && !run->IsEmpty())
                block.push_back(run->GetFrames());
        return PasteHtmlTableIntoCells(root, &op, block) ? 1 : 0;
    }
    if (!InsertHtmlTree(root, &op, false, false))
        return 0;
    // A clip that was one table leaves that table selected, as a pasted frame is.
    TCFrame* single = HtmlInsertion().pastedFrame;
    // Cleared as soon as it is read, so a later paste cannot select this frame again.
    HtmlInsertion().pastedFrame = nullptr;
    if (single && op.GetSelection()) {
        if (TCCaret* caret = op.GetCaret())
            caret->ClearMode();
        op.GetSelection()->RemoveAll(false);
        op.GetSelection()->AddTail(single);
    }
    return 1;
}

void InstallHtmlPasteServices()
{
    ClipImportServices().pasteHtml = [](TCZelOp& op, const QByteArray& bytes) { return PasteHtmlClip(op, bytes); };
}
