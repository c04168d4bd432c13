// The lines of one text-bearing frame in reading order: a circular doubly linked list with a
// sentinel line. Besides its own lines it walks the text of a chain of linked frames (body text,
// table cells, note areas) as one sequence. Stored as a count element followed by its lines.
//
// The list owns its lines and deletes them with itself; a line's links are observers. It is the
// content of its frame. UI thread only.
#pragma once

#include <cstdint>

#include "model/framecontent.h"
#include "model/line.h"

namespace fw {
class Archive;
}
class TCFrame;

constexpr uint32_t kLineListTag = 0x11010200;
constexpr uint32_t kLineListRecordSize = 4;

class TCLineList : public TCFrameContent {
public:
    TCLineList();
    ~TCLineList() override;
    TCLineList(const TCLineList&) = delete;
    TCLineList& operator=(const TCLineList&) = delete;

    // Unlinks a line without deleting it; the line keeps its owner pointer.
    virtual void RemoveLine(TCLine* line);
    // Deletes every line and leaves the list empty.
    virtual void DeleteAll();
    virtual void RemoveAndDelete(TCLine* line);
    int IsValid() const override;

    TCFrame* GetOwnerFrame() const { return m_ownerFrame; }
    void SetOwnerFrame(TCFrame* frame) { m_ownerFrame = frame; }
    void AttachToFrame(TCFrame& frame) override { m_ownerFrame = &frame; }

    TCLine* GetFirst() const;
    TCLine* GetLast() const;
    // Neighbours within this list; null at the tail or head (and for a missing line).
    TCLine* GetNext(const TCLine* line) const;
    TCLine* GetPrev(const TCLine* line) const;
    // Like GetNext/GetPrev, but body text, cell and note-area text goes on in the next or
    // previous frame of its chain that has lines.
    TCLine* GetNextLine(const TCLine* line, int unused = 0) const;
    TCLine* GetPrevLine(const TCLine* line, int unused = 0) const;
    bool IsSentinel(const TCLine* line) const { return line == &m_sentinel; }
    int GetCount() const;

    TCLine* AddHead(TCLine* line);
    TCLine* AddTail(TCLine* line);
    TCLine* InsertBefore(TCLine* position, TCLine* line);
    TCLine* InsertAfter(TCLine* position, TCLine* line);
    // Move every line of other, in order; other ends up empty.
    void InsertListBefore(TCLine* position, TCLineList* other);
    void InsertListAfter(TCLine* position, TCLineList* other);
    void AppendList(TCLineList* other);
    void PrependList(TCLineList* other);
    // Puts the lines of other at node index of line, splitting the line when the index falls
    // inside it.
    void InsertLinesAt(TCLine* line, int index, TCLineList* other);

    // The n-th line, 1-based (n <= 1 gives the head); walked reports the lines passed. Null when
    // n exceeds the count.
    TCLine* GetLineAt(int n, int* walked = nullptr) const;
    // Whether line is in the list; position gets its 1-based place, or the lines walked.
    bool FindLineIndex(const TCLine* line, int* position = nullptr) const;

    int GetStoredSize() const;
    void Serialize(fw::Archive& ar) override;

private:
    void Link(TCLine* line, TCLine* after);

    TCLine m_sentinel;
    TCFrame* m_ownerFrame = nullptr;
};

// Lists of this size or more are large for the clipboard.
constexpr int kLargeLineListSize = 100001;
