/*
 * Stores and loads the bookmark list, finds bookmarks by id or name, and drops those whose marks
 * were both deleted from the text. The array writes one element with the next free id and a count,
 * and each bookmark then writes its own element, so loading reads them back in that order. The
 * array owns its bookmarks: lookups return plain pointers that last only while the bookmark stays
 * in it, and RemoveById passes ownership to the caller.
 */
#include "fields/bookmark.h"

#include <algorithm>

#include "editing/charnode.h"
#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

void TCBookmark::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The length field has 16 bits, so the name is cut to 65535 units. A longer one would wrap
        // the length and no longer match its tail on loading.
        QString name = m_name.left(0xFFFF);
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U16(0, m_id);
        fixed.U16(2, uint16_t(name.size()));
        TailWriter tail;
        tail.Text(name);
        WriteFieldElement(ar, kTag, fixed.bytes(), tail.Result());
        return;
    }
    ElementPtr e(GetNewElement());
    ReadFieldElementInto(ar, e.get(), kTag, kFixedSize, kReadFailedMessage);
    fw::RecordView rec(e->fixed, e->fixedSize);
    uint16_t units = rec.U16(2);
    // The stated length must account for the whole tail: one unit needs a tail of exactly 2 bytes.
    // This runs before the members are set, so a rejected record changes neither id nor name.
    if (Utf16Bytes({units}) != e->tailSize)
        FailFieldRead(kReadFailedMessage);
    m_id = rec.U16(0);
    m_name = TailReader(e->tail, e->tailSize).Text(units);
}

TCBkMkArray::TCBkMkArray() = default;
TCBkMkArray::~TCBkMkArray() = default;

void TCBkMkArray::RemoveAll()
{
    m_bookmarks.clear();
}

void TCBkMkArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U16(0, m_nextId);
        // The count is capped at 65535, and the loop below stops at the same limit, so the header
        // matches the number of bookmarks written.
        fixed.U16(2, uint16_t(std::min<size_t>(m_bookmarks.size(), 0xFFFF)));
        WriteFieldElement(ar, kTag, fixed.bytes(), {});
        for (size_t i = 0; i < m_bookmarks.size() && i < 0xFFFF; ++i)
            m_bookmarks[i]->Serialize(ar);
        return;
    }
    RemoveAll();
    ElementPtr e(GetNewElement());
    ReadFieldElementInto(ar, e.get(), kTag, kFixedSize, kReadFailedMessage);
    if (e->tailSize)
        FailFieldRead(kReadFailedMessage);
    fw::RecordView rec(e->fixed, e->fixedSize);
    uint16_t nextId = rec.U16(0);
    uint16_t count = rec.U16(2);
    // Every bookmark takes at least its 4-byte fixed part.
    if (uint64_t(count) * kFixedSize > BytesLeft(ar))
        FailFieldRead(kReadFailedMessage);
    // Taken over only after the header passed its checks; until then a failed load leaves the
    // former next id in place.
    m_nextId = nextId;
    m_bookmarks.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        auto b = std::make_unique<TCBookmark>();
        // Read before it joins the list: if this raises, the unfinished bookmark is freed and the
        // list holds only complete ones.
        b->Serialize(ar);
        m_bookmarks.push_back(std::move(b));
    }
}

TCBookmark* TCBkMkArray::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_bookmarks[size_t(index)].get() : nullptr;
}

TCBookmark* TCBkMkArray::FindById(uint16_t id, int* index) const
{
    for (size_t i = 0; i < m_bookmarks.size(); ++i) {
        if (m_bookmarks[i]->m_id == id) {
            if (index)
                *index = int(i);
            return m_bookmarks[i].get();
        }
    }
    return nullptr;
}

TCBookmark* TCBkMkArray::FindByName(const QString& name, int* index) const
{
    for (size_t i = 0; i < m_bookmarks.size(); ++i) {
        if (m_bookmarks[i]->m_name == name) {
            if (index)
                *index = int(i);
            return m_bookmarks[i].get();
        }
    }
    return nullptr;
}

TCBookmark* TCBkMkArray::AddBookmark(const QString& name)
{
    if (m_nextId == 0xFFFF)
        return nullptr; // the next id would wrap onto ids in use
    auto b = std::make_unique<TCBookmark>();
    // The highest id handed out is 0xFFFE; the counter then stands at 0xFFFF and the check above
    // refuses.
    b->m_id = m_nextId++;
    b->m_name = name;
    return Append(std::move(b));
}

TCBookmark* TCBkMkArray::Append(std::unique_ptr<TCBookmark> bookmark)
{
    if (!bookmark)
        return nullptr;
    m_bookmarks.push_back(std::move(bookmark));
    return m_bookmarks.back().get();
}

TCBookmark* TCBkMkArray::InsertAt(int index, std::unique_ptr<TCBookmark> bookmark)
{
    if (!bookmark)
        return nullptr;
    // A negative index appends as well.
    if (index < 0 || size_t(index) >= m_bookmarks.size())
        return Append(std::move(bookmark));
    return m_bookmarks.insert(m_bookmarks.begin() + index, std::move(bookmark))->get();
}

std::unique_ptr<TCBookmark> TCBkMkArray::RemoveById(uint16_t id)
{
    int index = 0;
    if (!FindById(id, &index))
        return nullptr;
    // Moved out before the erase, which would otherwise delete the bookmark with its slot.
    std::unique_ptr<TCBookmark> b = std::move(m_bookmarks[size_t(index)]);
    m_bookmarks.erase(m_bookmarks.begin() + index);
    return b;
}

void UpdateBookmarksOfDeletedNodes(TCBkMkArray* array, TCCharNodeArray& deleted,
                                   std::vector<std::unique_ptr<TCBookmark>>* keep)
{
    std::vector<TCCharNode> lone; // first marks still waiting for their partner
    for (int i = 0; i < deleted.GetSize(); ++i) {
        const TCCharNode& n = deleted[i];
        if (n.kind != 1)
            continue;
        // Marks pair by value alone, without comparing their flags, so lone holds at most one mark
        // per value.
        auto partner = std::find_if(lone.begin(), lone.end(), [&](const TCCharNode& m) { return m.value == n.value; });
        if (partner == lone.end()) {
            lone.push_back(n);
            continue;
        }
        lone.erase(partner);
        std::unique_ptr<TCBookmark> b = array ? array->RemoveById(uint16_t(n.value)) : nullptr;
        if (b && keep)
            keep->push_back(std::move(b));
    }
    // lone holds copies, so the array can be emptied and refilled; nodes of other kinds are
    // dropped here too.
    deleted.RemoveAll();
    for (const TCCharNode& n : lone)
        deleted.Add(n);
}
