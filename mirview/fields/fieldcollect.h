// The fields of a document in text order, and the frames holding embedded objects met on the way:
// what automation reads while it lists a document's fields. Lives for one look at the document.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

#include "model/docwalker.h"

class CZelCntrItem;
class CZelDoc;
class TCFieldArray;
class TCFrame;

class TCFieldCollectWalker : public TCDocWalker {
public:
    // Walks the document's body and layout lists at once; an empty result without a document.
    explicit TCFieldCollectWalker(CZelDoc* doc);

    int FieldCount() const { return int(m_fields.size()); }
    // The name and id of the field at that place; false (and an empty name) past the end or
    // when the field has left the array meanwhile.
    bool FieldAt(int index, QString& name, uint32_t& id) const;
    int FrameCount() const { return int(m_frames.size()); }
    TCFrame* FrameAt(int index) const;
    // That frame's embedded object; null past the end or when it holds none.
    CZelCntrItem* ObjectAt(int index) const;

    int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey* key) override;
    void OnFrameBegin(TCFrame* frame) override;

private:
    TCFieldArray* m_array = nullptr; // not owned
    std::vector<uint32_t> m_fields;  // ids, looked up again when read
    std::vector<TCFrame*> m_frames;  // not owned; valid while the document is unchanged
};
