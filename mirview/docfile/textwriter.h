// TCTextWriter: the document walker that takes the text of a document out of it. Today it counts
// what the document statistics need (pages, lines, paragraphs, words and the characters of
// words); writing the text into a file comes with the plain-text export. A short-lived stack
// object of the user-interface thread.
#pragma once

#include <cstdint>

#include "model/docwalker.h"

class TCTextWriter : public TCDocWalker {
public:
    // Binds the walk to the document's current page array from its first page and resets the
    // counters; true when there is something to walk.
    bool Bind(CZelDoc* doc);
    // Walks the document counting, writing nothing; the walk's final status.
    int Count();
    void ResetCounters();

    void OnLineBegin(TCLine* line) override;
    int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey* key) override;

    // The pages of the walked array, as the walk found them when it was bound.
    int32_t GetPageCount() const { return m_lastPage; }

    uint32_t m_paragraphs = 0;
    uint32_t m_lines = 0;
    uint32_t m_words = 0;
    uint32_t m_wordChars = 0;
    uint32_t m_wordBreaks = 0;
    bool m_atWordStart = true;
    bool m_counting = false;
};
