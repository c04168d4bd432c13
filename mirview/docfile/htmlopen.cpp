// Opening an HTML file: its tree read and inserted at the caret of the document's first view,
// the document switched to web layout and fitted to the window.
#include "docfile/htmlopen.h"

#include <QFileInfo>

#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "interchange/htmlimagelist.h"
#include "interchange/htmlimport.h"
#include "interchange/htmlinsert.h"

int OpenHtmlDocument(CZelDoc& doc, const QString& path, const QString& base)
{
    TCZelOp* op = GetFirstViewEngine(&doc);
    if (!op)
        return 0;
    const QString suffix = QFileInfo(path).suffix();
    if (base.isEmpty()
        && (suffix.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0
            || suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0))
        doc.SetPathName(path, false);
    doc.m_sourceFormat = 11;
    const QString location = base.isEmpty() ? QFileInfo(path).absoluteFilePath() : base;
    doc.SetBaseLocation(&location);
    int result = 0;
    {
        OutsideFilesAnswerScope answer;
        HtmlImageListScope pictures(&doc);
        CHtmlImport import;
        if (CHtmlDocumentElement* root = import.ReadFile(op, path)) {
            if (!(doc.m_flags & CZelDoc::kWebLayout)) {
                doc.ReanchorFloatingFrames();
                op->SwitchWebLayout(true);
            }
            result = InsertHtmlTree(root, op, false, false) ? 1 : 0;
        }
    }
    if (result && (doc.m_flags & CZelDoc::kWebLayout))
        op->FitWebPageWidth(true);
    doc.SetModifiedFlag(false);
    return result;
}
