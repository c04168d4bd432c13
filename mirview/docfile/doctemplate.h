// TCDocTemplate: the program's one document template. It makes documents, opens files into them
// (probing the file's version first), keeps the list of open documents with the active one and
// the count of untitled documents, and closes them. Headless: the frames and views that the
// application shell adds around a document are not made here. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

class CZelDoc;

class QTemporaryDir;

// The version code of a document file (docmigrate's): 10 the current version (and an empty
// file), 2 to 9 older versions, −1 a file that cannot be opened, −3 unrecognised content, −4 a
// missing file, −5/−6 a compound file that cannot be read, −7 to −12 other programs' files.
int DocumentFileVersion(const QString& path);

// Overwrites a text's characters before letting it go (passwords).
void WipeString(QString& text);

class TCDocTemplate {
public:
    static constexpr int kResourceId = 129;
    static constexpr int kCreateFailedMessage = 61700;
    static constexpr int kCannotOpenMessage = 167;
    static constexpr int kMissingMessage = 168;
    static constexpr int kUnreadableMessage = 169;
    static constexpr int kCurrentVersion = 10;
    static constexpr int kSameNameOpenMessage = 160;
    static constexpr int kConversionFailedMessage = 161;
    static constexpr int kConvertedNotice = 22181;
    // After the notice of a converted document whose source had a password.
    static constexpr int kUnprotectedNotice = 22182;

    // What the template asks of the application shell. Unset hooks do nothing.
    struct Services {
        // Shows a file that is no document of ours in the file viewer (mode 1 text, 2 hexadecimal).
        std::function<void(const QString& path, int mode)> showFileViewer;
        // Takes away the windows of a document the template destroys on its own (an untouched new
        // document replaced by the one opened over it), before it goes.
        std::function<void(CZelDoc& doc)> releaseWindows;
    };
    static Services& GetServices();

    TCDocTemplate();
    ~TCDocTemplate();
    TCDocTemplate(const TCDocTemplate&) = delete;
    TCDocTemplate& operator=(const TCDocTemplate&) = delete;

    // An empty path makes a new document. Null when nothing could be opened (after any message).
    CZelDoc* OpenDocumentFile(const QString& path, bool makeVisible = true);
    // The version code of the file; an empty file is the current version. An older version is
    // converted into a file of a private temporary folder, whose path replaces path (the file the
    // user opened is never written).
    int PrepareOpen(QString& path, int32_t& writeDenied);
    void FinishConvertedOpen(CZelDoc* doc, const QString& openedPath, bool makeVisible);

    // Asks the document whether it may close (it may save), then closes and destroys it. False
    // when the document stays open.
    bool CloseDocument(CZelDoc* doc);
    // Closes every document that agrees; false when one stayed open.
    bool CloseAllDocuments();

    int GetDocumentCount() const { return int(m_documents.size()); }
    CZelDoc* GetDocument(int index) const;
    CZelDoc* GetActiveDocument() const { return m_active; }
    void SetActiveDocument(CZelDoc* doc) { m_active = doc; }
    // The name new documents are titled after, with their number.
    QString GetDocName() const;

    // Set while an import opens its temporary file: such a document keeps no path.
    bool m_openingImportTemp = false;
    // The application suppresses messages (automation).
    bool m_quiet = false;
    // A password given in advance for the next opens (automation): each document opened takes
    // it as its open password instead of asking, and wipes its copy once loaded. The caller
    // wipes and clears this one after its open.
    QString m_presetPassword;

private:
    void DestroyDocument(CZelDoc* doc);
    void RemoveConvertedFile();

    std::vector<std::unique_ptr<CZelDoc>> m_documents;
    CZelDoc* m_active = nullptr;
    int m_untitledCount = 0;
    // The private folder of the converted file PrepareOpen made, until the open is done.
    std::unique_ptr<QTemporaryDir> m_convertedFolder;
};
