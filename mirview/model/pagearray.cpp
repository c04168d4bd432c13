/*
 * Keeps the pages of one document array as owned objects, numbers them by position and moves them
 * to and from the document's streams. Loading takes two steps in a fixed order: SerializeCount
 * empties the array and leaves that many null entries, then Serialize fills them from one stream
 * per page. Inserting and deleting end in RenumberFrom, which also tells the document; deletion
 * first makes the caret drop lines on the pages that go. Indexes count from 0 and positions from
 * 1, and an entry may be null.
 */
#include "model/pagearray.h"

#include <algorithm>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "framework/file.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "model/elementio.h"
#include "model/line.h"
#include "model/modelprompt.h"
#include "model/page.h"

TCPageArray::TCPageArray(CZelDoc* doc) : m_doc(doc)
{
    m_pages.reserve(10);
    m_pages.push_back(std::make_unique<TCPage>(this));
}

TCPageArray::~TCPageArray() = default;

TCPage* TCPageArray::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_pages[size_t(index)].get() : nullptr;
}

// Compares addresses, so a null argument finds the first empty entry; -1 means no match.
int TCPageArray::IndexOf(const TCPage* page) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_pages[size_t(i)].get() == page)
            return i;
    return -1;
}

void TCPageArray::SerializeCount(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer r(kCountSize);
        r.I32(0, GetSize());
        WriteModelElement(ar, kCountTag, r);
        return;
    }
    // The old pages go before the element is read, so a failed read leaves the array empty.
    DeleteAllPages();
    ModelElement e;
    if (!ReadModelElement(ar, kCountTag, kCountSize, e))
        FailModelRead(kCountFailedMessage);
    const int32_t count = e.View().I32(0);
    // Page numbers are 16-bit, so no document holds more pages than that; a larger count is a
    // damaged element, not a reason to allocate.
    if (count < 0 || count > 0xFFFF)
        FailModelRead(kCountFailedMessage);
    // The new entries are null until Serialize fills them, so GetAt can return null for an index
    // inside the array.
    m_pages.resize(size_t(count));
}

QString TCPageArray::GetStreamPrefix() const
{
    // The array recognises its role by comparing itself with the document's arrays; the body array
    // and one without a document get no prefix.
    if (m_doc && m_doc->GetMasterPages() == this)
        return QStringLiteral("Master");
    if (m_doc && m_doc->GetWebPages() == this)
        return QStringLiteral("Web");
    return QString();
}

QString TCPageArray::PageStreamName(const QString& prefix, int index)
{
    // Stream names use the 0-based index: the third master page is MasterPAGE2, although its page
    // number is 3.
    return QStringLiteral("%1PAGE%2").arg(prefix).arg(index);
}

// The archive only gives the direction here; page data passes through separate document streams. A
// page that can't be read is reported by index and replaced by an empty one, so the load goes on.
void TCPageArray::Serialize(fw::Archive& ar)
{
    const QString prefix = GetStreamPrefix();
    for (int i = 0; i < GetSize(); ++i) {
        if (ar.IsStoring()) {
            WritePageStream(i, prefix);
            continue;
        }
        if (!ReadPageStream(i, prefix)) {
            ShowModelMessage(kPageFailedMessage, {i});
            m_pages[size_t(i)] = std::make_unique<TCPage>(this);
        }
    }
}

// Returns 0 for a missing document, a bad index or a failed read. After a failed read the entry is
// null, and the caller has to fill it. Exceptions other than UserException pass through and leave
// the partly read page in place.
int TCPageArray::ReadPageStream(int index, const QString& prefix)
{
    if (!m_doc || index < 0 || index >= GetSize())
        return 0;
    // The page sits in its place while it reads, so its frames find it by number.
    m_pages[size_t(index)] = std::make_unique<TCPage>(this);
    TCPage* page = m_pages[size_t(index)].get();
    int ok = 0;
    try {
        ok = m_doc->ReadObjectStream(PageStreamName(prefix, index), [&](fw::Archive& ar) { page->Serialize(ar); });
    } catch (const fw::UserException&) {
        ok = 0;
    }
    if (ok)
        page->SetOwner(this);
    else
        m_pages[size_t(index)].reset();
    return ok;
}

int TCPageArray::WritePageStream(int index, const QString& prefix)
{
    TCPage* page = GetAt(index);
    if (!m_doc || !page)
        return 0;
    return m_doc->WriteObjectStream(PageStreamName(prefix, index), [&](fw::Archive& ar) { page->Serialize(ar); });
}

void TCPageArray::InsertPage(int index, std::unique_ptr<TCPage> page)
{
    if (!page)
        return;
    // Out-of-range indexes are pulled to the nearest end: -5 inserts in front, a large one
    // appends.
    index = std::clamp(index, 0, GetSize());
    page->SetOwner(this);
    m_pages.insert(m_pages.begin() + index, std::move(page));
    RenumberFrom(index + 1);
}

void TCPageArray::InsertPageBefore(int position, std::unique_ptr<TCPage> page)
{
    if (!page)
        return;
    // The same insertion with a 1-based position; with three pages, 4 is the highest and appends.
    position = std::clamp(position, 1, GetSize() + 1);
    page->SetOwner(this);
    m_pages.insert(m_pages.begin() + (position - 1), std::move(page));
    RenumberFrom(position);
}

// The size and the numbers stay as they were. RenumberFrom stops at the empty entry, so
// DeletePages should remove it before the pages behind it can be numbered.
std::unique_ptr<TCPage> TCPageArray::TakeAt(int index)
{
    if (index < 0 || index >= GetSize())
        return nullptr;
    return std::move(m_pages[size_t(index)]);
}

namespace {

// The document's caret lets go of the pages [first, last) of an array before they are deleted, so
// that it never keeps a line of a page that is gone (a load replaces the new document's page on
// which the caret stands).
void ReleaseCaretFrom(CZelDoc* doc, const TCPageArray& pages, int first, int last)
{
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret)
        return;
    auto goes = [&](const TCLine* line) {
        const TCPage* page = line ? line->GetPage() : nullptr;
        // A line on a page of another array gives -1, which lies below any valid first, so its
        // caret stays untouched.
        const int i = page && page->GetOwner() == &pages ? pages.IndexOf(page) : -1;
        return i >= first && i < last;
    };
    // One affected line is enough to release the whole set, selection and mark included.
    if (goes(caret->m_line) || goes(caret->m_anchorLine) || goes(caret->m_markLine) || goes(caret->m_secondLines[0])
        || goes(caret->m_secondLines[1]) || goes(caret->m_finalLines[0]) || goes(caret->m_finalLines[1]))
        caret->ReleaseLines();
}

} // namespace

void TCPageArray::DeletePages(int position, int count, bool deleteObjects)
{
    if (position < 1 || position > GetSize() || count <= 0)
        return;
    const int end = std::min(GetSize(), position - 1 + count);
    // Must come before the erase, because the check asks the caret's lines for their pages.
    ReleaseCaretFrom(m_doc, *this, position - 1, end);
    m_pages.erase(m_pages.begin() + (position - 1), m_pages.begin() + end);
    // After deleting at the end, position lies past the last page; renumbering then starts at the
    // last one, so the document still hears of the change. Deleting 4 and 5 of five pages
    // renumbers from 3; an emptied array gives 0, which does nothing.
    RenumberFrom(position > GetSize() ? GetSize() : position);
}

void TCPageArray::DeleteAllPages()
{
    ReleaseCaretFrom(m_doc, *this, 0, GetSize());
    m_pages.clear();
}

// Returns start unchanged when it is out of range or there is no document, and the position of the
// first empty entry when it meets one. In that case the pages before it are already numbered, but
// neither the views nor the document are told.
int TCPageArray::RenumberFrom(int start)
{
    if (start <= 0 || start > GetSize() || !m_doc)
        return start;
    for (int i = start; i <= GetSize(); ++i) {
        TCPage* page = m_pages[size_t(i - 1)].get();
        if (!page)
            return i;
        page->m_pageNumber = uint16_t(i);
    }
    m_doc->UpdateAllViews(nullptr, 1, {fw::HintKind::PageArray, this});
    return m_doc->OnPagesRenumbered(this, start);
}

void TCPageArray::DetachMasterPages()
{
    for (auto& page : m_pages)
        if (page) {
            // Master numbers count from 1, so 0 refers to none.
            page->m_masterPageNumber = 0;
            page->m_pageFlags &= ~TCPage::kShowMaster;
        }
}

// Adds to count without resetting it. On failure the files finished so far stay in out and are
// counted; empty entries are passed over.
int TCPageArray::CopyPagesToMemFiles(std::list<std::unique_ptr<fw::MemFile>>& out, int& count)
{
    for (auto& page : m_pages) {
        if (!page)
            continue;
        auto file = std::make_unique<fw::MemFile>(102400);
        try {
            fw::Archive ar(file.get(), fw::Archive::Store, 4096, m_doc);
            page->Serialize(ar);
            // Closing inside the try block lets a failure while flushing also end in 0, and the
            // file is complete before it moves into out.
            ar.Close();
        } catch (const fw::Exception&) {
            return 0;
        }
        out.push_back(std::move(file));
        ++count;
    }
    return 1;
}
