// TCFrameList: the ring of frames of a page, a document's anchored frames, a group's members or
// a clip. The ring is threaded through the frames and closed by a sentinel frame the list owns;
// the list owns its frames and its order is their stacking order.
#pragma once

#include <cstdint>
#include <memory>

#include "model/framecontent.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class TCFrame;
class TCPage;
class CZelDoc;
struct TCDrawContext;
namespace fw {
class DC;
}

class TCFrameList : public TCFrameContent {
public:
    static constexpr uint32_t kCountTag = 0x11020000;
    static constexpr uint32_t kCountSize = 4;
    static constexpr int kReadFailedMessage = 9605;

    TCFrameList();
    ~TCFrameList() override;
    TCFrameList(const TCFrameList&) = delete;
    TCFrameList& operator=(const TCFrameList&) = delete;

    // Linking; each returns the frame linked, or null for a null frame.
    TCFrame* AddHead(TCFrame* frame);
    TCFrame* AddFrame(TCFrame* frame, int32_t z);
    TCFrame* InsertAfter(TCFrame* position, TCFrame* frame);
    TCFrame* InsertBefore(TCFrame* position, TCFrame* frame);
    // Unlinks without deleting.
    virtual void RemoveFrame(TCFrame* frame);
    virtual void RemoveAll();
    virtual void DeleteFrame(TCFrame* frame);

    TCFrame* GetFirst() const;
    TCFrame* GetLast() const;
    TCFrame* GetNext(const TCFrame* frame) const;
    TCFrame* GetPrev(const TCFrame* frame) const;
    int GetCount() const;
    int CountFloatingOnPage(const TCPage* page) const;
    bool IsEmpty() const { return GetFirst() == nullptr; }

    void AppendList(TCFrameList& other);
    void PrependList(TCFrameList& other);
    void SortByZOrder();
    void ReinsertFrames(CZelDoc* doc, TCFrameList& other);
    void DetachAttachments();

    TCFrame* FindFrameById(int32_t id);
    bool HasFrameOfKind(int kind);
    void RenumberZOrder();
    void SetPage(TCPage* page, TCFrame* ownerFrame, int flags);
    TCPage* GetPage() const;
    TCFrame* GetOwnerFrame() const { return m_ownerFrame; }
    TRect GetUnionRect() const;
    // Drawing (view/framedraw.cpp). DrawAll draws the frames in list order, all of them for layer
    // -1, else those whose layer bit (behind the text = 1) equals layer. DrawAnchoredFrames, on a
    // document's anchored list, draws the page-anchored frames of one page.
    void DrawAll(fw::DC* dc, TCDrawContext* ctx, int layer);
    void DrawAnchoredFrames(fw::DC* dc, TCPage* page, TCDrawContext* ctx, int layer);
    void ShiftFrames(TPoint delta);
    void FitIntoPage(const TCPage* page);

    void Serialize(fw::Archive& ar) override;
    // Storing writes the count and the frames; loading reads the frames the count names.
    virtual void SerializeCount(fw::Archive& ar, int32_t count);

    // TCFrameContent: a group's member list.
    void AttachToFrame(TCFrame& frame) override;

    // The program-wide find cache (exposed so tests can see it is never stale).
    static TCFrame* CachedFrame();

private:
    void Link(TCFrame* frame, TCFrame* after);
    std::unique_ptr<TCFrame> m_sentinel;
    TCFrame* m_ownerFrame = nullptr;
};
