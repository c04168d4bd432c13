// Cell format copies: the table manager's copy of a cell format captures the attributes of a block
// of cells into a TCSelectionTracker (one TCCellAttrNode per grid row, one TCCellAttrCopy per cell)
// and its paste applies them to other cells (TCTableCell::ApplyAttrCopy). A picture-filled cell's
// picture is kept in the tracker's own image store, so the copy survives the source document.
//
// Both lists are circular through a sentinel that links to itself when the list is empty.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "model/modeltypes.h"
#include "table/cellline.h"

class TCCellAttrNode;
class TCFrame;
class TCGrapAtt;
class TCImgStack;
class TCSelectionTracker;
class TCTableCell;

class TCCellAttrCopy {
public:
    // The owner-less form is a node's sentinel.
    explicit TCCellAttrCopy(TCCellAttrNode* owner = nullptr);
    virtual ~TCCellAttrCopy();
    TCCellAttrCopy(const TCCellAttrCopy&) = delete;
    TCCellAttrCopy& operator=(const TCCellAttrCopy&) = delete;

    // Lines, diagonal, graphic attributes, inner margins and, for a picture-filled cell, a
    // duplicate of its frame whose picture goes into the tracker's store. Returns 1.
    int CaptureFrom(TCTableCell* cell);

    TCCellBorderSet m_borders;
    std::unique_ptr<TCCellDiagonal> m_diagonal;
    std::unique_ptr<TCGrapAtt> m_grapAtt;
    TRect m_insets{0, 0, 0, 0};
    std::unique_ptr<TCFrame> m_pictureFrame;
    TCCellAttrCopy* m_prev = this;
    TCCellAttrCopy* m_next = this;
    TCCellAttrNode* m_owner = nullptr;
    // Filled by the table manager.
    std::unique_ptr<QString> m_valueText;
    std::unique_ptr<QString> m_secondText;
    std::vector<uint16_t> m_charAttrs;
    uint16_t m_paraField = 0;
    uint16_t m_paraAttIndex = 0;
};

class TCCellAttrNode {
public:
    explicit TCCellAttrNode(TCSelectionTracker* owner = nullptr);
    virtual ~TCCellAttrNode();
    TCCellAttrNode(const TCCellAttrNode&) = delete;
    TCCellAttrNode& operator=(const TCCellAttrNode&) = delete;

    // Appends the copy (owned from then on) at the end of the list.
    void LinkCopy(TCCellAttrCopy* copy);
    TCCellAttrCopy* GetFirstCopy() const;
    TCCellAttrCopy* GetNextCopy(const TCCellAttrCopy* copy) const;
    void DeleteAll();

    std::unique_ptr<TCCellAttrCopy> m_sentinel;
    TCCellAttrNode* m_prev = this;
    TCCellAttrNode* m_next = this;
    TCSelectionTracker* m_owner = nullptr;
};

class TCSelectionTracker {
public:
    TCSelectionTracker();
    virtual ~TCSelectionTracker();
    TCSelectionTracker(const TCSelectionTracker&) = delete;
    TCSelectionTracker& operator=(const TCSelectionTracker&) = delete;

    // Appends the node (owned from then on).
    void LinkNode(TCCellAttrNode* node);
    TCCellAttrNode* GetHead() const;
    TCCellAttrNode* GetNext(const TCCellAttrNode* node) const;
    void Clear();
    // The store of captured pictures, made with the first picture-filled cell.
    TCImgStack* EnsureImageStore();
    TCImgStack* GetImageStore() const { return m_imageStore.get(); }

    std::unique_ptr<TCCellAttrNode> m_sentinel;

private:
    std::unique_ptr<TCImgStack> m_imageStore;
};

// Moves a picture frame's image into another store (one reference there, the old one given back);
// false when the image cannot be found.
bool MovePictureToStore(TCFrame* pictureFrame, TCImgStack* store);
