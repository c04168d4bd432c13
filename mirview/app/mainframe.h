// The bare frames of the program: CMainFrame, the main window with an MDI client area, and
// CChildFrame, one MDI child per document holding that document's view. The main frame answers
// the layout's questions about the open documents (TCMdiHost) while it exists. The view itself is
// made through CChildFrame::GetServices().makeView; while it is unset a child shows an empty area.
// User-interface thread only.
#pragma once

#include <functional>

#include <QMainWindow>
#include <QMdiSubWindow>

#include "layout/opendocs.h"

namespace fw::ui {
class AcceleratorFilter;
}
class CZelView;

class CZelDoc;
class QMdiArea;
class CMainFrame;

class CChildFrame : public QMdiSubWindow {
public:
    struct Services {
        // Makes the view widget of a document inside its child frame.
        std::function<QWidget*(CZelDoc* doc, CChildFrame* frame)> makeView;
    };
    static Services& GetServices();

    CChildFrame(CZelDoc* doc, QWidget* parent = nullptr);
    CZelDoc* GetDocument() const { return m_doc; }
    QWidget* GetActiveView() const { return m_view; }

private:
    CZelDoc* m_doc;
    QWidget* m_view = nullptr;
};

class CMainFrame : public QMainWindow, public TCMdiHost {
public:
    static constexpr int kIdFileOpen = 57601;

    CMainFrame();
    ~CMainFrame() override;

    // A child frame for a document that was opened; it becomes the active child.
    CChildFrame* AddDocumentWindow(CZelDoc* doc);
    // The child's title from its document.
    void OnUpdateFrameTitle(CZelDoc* doc);
    // The open command: asks for files (the open dialog) and opens them; a cancelled dialog (and
    // every dialog without a display) does nothing.
    void OnFileOpen();
    // Closes every child window (documents stay with the template).
    void CloseAllChildren();
    QMdiArea* MdiArea() const { return m_mdi; }
    // The view of the active child, null when none.
    CZelView* GetActiveView() const;
    // A command: the active view's first, then the frame's own (57601 open). False when nobody
    // handled it.
    bool OnCommand(int id);
    CChildFrame* FindChild(CZelDoc* doc) const;

    // TCMdiHost
    TCMdiChild* GetActiveChild() override;
    TCMdiChild* GetNextSibling(TCMdiChild* child) override;
    CZelDoc* GetChildDocument(TCMdiChild* child) override;
    void ActivateChild(TCMdiChild* child) override;
    CZelDoc* GetLastActiveViewDocument() override;
    uint32_t GetDocumentSerial(CZelDoc* doc) override;

protected:
    // Closing asks the application first (documents to save, the clip to keep).
    void closeEvent(QCloseEvent* event) override;

private:
    QMdiArea* m_mdi = nullptr;
    TCMdiHost* m_previousHost = nullptr;
    // The default key table (resource 128) of the frame and everything in it.
    fw::ui::AcceleratorFilter* m_keys = nullptr;
};
