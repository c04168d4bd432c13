// TCClipData: a self-contained piece of a document that frames, lines, tables and pages are
// copied into. This holds the fields the copy operations read and fill (the kind that decides
// whether frames keep their ids, the image store pictures are re-keyed into, the anchored frames,
// fields and notes that travel with the copied text, the split-id map of continued cells); the
// container's storage, renderings and pasting come with the clipboard work.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TCFrameContent;
class TCFrameList;
class TCFieldArray;
class TCImgStack;
class TCLineList;
class TCBkMkArray;

struct TCClipData {
    // 2: a copy inside the document (frames get new ids); 3: embedded objects are dropped; other
    // kinds keep the ids.
    uint8_t m_kind = 0;
    // Pairs {source split id, new frame id} of the continued cells copied so far.
    std::vector<std::pair<int32_t, int32_t>> m_splitIds;
    // Not owned: set by the clip's owner.
    TCImgStack* m_imageStore = nullptr;
    TCFrameList* m_anchoredFrames = nullptr;
    TCFieldArray* m_fields = nullptr;
    TCBkMkArray* m_bookmarks = nullptr;
    TCLineList* m_footnoteLines = nullptr;
    TCLineList* m_endnoteLines = nullptr;
    int32_t m_nextFootnote = 0;
    int32_t m_nextEndnote = 0;
    bool m_noAnchoredFrames = false;
    bool m_numberingChars = false;
    bool m_copyOleItems = false;
    // Embedded items handed to the clip by copies of another kind than 2.
    std::vector<std::unique_ptr<TCFrameContent>> m_oleItems;

    // The new frame id recorded for a source split id; 0 when none.
    int32_t FindSplitId(int32_t source) const
    {
        for (const auto& [from, to] : m_splitIds)
            if (from == source)
                return to;
        return 0;
    }
};
