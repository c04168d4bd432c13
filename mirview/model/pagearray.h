// TCPageArray: the ordered pages of one of a document's three arrays (master, body, web). The
// array numbers its pages, stores its count in the main stream and each page in its own stream.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include <QString>

namespace fw {
class Archive;
class MemFile;
}
class TCPage;
class CZelDoc;

class TCPageArray {
public:
    static constexpr uint32_t kCountTag = 0x12000000;
    static constexpr uint32_t kCountSize = 4;
    static constexpr int kCountFailedMessage = 9699;
    static constexpr int kPageFailedMessage = 9698;

    // A new array holds one empty page.
    explicit TCPageArray(CZelDoc* doc = nullptr);
    virtual ~TCPageArray();
    TCPageArray(const TCPageArray&) = delete;
    TCPageArray& operator=(const TCPageArray&) = delete;

    CZelDoc* GetDocument() const { return m_doc; }
    int GetSize() const { return int(m_pages.size()); }
    // 0-based; null for an empty entry or outside the array.
    TCPage* GetAt(int index) const;
    int IndexOf(const TCPage* page) const;

    void SerializeCount(fw::Archive& ar);
    // Writes or reads every page's stream through the document.
    void Serialize(fw::Archive& ar);
    QString GetStreamPrefix() const;
    static QString PageStreamName(const QString& prefix, int index);
    int ReadPageStream(int index, const QString& prefix);
    int WritePageStream(int index, const QString& prefix);

    void InsertPage(int index, std::unique_ptr<TCPage> page);
    void InsertPageBefore(int position, std::unique_ptr<TCPage> page);
    // Takes a page out, leaving an empty entry (for callers that keep the page).
    std::unique_ptr<TCPage> TakeAt(int index);
    // Removes count entries from a 1-based position; the pages still there are destroyed
    // (take them out first to keep them).
    void DeletePages(int position, int count, bool deleteObjects);
    void DeleteAllPages();
    int RenumberFrom(int start);
    void DetachMasterPages();
    // Stores each page into a memory file of its own; 0 on the first framework exception.
    int CopyPagesToMemFiles(std::list<std::unique_ptr<fw::MemFile>>& out, int& count);

private:
    CZelDoc* m_doc = nullptr;
    std::vector<std::unique_ptr<TCPage>> m_pages;
};
