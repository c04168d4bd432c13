/*
 * Keeps a browser-like list of visited documents and web addresses, and opens what links, menu
 * commands and slide shows point to. InstallHyperlinkServices hooks RunLinkCommand and a navigate
 * function into the view, field and screen code; both end in OpenLinkTarget or the web and mail
 * openers below it. The list and its position m_current are shared through AppHyperlinkHistory,
 * and the position is an index into the list or -1. The favourites are an ordinary document, made
 * on first use, to which AddToFavorites appends link fields.
 */
#include "app/hyperhistory.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

#include "app/appenv.h"
#include "app/zelapp.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/summaryinfo.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "interchange/htmlimagelist.h"
#include "interchange/htmlreaderstate.h"
#include "layout/opendocs.h"
#include "model/line.h"
#include "model/typeset.h"
#include "present/zelscreen.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

const QString kSection = QStringLiteral("HyperHistory");

constexpr unsigned kMsgNoPath = 9712;
constexpr unsigned kMsgMissingDocument = 168;
constexpr unsigned kMsgWebFailed = 9708;
constexpr unsigned kMsgNoBrowser = 9717;
constexpr unsigned kMsgMailFailed = 61842;
constexpr unsigned kMsgNotInHistory = 9713;
constexpr unsigned kMsgFavoritesFailed = 9714;
// The favourites document's first two lines and its title.
constexpr unsigned kIdsFavoritesIntro = 9709;
constexpr unsigned kIdsFavoritesHint = 9710;
constexpr unsigned kIdsFavoritesTitle = 9711;

// Only borrowed: SetAppHyperlinkHistory stores the pointer and nothing here deletes it. It may be
// null, so users test it.
HyperlinkHistory* g_history = nullptr;

bool IsDrivePath(const QString& p) { return p.size() >= 2 && p[1] == QLatin1Char(':'); }
bool IsUncPath(const QString& p) { return p.startsWith(QStringLiteral("\\\\")); }
bool IsPosixAbsolute(const QString& p) { return p.startsWith(QLatin1Char('/')); }

// The name after the last "/", "\" or ":".
QString FileNameOf(const QString& path)
{
    // A missing separator gives -1, so a path with none of the three comes back whole.
    // "C:\docs\a.txt" is cut at 7 and gives "a.txt"; "C:a.txt" is cut at the colon.
    const qsizetype cut = std::max({path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')),
                                    path.lastIndexOf(QLatin1Char(':'))});
    return path.mid(cut + 1);
}

bool Confirm(const QString& text)
{
    return AppMessageBox(text, fw::MB_YESNO | fw::MB_ICONQUESTION) == fw::IDYES;
}

// Starts a desktop helper with the URL as its one argument, never through a shell.
bool StartHelper(const QString& program, const QString& url)
{
    // True means only that the helper was started. It runs detached, so whether it then opened
    // anything is not known here.
    return QProcess::startDetached(program, {url});
}

} // namespace

HyperlinkHistory* AppHyperlinkHistory() { return g_history; }
void SetAppHyperlinkHistory(HyperlinkHistory* history) { g_history = history; }

// ---- the list ----

void HyperlinkHistory::FreeAll()
{
    m_entries.clear();
    m_current = -1;
}

// Adds to what the list already holds and leaves m_current alone. The cap bounds the loop when the
// stored count is absurd, and Append may drop a neighbouring duplicate, so the list can end up
// shorter than ItemCount.
void HyperlinkHistory::Load()
{
    const int count = fw::GetProfileInt(kSection, QStringLiteral("ItemCount"), 0);
    for (int n = 0; n < count && n < 0x10000; ++n) {
        const QString i = QString::number(n);
        Append(fw::GetProfileString(kSection, QStringLiteral("Addr") + i),
               fw::GetProfileString(kSection, QStringLiteral("Title") + i),
               uint8_t(fw::GetProfileInt(kSection, QStringLiteral("Type") + i, 0)),
               fw::GetProfileString(kSection, QStringLiteral("BookMK") + i));
    }
}

void HyperlinkHistory::Save() const
{
    // Nothing is written for an empty list, so the entries stored earlier stay.
    if (m_entries.empty())
        return;
    // Only the newest kStoredEntries are kept, renumbered from 0: with 5 too many, skip is 5 and
    // entry 5 is stored as number 0. Higher-numbered keys from a longer save may remain, but Load
    // stops at ItemCount.
    const size_t skip = m_entries.size() > size_t(kStoredEntries) ? m_entries.size() - kStoredEntries : 0;
    fw::WriteProfileInt(kSection, QStringLiteral("ItemCount"), int(m_entries.size() - skip));
    for (size_t k = skip; k < m_entries.size(); ++k) {
        const HyperlinkEntry& e = m_entries[k];
        const QString i = QString::number(k - skip);
        fw::WriteProfileString(kSection, QStringLiteral("Addr") + i, e.address);
        fw::WriteProfileString(kSection, QStringLiteral("Title") + i, e.title);
        fw::WriteProfileString(kSection, QStringLiteral("BookMK") + i, e.bookmark);
        fw::WriteProfileInt(kSection, QStringLiteral("Type") + i, e.kind);
    }
}

void HyperlinkHistory::Append(const QString& address, const QString& title, uint8_t kind, const QString& bookmark)
{
    // The entry's fields run address, title, bookmark, kind, which is not the order of the
    // parameters.
    HyperlinkEntry e{address.trimmed(), title.trimmed(), bookmark.trimmed(), kind};
    // Only the last entry is compared, so A, A becomes A while A, B, A stays as three. Entries
    // without an address are never merged, and a dropped repeat does not update the earlier title.
    if (!m_entries.empty() && !e.address.isEmpty() && m_entries.back().address == e.address
        && m_entries.back().bookmark == e.bookmark)
        return;
    m_entries.push_back(std::move(e));
}

// Going somewhere new from the middle of the list cuts off what lay ahead. With A, B, C and the
// position on A, visiting D frees B and C and leaves A, D with the position on D. With A, B and
// the position on A, visiting B keeps the list, and the position moves to B.
void HyperlinkHistory::Visit(const QString& address, const QString& title, uint8_t kind, const QString& bookmark)
{
    const QString a = address.trimmed(), b = bookmark.trimmed();
    if (a.isEmpty() && title.trimmed().isEmpty())
        return;
    if (m_current >= 0 && !a.isEmpty()) {
        // The reference into m_entries must not be used after FreeFrom or Append, which can
        // invalidate it.
        const HyperlinkEntry& cur = m_entries[size_t(m_current)];
        if (cur.address == a && cur.bookmark == b)
            return;
        if (m_current + 1 < Count() && m_entries[size_t(m_current) + 1].address != a)
            FreeFrom(m_current + 1);
    }
    if (kind == 1 || kind == 2)
        Append(address, title, kind, bookmark);
    m_current = Count() - 1;
}

// Not a plain query: a match becomes the current position, which Back and Forward then step from.
// The address is searched first and the title only if that fails. Without a current position
// nothing is searched.
int HyperlinkHistory::Find(const QString& address, const QString& title)
{
    if (m_current < 0)
        return -1;
    // The current entry is tried first, so an address that occurs twice does not pull the position
    // back to its first occurrence.
    if (!address.isEmpty() && m_entries[size_t(m_current)].address == address)
        return m_current;
    for (int i = 0; !address.isEmpty() && i < Count(); ++i)
        if (m_entries[size_t(i)].address == address)
            return m_current = i;
    for (int i = 0; !title.isEmpty() && i < Count(); ++i)
        if (m_entries[size_t(i)].title == title)
            return m_current = i;
    return -1;
}

int HyperlinkHistory::Back()
{
    // Covers both no position (-1) and the first entry (0); the position stays put when there is
    // nowhere to go.
    if (m_current <= 0)
        return -1;
    return --m_current;
}

int HyperlinkHistory::Forward()
{
    if (m_current < 0 || m_current + 1 >= Count())
        return -1;
    return ++m_current;
}

void HyperlinkHistory::FreeFrom(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_entries.erase(m_entries.begin() + index, m_entries.end());
    // Keeps the position inside the shortened list: freeing from 3 while on 4 moves it to 2, and
    // freeing from 0 leaves -1.
    if (m_current >= Count())
        m_current = Count() - 1;
}

// Oldest first, and an address visited more than once is listed as often.
QStringList HyperlinkHistory::FillList(uint8_t kind) const
{
    QStringList out;
    for (const HyperlinkEntry& e : m_entries)
        if (e.kind == kind && !e.address.isEmpty())
            out << e.address;
    return out;
}

// Changes path in place and returns false when the base offers no folder. With base
// "C:\docs\a.txt", the path "b\c.txt" becomes "C:\docs\b\c.txt"; steps such as ".." are joined as
// written, not folded.
bool HyperlinkHistory::ResolveRelativePath(const QString& base, QString& path)
{
    if (IsDrivePath(path) || IsUncPath(path) || IsPosixAbsolute(path))
        return true;
    if (base.isEmpty())
        return false;
    const bool posix = IsPosixAbsolute(base);
    // A base that is itself relative has no folder to offer, so the path is passed on unchanged.
    if (!posix && !IsDrivePath(base) && !IsUncPath(base))
        return true;
    const QChar sep = posix ? QLatin1Char('/') : QLatin1Char('\\');
    QString folder;
    if (base.endsWith(sep)) {
        folder = base;
    } else {
        const qsizetype cut = base.lastIndexOf(sep);
        // A drive path has its first usable backslash at index 2, as in "C:\", and the two that
        // open a network path are at 0 and 1. A POSIX base may be cut at 0, which gives the root
        // folder.
        if (cut < (posix ? 0 : 2))
            return false;
        folder = base.left(cut + 1);
    }
    // A link written on the other system keeps its folder steps.
    path = folder + (posix ? QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')) : path);
    return true;
}

// ---- opening targets ----

bool OpenInBrowser(const QString& given)
{
    // Addresses taken from HTML may still carry the escaped ampersand, which would split the query
    // wrongly.
    QString address = QString(given).replace(QStringLiteral("&amp;"), QStringLiteral("&")).trimmed();
    // A bare host name ("www.example.org/a") is a web address.
    if (!address.contains(QStringLiteral("://")) && !address.contains(QLatin1Char(':')))
        address.prepend(QStringLiteral("http://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web schemes with a host go on to the desktop helper, which would otherwise open files
    // and other schemes too. "localhost:8080" gets no prefix because of its colon, is read as the
    // scheme "localhost" and is refused.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return false;
    if (!Confirm(QStringLiteral("Open this address in the web browser?\n\n") + address))
        return false;
    if (!StartHelper(QStringLiteral("xdg-open"), url.toString(QUrl::FullyEncoded))) {
        ShowResourceMessage(kMsgNoBrowser, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Rebuilds the URL piece by piece so that each part is escaped. "mailto:me?subject=a b&cc" gives
// "mailto:me?subject=a%20b&cc=": the value is encoded, and a key without "=" gets an empty value.
QString BuildMailtoUrl(const QString& given)
{
    QString address = given.trimmed();
    if (address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        address = address.mid(7);
    const qsizetype q = address.indexOf(QLatin1Char('?'));
    const QString to = q < 0 ? address : address.left(q);
    QString url = QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(to, "@,+"));
    if (q >= 0) {
        QStringList parts;
        for (const QString& pair : address.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            const QString key = eq < 0 ? pair : pair.left(eq);
            // Decoded before it is encoded again, or a "%20" already present would turn into
            // "%2520".
            const QString value = eq < 0 ? QString() : QUrl::fromPercentEncoding(pair.mid(eq + 1).toUtf8());
            parts << QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
                         + QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        if (!parts.isEmpty())
            url += QLatin1Char('?') + parts.join(QLatin1Char('&'));
    }
    return url;
}

bool SendMailTo(const QString& address)
{
    const QString url = BuildMailtoUrl(address);
    // An empty address ends here, before the user is asked anything.
    if (url == QLatin1String("mailto:"))
        return false;
    // The question shows the decoded form, so the user can read the subject and text that would be
    // passed on.
    if (!Confirm(QStringLiteral("Write a mail to this address?\n\n") + QUrl::fromPercentEncoding(url.mid(7).toUtf8())))
        return false;
    if (!StartHelper(QStringLiteral("xdg-email"), url)) {
        ShowResourceMessage(kMsgMailFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

bool OpenWebAddress(CZelDoc* doc, const QString& address)
{
    (void)doc;
    if (address.trimmed().startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        return SendMailTo(address);
    return OpenInBrowser(address);
}

CZelDoc* OpenWebPageAsDocument(const QString& address, bool loadPictures)
{
    // Fetched under the pictures' limits (http and https only); a page that cannot be had is
    // told once and leaves every open document as it was.
    const QString file = DownloadUrlToTempFile(address);
    if (file.isEmpty()) {
        ShowResourceMessage(kMsgWebFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return nullptr;
    }
    // The download switch is the user's choice for this read only and is on again after it.
    HtmlReaderState().loadPictures = loadPictures ? 1 : 0;
    CZelDoc* doc = TheApp().OpenHtmlPage(file, address);
    HtmlReaderState().loadPictures = 1;
    // The temporary copy goes whether or not the page opened.
    QFile::remove(file);
    return doc;
}

// Looks for an open document first, by address and then by title, and only then acts on the kind:
// 1 opens a file, 2 a web address, 4 a mail. With neither address nor title the active document is
// the target, which serves a link to a bookmark in the same text.
CZelDoc* OpenLinkTarget(CZelDoc* from, const QString& address, const QString& title, int kind,
                        const QString& bookmark)
{
    CZelDoc* target = nullptr;
    if (!address.isEmpty()) {
        target = FindOpenDocumentByPath(address, true);
        // A document open without a window of its own (a script's, a test's) counts too.
        if (!target)
            target = TheApp().FindDocumentByPathName(address);
    }
    else if (title.isEmpty())
        target = GetActiveZelDoc();
    if (!target && !title.isEmpty())
        target = FindOpenDocumentByPath(title, true);
    if (!target) {
        switch (kind) {
        case 1: {
            if (address.isEmpty())
                return nullptr;
            // Relative paths are resolved against the active document; the link's own document
            // stands in only when none is active.
            CZelDoc* active = GetActiveZelDoc() ? GetActiveZelDoc() : from;
            QString path = address;
            if (!HyperlinkHistory::ResolveRelativePath(active ? active->GetPathName() : QString(), path)) {
                ShowResourceMessage(kMsgNoPath, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
                return nullptr;
            }
            // For a link to "D:\work\b.txt" in "/docs/a.txt", the file tried next is
            // "/docs/b.txt".
            if (!QFileInfo(path).isFile() && from && !from->GetPathName().isEmpty()) {
                // A path written elsewhere (another machine's drive) is looked for beside us.
                const QString beside = QFileInfo(from->GetPathName()).absolutePath() + QLatin1Char('/') + FileNameOf(path);
                if (QFileInfo(beside).isFile())
                    path = beside;
            }
            if (!QFileInfo(path).isFile()) {
                ShowResourceMessage(kMsgMissingDocument, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
                return nullptr;
            }
            {
                // A linked document opens without the one-time notices.
                const TCNoticeSwitchOff noNotices;
                target = TheApp().OpenDocumentOfType(path, 0, false, 0, 1);
            }
            break;
        }
        case 2:
            if (address.isEmpty())
                return nullptr;
            if (!OpenWebAddress(from, address)) {
                ShowResourceMessage(kMsgWebFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
                fw::Beep();
                return nullptr;
            }
            // The page opens outside the program, so an existing document is returned merely to
            // tell the caller that it worked. The bookmark is not used.
            return GetActiveZelDoc() ? GetActiveZelDoc() : from;
        case 4:
            // The result is null even when the mail helper started; the navigate function
            // therefore treats kind 4 as handled.
            SendMailTo(address);
            return nullptr;
        default:
            fw::Beep();
            return nullptr;
        }
    }
    if (target && !bookmark.isEmpty()) {
        if (!target->GetTypesetInfo() || !target->GetZelOp())
            return nullptr;
        // The outcome of the jump is not checked, so a bookmark that is not found still returns
        // the open document.
        target->GetTypesetInfo()->GetBookmarks().GoToBookmark(target->GetZelOp(), bookmark);
    }
    return target;
}

QString FavoritesPath()
{
    QString folder; // the folder of the per-user files, with its "/"
    if (!GetUserDataPath(folder, -1))
        return {};
    return folder + kFavoritesFileName;
}

namespace {
// The caret in text mode at the start or the end of the document's text (before its last
// paragraph end), also for a document without a window.
bool PlaceCaret(CZelDoc& doc, bool atEnd)
{
    TCCaret* caret = doc.GetZelOp() ? doc.GetZelOp()->GetCaret() : nullptr;
    TCPosition p;
    if (!caret || !(atEnd ? p.SetPositionToEndOfDoc(&doc) : p.SetPositionToStartOfDoc(&doc)) || !p.GetLine())
        return false;
    int index = p.GetIndex();
    // At the end of the document the caret steps back over a closing line feed (value 10), so that
    // typed text lands inside the last paragraph. With "ab" and its paragraph end the index goes
    // from 3 to 2; an empty line at index 0 has nothing to step over.
    if (const TCCharNode* last = index > 0 ? p.GetLine()->GetCharNode(uint16_t(index - 1)) : nullptr;
        atEnd && last && last->kind == 0 && last->value == 10)
        --index;
    caret->SetPosition(p.GetLine(), index, TCCaret::kText);
    return caret->m_line != nullptr;
}

// An address typed into the address dialogs: a secure or mail address keeps its own scheme;
// anything else is taken for a web page.
QString TypedWebAddress(const QString& typed)
{
    QString address = typed.trimmed();
    if (!address.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        && !address.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)
        && !address.startsWith(QStringLiteral("mailto:"), Qt::CaseInsensitive))
        address.prepend(QStringLiteral("http://"));
    return address;
}

// Text typed at the caret of the document's editing engine, as a user would type it.
void TypeAtCaret(TCZelOp& op, const QString& text)
{
    TCCaret* caret = op.GetCaret();
    // Typed text takes the language of the caret's input attributes, or 0 without a caret.
    const uint8_t charset = caret ? caret->GetInputAttr().GetLanguage() : 0;
    // The length counts UTF-16 units, so a character outside the basic plane counts as two.
    op.InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 1, 1, 0, charset, 0, nullptr);
}
} // namespace

CZelDoc* OpenFavorites()
{
    const QString path = FavoritesPath();
    if (path.isEmpty())
        return nullptr;
    // An already open copy is reused, so the favourites are not loaded twice and unsaved changes
    // in them are not bypassed.
    if (CZelDoc* open = FindOpenDocumentByPath(path, true))
        return open;
    if (CZelDoc* open = TheApp().FindDocumentByPathName(path))
        return open;
    // Only a missing file is made afresh: one that exists but does not open is never overwritten.
    const bool fresh = !QFileInfo::exists(path);
    if (fresh) {
        // A local document serves only to write the file. It is destroyed at the end of this
        // block, and the saved file is then opened the way any other document is.
        CZelDoc made;
        if (!made.OnNewDocument() || !made.GetZelOp() || !made.GetZelOp()->GetCaret())
            return nullptr;
        TCZelOp& op = *made.GetZelOp();
        if (!PlaceCaret(made, false))
            return nullptr;
        TypeAtCaret(op, fw::LoadResourceString(kIdsFavoritesIntro) + QLatin1Char('\n')
                            + fw::LoadResourceString(kIdsFavoritesHint));
        made.NewSummaryInformation();
        if (made.m_summaryInfo)
            made.m_summaryInfo->SetTitle(fw::LoadResourceString(kIdsFavoritesTitle));
        if (!made.SaveToCompoundFile(path))
            return nullptr;
    }
    CZelDoc* doc = TheApp().OpenDocumentOfType(path, 0, false, 0, 1);
    // A file that was already there keeps its own title.
    if (doc && fresh)
        doc->SetTitle(fw::LoadResourceString(kIdsFavoritesTitle));
    return doc;
}

void AddToFavorites(CZelDoc* doc)
{
    HyperlinkHistory* history = AppHyperlinkHistory();
    if (!doc || !history)
        return;
    const QString path = doc->GetPathName(), title = doc->GetTitle();
    if (path.isEmpty() && title.isEmpty()) {
        ShowResourceMessage(kMsgNoPath, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return;
    }
    // Find also moves the history position to this document. If it is not listed, it is visited as
    // a kind 1 entry and searched again; an unsaved document is recorded with its title in place
    // of a path.
    int at = history->Find(path, title);
    if (at < 0) {
        history->Visit(path.isEmpty() ? title : path, title, 1, QString());
        at = history->Find(path, title);
    }
    if (at < 0) {
        ShowResourceMessage(kMsgNotInHistory, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return;
    }
    // A copy, so it stays valid whatever happens to the list while the favourites open.
    const HyperlinkEntry entry = history->At(at);
    CZelDoc* favorites = OpenFavorites();
    TCZelOp* op = favorites ? favorites->GetZelOp() : nullptr;
    // The name is tested before anything is typed, so the link cannot end up in some other
    // document.
    if (!op || !op->GetCaret() || !favorites->GetPathName().contains(QStringLiteral("ZelFavorites"))) {
        ShowResourceMessage(kMsgFavoritesFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return;
    }
    TCCaret* caret = op->GetCaret();
    if (!PlaceCaret(*favorites, true)) {
        ShowResourceMessage(kMsgFavoritesFailed, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return;
    }
    // Starts a new paragraph for the link. The caret's line and index are read only after this,
    // because typing moves the caret.
    TypeAtCaret(*op, QStringLiteral("\n"));
    InsertHyperTextField(TCPosition(caret->m_line, caret->m_index), entry.kind,
                         entry.title.isEmpty() ? entry.address : entry.title, entry.address, QString(), QString());
    // Saved in place: the per-user folder is one the save-path policy keeps documents out of, but
    // this file is the program's own.
    if (favorites->SaveToCompoundFile(favorites->GetPathName()))
        favorites->SetModifiedMark(false);
    // The views are refreshed even when saving failed; in that case the modified mark is left as
    // it was.
    favorites->UpdateAllViews(nullptr, 0, {});
}

void InstallHyperlinkServices()
{
    ViewServices().linkCommand = [](CZelView& view, int id) { RunLinkCommand(view.GetDocument(), id); };
    HyperlinkServices().navigate = [](CZelDoc* from, const QString& address, uint32_t kind, const QString& target) {
        // Fetched at each call, so the history may be set or replaced after the services are
        // installed. The starting document is recorded before the target, which lets Back return
        // to it.
        HyperlinkHistory* history = AppHyperlinkHistory();
        if (history && from && history->Find(from->GetPathName(), from->GetTitle()) < 0)
            history->Visit(from->GetPathName().isEmpty() ? from->GetTitle() : from->GetPathName(), from->GetTitle(),
                           1, QString());
        CZelDoc* opened = OpenLinkTarget(from, address, QString(), int(kind), target);
        if (!opened)
            return kind == 4; // the mail program took it, or nothing opened
        // A document is recorded under the path it really opened from, not the link's text, so a
        // relative link can be found later by the document's own path.
        if (history)
            history->Visit(kind == 1 ? opened->GetPathName() : address, opened->GetTitle(), uint8_t(kind), target);
        return true;
    };
    // A slide show's links to another document (mode 1) and to web addresses (mode 2) are
    // followed as a link in the text is: documents through the program's open path, web
    // addresses after the user confirmed them.
    CZelScreen::LinkOpener() = [](QWidget* owner, const QString& target, int mode) {
        // Any other kind of owner gives null; the link is then followed without a starting
        // document and only the target is recorded.
        auto* screen = dynamic_cast<CZelScreen*>(owner);
        CZelDoc* from = screen ? screen->PageSet().m_doc : nullptr;
        if (HyperlinkServices().navigate)
            HyperlinkServices().navigate(from, target, mode == 1 ? 1u : 2u, QString());
    };
}

// Ids 4191 and 4194 open and extend the favourites, 4003 and 4196 ask for a web address in a
// dialog, and 4192 and 4193 step back and forward. Other ids are ignored.
void RunLinkCommand(CZelDoc* doc, int id)
{
    HyperlinkHistory* history = AppHyperlinkHistory();
    if (!doc || !history)
        return;
    if (id == 4191) {
        OpenFavorites();
        return;
    }
    if (id == 4194) {
        AddToFavorites(doc);
        return;
    }
    if (id == 4003) {
        TCAddressDlg r;
        r.history = history->FillList(2);
        if (fw::ui::RunDialog(TCAddressDlg::kTemplateId, r) != fw::IDOK || r.address.trimmed().isEmpty())
            return;
        const QString address = TypedWebAddress(r.address);
        // Recorded before the attempt, so the address is offered again in the dialog even if it
        // did not open. Command 4196 below records only after success.
        history->Visit(address, QString(), 2, QString());
        if (r.openAsDocument)
            OpenWebPageAsDocument(address, r.loadPictures);
        else
            OpenWebAddress(doc, address);
        return;
    }
    if (id == 4196) {
        TCLinkHistoryDlg r;
        r.history = history->FillList(2);
        if (fw::ui::RunDialog(TCLinkHistoryDlg::kTemplateId, r) != fw::IDOK || r.address.trimmed().isEmpty())
            return;
        const QString address = TypedWebAddress(r.address);
        if (OpenLinkTarget(doc, address, QString(), 2, QString()))
            history->Visit(address, QString(), 2, QString());
        return;
    }
    if (id != 4192 && id != 4193)
        return;
    // Moves the position to the document the command came from, so the step starts there and not
    // at the last visit. With A, B, C visited and A in front, forward leads to B.
    if (history->Find(doc->GetPathName(), doc->GetTitle()) < 0) {
        if (id == 4193)
            fw::Beep();
        return;
    }
    const int step = id == 4192 ? history->Back() : history->Forward();
    if (step < 0)
        return;
    // OpenLinkTarget records nothing in the history, so stepping back keeps the later entries and
    // forward can return to them.
    const HyperlinkEntry e = history->At(step);
    OpenLinkTarget(doc, e.address, e.title, e.kind, e.bookmark);
}
