// Document-wide upkeep after an open: laying all pages out and placing them again, the single web
// page, anchors of frames that are gone, the document's independence from the converted copy it
// was read from, and the notices the user may hide.
#include <QDate>
#include <QDir>
#include <QFileInfo>

#include "app/appenv.h"
#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "editing/zelop.h"
#include "framework/clipboard.h"
#include "framework/gdi/muldiv.h"
#include "framework/profile.h"
#include "layout/opendocs.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "undo/undomanager.h"

int& CZelDoc::NoticeSwitch()
{
    static int on = 1;
    return on;
}

int CZelDoc::RelayoutAllPages(bool withMaster)
{
    if (!m_zelOp)
        return 0;
    TCPageArray* pages = GetPageArray();
    pages->RenumberFrom(1);
    m_zelOp->PlacePages(pages, 1);
    m_zelOp->ComputeLayoutExtent();
    for (int i = 0; i < pages->GetSize(); ++i)
        RebuildRunAroundArray(pages->GetAt(i));
    if (withMaster && pages != m_masterPages.get())
        for (int i = 0; i < m_masterPages->GetSize(); ++i)
            RebuildRunAroundArray(m_masterPages->GetAt(i));
    return 1;
}

void CZelDoc::EnsureWebPage()
{
    if (m_webPages->GetAt(0))
        return;
    auto page = std::make_unique<TCPage>(m_webPages.get());
    TCPage* p = page.get();
    m_webPages->InsertPage(m_webPages->GetSize(), std::move(page));
    if (const TCAppEnv* env = GetAppEnv(); env && env->GetPaperSize())
        p->m_paper = *env->GetPaperSize();
    // One page as long as the web document may grow: 297 mm a thousand times.
    p->m_paper.m_height = fw::MulDiv(297, 14400, 254) * 1000;
    p->m_layout.LoadAppDefault(1);
    p->m_layout.m_top = p->m_layout.m_bottom = p->m_layout.m_left = p->m_layout.m_right = 113;
    EnsurePageFrames(this, p);
}

void CZelDoc::RemoveDanglingFrameAnchors(int mode)
{
    if (!(m_flags2 & kConvertedOldLayout))
        return;
    TCLine* first = GetFirstBodyLine();
    for (TCLine* line = first; line; line = line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr) {
        TCCharNodeArray* nodes = line->GetNodes();
        if (!nodes || !(line->GetFlagByte(0) & 0x01))
            continue;
        for (int i = nodes->GetSize() - 1; i >= 0; --i) {
            const TCCharNode& n = (*nodes)[i];
            const bool anchor = n.kind == 3 || (n.kind == 4 && (n.flags & 0x20));
            if (!anchor || FindFrameById(int32_t(n.value), line))
                continue;
            nodes->RemoveAt(i);
            std::vector<int32_t>& x = line->XPositions();
            if (size_t(i) < x.size())
                x.erase(x.begin() + i);
        }
    }
    if (first)
        ReflowLines(this, first, nullptr, 0);
    m_pendingLayoutPage = -1;
    if (mode == 10)
        return;
    // Floating frames are anchored where they stand, except on pages crowded with them.
    TCFrameList* anchored = GetAnchoredFrameList();
    if (!anchored)
        return;
    m_reanchorGuard = 1;
    std::vector<TCFrame*> floating;
    for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
        if (f->IsFloating() && f->GetPage()) {
            f->GetPage()->m_work = 0;
            floating.push_back(f);
        }
    for (TCFrame* f : floating)
        ++f->GetPage()->m_work;
    for (TCFrame* f : floating)
        if (f->GetPage()->m_work < 100) {
            f->RemoveAnchor();
            f->InsertAnchorAtCaret(1);
        }
    m_reanchorGuard = 0;
}

void CZelDoc::CopyAttachmentStorage(fw::Storage& oldRoot)
{
    if (m_attachments && m_attachments->GetSize() > 0)
        m_attachments->CommitStorage(oldRoot);
}

void CZelDoc::DetachFromConvertedFile(const QString& path)
{
    // A clip of this document that has not been rendered yet is rendered while its source is
    // still the document it was copied from.
    if (fw::ClipSource* clip = fw::CurrentClipboardClip(); clip && clip->PendingDocumentSerial() == m_serial && m_serial)
        clip->RenderPending();
    const QString own = path.isEmpty() ? GetPathName() : path;
    m_sameAsLoaded = false;
    if (m_undoManager && m_undoManager->GetScratchStorage())
        m_undoManager->SaveKeptItems();
    // The document lives in memory with the attached data it holds: nothing refers to the file.
    m_sameAsLoaded = true;
    m_remember = true;

    // The title: the path, else the first numbered form of it that no open document has.
    QString title = own;
    if (!own.isEmpty() && FindOpenDocumentByPath(own, false) && FindOpenDocumentByPath(own, false) != this) {
        const QFileInfo info(own);
        const QString stem = info.completeBaseName();
        const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
        for (int n = 1; n < 10000; ++n) {
            const QString candidate = info.dir().filePath(stem + QString::number(n) + suffix);
            if (!FindOpenDocumentByPath(candidate, false)) {
                title = candidate;
                break;
            }
        }
    }
    SetTitle(title);
    SetPathNameOnly(QString());
}

void CZelDoc::ShowHideableNotice(int id)
{
    if (NoticeSwitch() == 0)
        return;
    QString value;
    if (id == kPasteNotice)
        value = QStringLiteral("ShowPasteMsg");
    else if (id == kConvertedNotice)
        value = QStringLiteral("ShowOldZelOpenMsg");
    else
        return;
    const QString section = QStringLiteral("InfoMsg");
    if (fw::GetProfileInt(section, value, 1) != 1)
        return;
    const QString day = fw::GetProfileString(section, value + QStringLiteral("Day"));
    if (!day.isEmpty()) {
        const QStringList parts = day.split(QLatin1Char('/'));
        const QDate hidden = parts.size() == 3 ? QDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()) : QDate();
        // Held back for seven whole days from the day it was hidden.
        if (hidden.isValid() && hidden.daysTo(QDate::currentDate()) < 7)
            return;
    }
    if (GetServices().showNotice)
        GetServices().showNotice(id);
    if (id == kConvertedNotice)
        NoticeSwitch() = 1;
}
