// Test fixture: the program's own application object started with the main frame, as the
// document methods find them: documents opened or made through the application get windows of
// their own. The program's options are the test's own; everything goes back at the end.
#pragma once

#include <functional>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "app/appenv.h"
#include "app/mainframe.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "automation/tcif.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "framework/profile_testing.h"
#include "mir_testdirs.h"

namespace automationtest {

class AppHost {
public:
    AppHost()
    {
        InstallDocumentServices();
        m_env.SetDefaults();
        SetAppEnv(&m_env);
        TheApp().InitCore({QStringLiteral("mirview")});
        m_frame = std::make_unique<CMainFrame>();
        TheApp().SetMainFrame(m_frame.get());
        m_previousOpened = TheApp().m_onDocumentOpened;
        CMainFrame* frame = m_frame.get();
        TheApp().m_onDocumentOpened = [frame](CZelDoc* doc) { frame->AddDocumentWindow(doc); };
    }
    ~AppHost()
    {
        TheApp().m_onDocumentOpened = m_previousOpened;
        m_frame->CloseAllChildren();
        TheApp().SetMainFrame(nullptr);
        m_frame.reset();
        TheApp().ExitInstance();
        SetAppEnv(m_previousEnv);
    }
    AppHost(const AppHost&) = delete;
    AppHost& operator=(const AppHost&) = delete;

    CMainFrame& Frame() { return *m_frame; }
    TCDocTemplate& Template() { return *TheApp().GetDocTemplate(); }
    // Calls a method by name; the result (or -999 when the call did not run) and the
    // by-reference values after it in out.
    static QVariant Call(const char* name, const QVariantList& args, QVariantList* out = nullptr)
    {
        const TCDispatchEntry* e = DispatchEntryByName(name);
        QVariantList results;
        if (!e || TC_IF::Program().Call(e->dispid, args, results) != TCCallStatus::Ok)
            return -999;
        if (out)
            *out = results;
        return results.isEmpty() ? QVariant() : results.front();
    }
    static int CallInt(const char* name, const QVariantList& args) { return Call(name, args).toInt(); }
    // A copy of a sample document in the test's own folder.
    QString Sample(const QString& name, const QString& as)
    {
        const QString path = m_files.filePath(as);
        QFile::remove(path);
        QFile::copy(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/") + name, path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    QString File(const QString& name) const { return m_files.filePath(name); }
    CZelDoc* Document(int id) const
    {
        for (int i = 0; TheApp().GetDocTemplate() && i < TheApp().GetDocTemplate()->GetDocumentCount(); ++i)
            if (CZelDoc* d = TheApp().GetDocTemplate()->GetDocument(i); d && d->GetSerial() == id)
                return d;
        return nullptr;
    }

private:
    fw::TempProfile m_profile;
    TCAppEnv m_env;
    TCAppEnv* m_previousEnv = GetAppEnv();
    std::unique_ptr<CMainFrame> m_frame;
    std::function<void(CZelDoc*)> m_previousOpened;
    QTemporaryDir m_files;
};

} // namespace automationtest
