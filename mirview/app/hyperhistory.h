// HyperlinkHistory: the program-wide list of followed links (back and forward like a small
// browser), kept in the profile between runs, and the opening of a link's target: a document of
// ours through the program's own open path, a web address in the desktop's browser, a mail
// address in the desktop's mail program. Nothing is ever run through a shell, and web and mail
// addresses open only after the user confirmed them. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

class CZelDoc;

struct HyperlinkEntry {
    QString address;  // a document path or a web address, trimmed
    QString title;    // trimmed
    QString bookmark; // a bookmark inside the target, or empty
    uint8_t kind = 0; // 1 document, 2 web, 4 mail; others are kept but cannot be followed
};

class HyperlinkHistory {
public:
    static constexpr int kStoredEntries = 30;

    // Profile section and its entries.
    void Load();
    void Save() const;
    void FreeAll();

    // Records that a link was followed: drops the forward entries unless the link leads to the
    // next entry's address; documents and web addresses are added.
    void Visit(const QString& address, const QString& title, uint8_t kind, const QString& bookmark);
    void Append(const QString& address, const QString& title, uint8_t kind, const QString& bookmark);
    // The entry with that address (else title), which becomes current; -1 when none.
    int Find(const QString& address, const QString& title);
    // The new current entry, or -1 (the current entry stays).
    int Back();
    int Forward();
    // Drops the entry and every one after it.
    void FreeFrom(int index);
    // The addresses of the entries of that kind, oldest first.
    QStringList FillList(uint8_t kind) const;

    int Count() const { return int(m_entries.size()); }
    int Current() const { return m_current; }
    const HyperlinkEntry& At(int index) const { return m_entries[size_t(index)]; }

    // A relative path made absolute against the base document's folder; false when it cannot be.
    static bool ResolveRelativePath(const QString& base, QString& path);

private:
    std::vector<HyperlinkEntry> m_entries;
    int m_current = -1;
};

// The history the application state made at start-up (null before and after the run).
HyperlinkHistory* AppHyperlinkHistory();
void SetAppHyperlinkHistory(HyperlinkHistory* history);

// Opens the target of a link followed from the document: an open document with that path, else a
// document file (kind 1, also beside the document under its own name), a web address (kind 2) or
// a mail (kind 4); then goes to the bookmark. The target document, or null.
CZelDoc* OpenLinkTarget(CZelDoc* from, const QString& address, const QString& title, int kind,
                        const QString& bookmark);
// A web address: mailto: goes to the mail program, http and https to the browser after the user
// confirmed the address ("&amp;" read as "&"); any other scheme starts nothing. False when nothing
// was opened.
bool OpenWebAddress(CZelDoc* doc, const QString& address);
bool OpenInBrowser(const QString& address);
// Command 4003 with its open-as-document choice: the page is fetched into a temporary file and
// read into a new document in web layout, its address the document's base. Null, after a
// message, when the page could not be fetched or read. Without loadPictures the page's web
// pictures are not fetched for this read (they show as not loaded).
CZelDoc* OpenWebPageAsDocument(const QString& address, bool loadPictures = true);
// A new mail to the address in the desktop's mail program, after the user confirmed it; the
// address (with or without "mailto:", with an optional "?subject=…" part) goes over as one
// percent-encoded mailto: URL. False when nothing was started.
bool SendMailTo(const QString& address);
// The mailto: URL SendMailTo hands over.
QString BuildMailtoUrl(const QString& address);

// The favourites: a document of links in the per-user data folder, one link field a favourite.
inline const QString kFavoritesFileName = QStringLiteral("ZelFavorites.mrt");
QString FavoritesPath();
// The favourites document: the open one, else the file opened, else (no file yet) a new one with
// its two lines of explanation, saved there first. Null when it cannot be had.
CZelDoc* OpenFavorites();
// Command 4194: a link to the document (through its entry in the link history) goes at the end of
// the favourites document, which is saved.
void AddToFavorites(CZelDoc* doc);

// Points the hyperlink fields' navigator at the history and OpenLinkTarget (start-up).
void InstallHyperlinkServices();

// The web-address dialog of command 4003: the address typed or picked from the web history.
struct TCAddressDlg {
    static constexpr int kTemplateId = 384;
    QString address;
    QStringList history; // earlier web addresses, oldest first
    bool openAsDocument = false; // read the page into a new document instead of the browser
    bool loadPictures = true;    // with openAsDocument: fetch the page's pictures too
};
// The recent web addresses of command 4196 (template 657): one picked from the web history.
struct TCLinkHistoryDlg {
    static constexpr int kTemplateId = 657;
    QString address;
    QStringList history; // oldest first
};
// The view commands 4003 web address, 4191 open favourites, 4192 back, 4193 forward, 4194 add to
// favourites and 4196 open a recent address, for the view's document.
void RunLinkCommand(CZelDoc* doc, int id);
