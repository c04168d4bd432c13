// Finding the document to act on among the open ones, comparing and building file names, a
// temporary file name, and short string lists kept in the program's profile. No state of its
// own: the open documents are the main frame's MDI children, which the application shell
// reports through TCMdiHost.
#pragma once

#include <cstdint>

#include <QString>
#include <QStringList>

class CZelDoc;

// An MDI child window of the main frame; opaque here.
class TCMdiChild;

// What the main frame answers about its MDI children. The application shell installs it; with
// none installed there are no open documents.
class TCMdiHost {
public:
    virtual ~TCMdiHost() = default;
    // The active child, null when none.
    virtual TCMdiChild* GetActiveChild() = 0;
    // The next sibling window in window order, null after the last.
    virtual TCMdiChild* GetNextSibling(TCMdiChild* child) = 0;
    // The child's active document, null when it has none.
    virtual CZelDoc* GetChildDocument(TCMdiChild* child) = 0;
    virtual void ActivateChild(TCMdiChild* child) = 0;
    // The document of the view that was active last, null when none.
    virtual CZelDoc* GetLastActiveViewDocument() = 0;
    // The document's serial number.
    virtual uint32_t GetDocumentSerial(CZelDoc* doc) = 0;
};

// Installs the host (not owned); null removes it. Returns the previous one.
TCMdiHost* SetMdiHost(TCMdiHost* host);
TCMdiHost* GetMdiHost();

CZelDoc* GetActiveZelDoc();
CZelDoc* FindOpenDocumentByPath(const QString& path, bool activate);
CZelDoc* FindOpenDocumentBySerial(uint32_t serial, bool activate);
uint32_t GetOpenDocumentSerial(const QString& path);
int FindOpenDocumentByName(const QString& path);
TCMdiChild* GetFirstMdiChild();
// The child's document; child moves on to the next sibling window.
CZelDoc* NextMdiChildDocument(TCMdiChild*& child);

// Copies the name part of path into buffer (length units, terminator included); a name too long
// is cut to length - 1. 0 for an empty name, else 1.
int CopyFileNameFromPath(const QString& path, char16_t* buffer, int length);
QString GetFileExtension(const QString& name);
int ChangeFileExtension(QString& path, const QString& name);
// A fresh empty file in the temporary folder with the prefix "zel", created for this process
// alone; the caller writes it and deletes it.
int MakeTempFileName(QString& path);
void LoadProfileList(QStringList& list, const QString& section);
void SaveProfileList(const QStringList& list, const QString& section);
QString FileUrlToPath(const QString& url);
