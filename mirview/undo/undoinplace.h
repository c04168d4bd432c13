// The undo records of changes that leave the text's extent in place: character attributes of a
// range (8478), character nodes replaced at a position (8524) and character codes changed in a
// range (8548); paragraph attributes (8479, 8639); bullets (8517) and outline levels (8513,
// 8514). Each record holds the state the document does not have, and every replay exchanges
// it with the document's, so one routine serves undo and redo.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "editing/charnode.h"
#include "undo/undorecord.h"

class TCLineList;

class TCUndoCharAttrRecord : public TCUndoRecord {
public:
    TCPositionKey m_startKey;
    TCPositionKey m_endKey;
    std::vector<uint16_t> m_attrs;
    int32_t m_restoreSelection = 0;
    uint8_t m_subMode = 0;
};

class TCUndoReplaceNodesRecord : public TCUndoRecord {
public:
    TCPositionKey m_key;
    int32_t m_putBack = 0;
    int32_t m_takeOut = 0;
    std::unique_ptr<TCCharNodeArray> m_saved;
};

class TCUndoCharValuesRecord : public TCUndoRecord {
public:
    TCPositionKey m_startKey;
    TCPositionKey m_endKey;
    std::vector<uint32_t> m_values;
};

class TCUndoParagraphAttrRecord : public TCUndoRecord {
public:
    TCPositionKey m_fromKey;
    TCPositionKey m_toKey;
    std::vector<uint16_t> m_attrs;
    std::vector<uint16_t> m_styles;
    int32_t m_restoreSelection = 0;
    int32_t m_withStyles = 0;
};

class TCUndoBulletRecord : public TCUndoRecord {
public:
    TCUndoBulletRecord();
    ~TCUndoBulletRecord() override;
    TCPositionKey m_fromKey;
    TCPositionKey m_toKey;
    std::unique_ptr<TCLineList> m_heads;
};

class TCUndoOutlineLevelRecord : public TCUndoRecord {
public:
    TCPositionKey m_fromKey;
    TCPositionKey m_toKey;
    int32_t m_direction = 0; // 1: the change to take back moved the paragraphs deeper
    std::vector<uint16_t> m_levels;
    std::vector<uint16_t> m_paraAttrs;
    std::vector<uint16_t> m_numberingAttrs;
};
