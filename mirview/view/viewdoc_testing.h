// Test fixture: documents of A4 pages with their default margins and body frames, one composed
// paragraph of text at the top of each page, for the view tests; saved and reopened on request.
#pragma once

#include <memory>

#include <QString>

#include "app/appenv.h"
#include "app/services.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/composer.h"
#include "layout/overflow.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace viewtest {

// The program's options for a test, with their defaults; the previous ones come back afterwards.
class ScopedOptions {
public:
    ScopedOptions() : m_previous(GetAppEnv())
    {
        m_env.SetDefaults();
        SetAppEnv(&m_env);
    }
    ~ScopedOptions() { SetAppEnv(m_previous); }
    ScopedOptions(const ScopedOptions&) = delete;
    ScopedOptions& operator=(const ScopedOptions&) = delete;
    TCAppEnv& Env() { return m_env; }

private:
    TCAppEnv m_env;
    TCAppEnv* m_previous;
};

// A new document whose body text runs over `pages` pages: numbered paragraphs of one line each,
// laid out by the real composer, which makes the pages as the text flows on.
inline std::unique_ptr<CZelDoc> MakeDocument(int pages)
{
    InstallDocumentServices();
    auto doc = std::make_unique<CZelDoc>();
    if (!doc->OnNewDocument())
        return nullptr;
    TCPage* first = doc->GetBodyPages()->GetAt(0);
    TCFrame* body = first ? first->GetFirstFrame() : nullptr;
    if (!body)
        return nullptr;
    const auto add = [&](int n) {
        // Text goes on at the end of the body text, on the last page.
        TCPageArray* array = doc->GetBodyPages();
        TCFrame* last = array->GetAt(array->GetSize() - 1)->GetFirstFrame();
        TCLineList* list = last ? last->EnsureLineList() : body->EnsureLineList();
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(QStringLiteral("Paragraph %1: the quick brown fox jumps over the lazy dog.").arg(n)
                                            + QChar(10),
                                        0, 0);
        line->SetY(0);
        line->SetFlagByte(2, 0x01);
        list->AddTail(line);
        ComposeParagraph(doc.get(), line, 1, 1);
    };
    int n = 1;
    while (doc->GetPageCount() < pages && n < pages * 200)
        add(n++);
    for (int i = 0; i < 3; ++i)
        add(n++);
    doc->GetZelOp()->PlacePages(doc->GetPageArray(), 1);
    doc->GetZelOp()->ComputeLayoutExtent();
    return doc;
}

// The document saved to path and read back.
inline std::unique_ptr<CZelDoc> SaveAndReopen(CZelDoc& doc, const QString& path)
{
    if (!doc.SaveToCompoundFile(path))
        return nullptr;
    auto reopened = std::make_unique<CZelDoc>();
    if (!reopened->LoadFromCompoundFile(path))
        return nullptr;
    return reopened;
}

} // namespace viewtest
