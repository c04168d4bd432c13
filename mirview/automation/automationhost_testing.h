// Test fixture: the program's main frame with new (editable) documents in child windows, as the
// automation methods find them, with the program's options of the test's own.
#pragma once

#include <memory>
#include <vector>

#include <QApplication>
#include <QString>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "framework/profile_testing.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/zelview.h"

namespace automationtest {

class Host {
public:
    Host()
    {
        InstallDocumentServices();
        m_env.SetDefaults();
        SetAppEnv(&m_env);
        m_app.InitCore({QStringLiteral("mirview")});
        m_frame = std::make_unique<CMainFrame>();
        m_app.SetMainFrame(m_frame.get());
    }
    ~Host()
    {
        m_frame->CloseAllChildren();
        m_frame.reset();
        m_app.ExitInstance();
        SetAppEnv(m_previousEnv);
    }
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // A new empty document in a window of its own, laid out; its id.
    int NewDocument()
    {
        CZelDoc* doc = m_app.GetDocTemplate()->OpenDocumentFile(QString());
        if (!doc)
            return 0;
        m_frame->AddDocumentWindow(doc);
        QApplication::processEvents();
        return doc->GetSerial();
    }
    CMainFrame& Frame() { return *m_frame; }
    CZelApp& App() { return m_app; }
    CZelDoc* Document(int id)
    {
        for (int i = 0; i < m_app.GetDocTemplate()->GetDocumentCount(); ++i)
            if (CZelDoc* d = m_app.GetDocTemplate()->GetDocument(i); d && d->GetSerial() == id)
                return d;
        return nullptr;
    }
    // The body text of the document: paragraph ends as '|'.
    static QString BodyText(CZelDoc* doc)
    {
        QString s;
        TCPage* page = doc ? doc->GetBodyPages()->GetAt(0) : nullptr;
        TCFrame* frame = page ? page->GetFirstFrame() : nullptr;
        TCLine* last = frame ? frame->GetLastLine() : nullptr;
        for (TCLine* l = frame ? frame->GetFirstLine() : nullptr; l; l = l == last ? nullptr : l->GetNextRaw())
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i) {
                const uint16_t c = uint16_t(l->GetCharNode(uint16_t(i))->value);
                s.append(c == 10 ? QChar('|') : QChar(c));
            }
        return s;
    }

private:
    fw::TempProfile m_profile;
    TCAppEnv m_env;
    TCAppEnv* m_previousEnv = GetAppEnv();
    CZelApp m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

} // namespace automationtest
