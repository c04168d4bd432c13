// The pictures a page names on the web: their addresses collected from the page's text before
// it is parsed, fetched once each into a per-user cache folder by one bounded downloader (http
// and https only, a few at a time, every transfer and the whole page under a time limit, every
// file under a size limit), and looked up by the picture insertion. The folder is emptied with
// the list. User-interface thread; the downloads run in its event loop.
#pragma once

#include <vector>

#include <QString>

class CZelDoc;

// 0 a local or unknown address, 1 http or https, 2 ftp (never fetched); address gets the
// absolute form, relative sources taken against the document's base location.
int ResolvePictureUrl(CZelDoc* doc, const QString& source, QString& address);

struct HtmlDownloadLimits {
    int parallel = 4;
    int transferMs = 30000;
    int pageMs = 60000;
    qint64 maxBytes = qint64(20) << 20;
    int maxRedirects = 5;
};
// The limits every download keeps (tests shorten them).
HtmlDownloadLimits& HtmlDownloadLimitsInUse();

class CHtmlImageList {
public:
    CHtmlImageList() = default;
    CHtmlImageList(const CHtmlImageList&) = delete;
    CHtmlImageList& operator=(const CHtmlImageList&) = delete;
    // The fetched files go with the list.
    ~CHtmlImageList() { Clear(); }

    // The distinct web addresses of the text's IMG sources, background attributes and CSS
    // background pictures; their count.
    int Collect(const QString& text, CZelDoc* doc);
    // Fetches every address not fetched yet; returns when all ended or the page's time is up.
    void Download();
    // The fetched file of an address; empty when it was not fetched.
    QString GetCachePath(const QString& address) const;
    // Forgets the addresses and removes their files.
    void Clear();
    int GetCount() const { return int(m_addresses.size()); }
    const QString& GetAddress(int i) const { return m_addresses[size_t(i)]; }

private:
    // A web source joins the list once.
    void Add(const QString& source, CZelDoc* doc);

    std::vector<QString> m_addresses;
    std::vector<QString> m_cachePaths;
};

// One address (http or https) fetched under the same limits into a new file of the cache folder,
// which the caller removes; empty when it was not fetched.
QString DownloadUrlToTempFile(const QString& url);

// The list of the page being read into the document (its own); null without a document.
CHtmlImageList* HtmlImageListOf(CZelDoc* doc);
// The per-user cache folder (made owner-only when missing); empty when it cannot be made.
QString HtmlPictureCacheFolder();

// Clears the document's list, and its files, when an import into it ends.
struct HtmlImageListScope {
    explicit HtmlImageListScope(CZelDoc* doc) : list(HtmlImageListOf(doc)) {}
    ~HtmlImageListScope()
    {
        if (list)
            list->Clear();
    }
    HtmlImageListScope(const HtmlImageListScope&) = delete;
    HtmlImageListScope& operator=(const HtmlImageListScope&) = delete;
    CHtmlImageList* list;
};

// Fills the reader's picture scan at start-up.
void InstallHtmlImageListServices();
