// Text positions and ranges: a place between two character nodes of a line, the rules for
// stepping one character across line ends, linked frames and anchored frames, and a pair of
// positions with counting and copying of the text between them.
//
// Positions are plain values; they own nothing and go stale when their line is deleted (keep a
// TCPositionKey across relayout). User-interface thread only.
#pragma once

#include <cstdint>

#include <QString>

#include "editing/charnode.h"

class TCLine;
class TCFrame;
class TCCaret;
class TCZelOp;
class CZelDoc;

// What positions, ranges and line editing need of the caret. The caret subsystem installs these;
// with a hook missing the caret is treated as absent (the call does nothing and answers false).
struct TCCaretHooks {
    // 0 nothing, 1 text caret, 2 text block, 4 selected objects.
    int (*getMode)(TCCaret* caret) = nullptr;
    void (*setMode)(TCCaret* caret, int mode) = nullptr;
    void (*getPosition)(TCCaret* caret, TCLine*& line, int& index) = nullptr;
    void (*getAnchor)(TCCaret* caret, TCLine*& line, int& index) = nullptr;
    // Moves the caret keeping the given mode, adjusts the input attribute and syncs the cell.
    void (*setPosition)(TCCaret* caret, TCLine* line, int index, int mode) = nullptr;
    void (*setAnchor)(TCCaret* caret, TCLine* line, int index) = nullptr;
    void (*toggleSelectionHighlight)(TCCaret* caret) = nullptr;
    void (*dropSecondRange)(TCCaret* caret) = nullptr;
    void (*clearColumnBlock)(TCCaret* caret) = nullptr;
    // Scrolls the caret into view (through its operation object).
    void (*ensureVisible)(TCCaret* caret) = nullptr;
    // The line the caret remembers for vertical moves.
    TCLine* (*getRememberedLine)(TCCaret* caret) = nullptr;
    void (*setRememberedLine)(TCCaret* caret, TCLine* line) = nullptr;
    // Lets go of the caret's other hold on a line that leaves the text (its mark, second range
    // and final lines); the caret's and anchor's lines are the caller's to move first.
    void (*forgetLine)(TCCaret* caret, const TCLine* line) = nullptr;
    // Deletes the caret's selection; false when nothing was deleted.
    bool (*clearMarkText)(TCCaret* caret, int undo) = nullptr;
    void (*hide)(TCCaret* caret) = nullptr;
    // The operation object's mouse mode (1 text) for the caret's owner.
    int (*mouseMode)(TCCaret* caret) = nullptr;
};
TCCaretHooks& CaretHooks();

// Step results of the character moves.
constexpr int kStepNone = 0;
constexpr int kStepInLine = 1;
constexpr int kStepNextLine = 2;
constexpr int kStepParagraph = 3;
constexpr int kStepFrame = 4;
constexpr int kStepOtherPage = 5;

class TCPosition {
public:
    TCPosition() = default;
    TCPosition(const TCPosition&) = default;
    TCPosition& operator=(const TCPosition&) = default;
    TCPosition(TCLine* line, int index) { Set(line, index); }

    TCLine* GetLine() const { return m_line; }
    int GetIndex() const { return m_index; }

    bool IsValid() const;
    // Same line and index, or the end of a line against the start of the next.
    bool IsSame(const TCPosition& other) const;
    CZelDoc* GetDocument() const;
    // A null line clears the position and answers false.
    bool Set(TCLine* line, int index);
    void Clear() { m_line = nullptr; m_index = 0; }

    bool TakeCaretPosition(TCCaret* caret);
    bool MoveCaretHere(TCCaret* caret) const;

    bool SetPositionToStartOfDoc(CZelDoc* doc);
    bool SetPositionToEndOfDoc(CZelDoc* doc);

    // One character forward or back; the result is one of the kStep codes.
    int MoveToNextCharacter(bool enterFrames);
    int MoveToPrevCharacter(bool enterFrames);

    // The node after the position within the line; null at the line end.
    TCCharNode* GetCharNode() const;
    // direction 1: the node before the position, 2: the node after, across line ends.
    TCCharNode* GetNode(int direction) const;

    bool SkipBackToCaretStop(bool checkCurrent);
    bool SkipForwardToCaretStop(bool checkCurrent);

    // -1 for kind, flags or character means any.
    bool MoveToNextNodeBy(int kind, int flags, int character, bool invert);
    bool MoveToPrevNodeBy(int kind, int flags, int character, bool invert);
    bool MoveToNext(int count, bool countAll, bool enterFrames);

    int GetPageNumber(bool displayed) const;
    int GetLineNumberOnPage() const;
    int GetLineNumber() const;
    // Always 0; the reference field asks it for its kinds 1 and 2.
    int GetZeroNumber() const { return 0; }

    bool SetToFieldStart(uint32_t fieldId, CZelDoc* doc);
    uint32_t SkipFieldStart();
    bool MoveToStartField(bool stepOut);
    bool MoveToEndOfField(bool stepOut);
    uint32_t IsFieldPos(int direction);

    bool MoveToStartOfPara();
    bool MoveToEndOfPara();
    bool MoveToNextPara();
    bool MoveToStartOfFrame(TCFrame* frame);
    bool MoveToEndOfFrame(TCFrame* frame);
    bool MoveToEndOfLine();

    // Inserts one node at the position, which does not move.
    bool InsertNode(const TCCharNode& node, int undo) const;
    // Deletes the node after the position.
    bool DeleteNode(int undo) const;

private:
    TCLine* m_line = nullptr; // not owned
    uint16_t m_index = 0;
};

class TCRange {
public:
    TCRange() = default;
    explicit TCRange(TCCaret* caret) { SetFromCaret(caret); }
    TCRange(TCLine* line, int index, TCLine* line2, int index2) { Set(line, index, line2, index2); }
    TCRange(const TCPosition& end, const TCPosition& start) { SetPositions(end, start); }

    TCPosition m_start; // the anchor side of a selection
    TCPosition m_end;   // the caret side
    int32_t m_count = 0;

    void Reset();
    // 0 a position is invalid, 1 collapsed, 2 otherwise.
    int GetState() const;
    CZelDoc* GetDocument() const;
    void SetFromCaret(TCCaret* caret);
    void Set(TCLine* line, int index, TCLine* line2, int index2);
    void SetPositions(const TCPosition& position, const TCPosition& position2);
    bool SetToStartOfDoc(CZelDoc* doc);
    bool SetToWholeDocument(CZelDoc* doc);
    void CollapseToStart() { m_end = m_start; }
    void CollapseToEnd() { m_start = m_end; }
    // which: 0 start, 1 end, 2 both.
    int MoveNext(int which, bool enterFrames);
    int MovePrev(int which, bool enterFrames);
    bool ExpandToWords(bool checkCurrent);
    bool ExpandToParagraphs();
    bool SelectFrameText(TCFrame* frame);
    bool SelectField(bool stepOut);
    uint32_t FindFirstFieldStart(TCPosition& out) const;
    int CountCharacters(bool countAll, bool enterFrames);
    int CountSteps() const;
    int CopyText(char16_t* buffer, int size, char16_t replacement, bool enterFrames, bool stopAtParagraphEnd,
        bool stopAtMarked, bool skipMarkContinuations, bool moveEnd);
    int GetText(QString& text, int maximum, char16_t replacement, bool enterFrames, bool skipMarkContinuations,
        bool moveEnd);
    bool ApplyToCaret(TCCaret* caret) const;
    bool DeleteText(int ignored, int undo);
    // Lays the range's lines out again through the document's caret and re-reads the range;
    // collapse leaves a text caret.
    void RelayoutAndShow(TCZelOp* op, bool collapse);

    // ---- range text edits (caret/rangeedit.cpp) ----
    // Replaces characters in place from skip on, keeping each replaced character's attributes;
    // the rest of the string goes in with the template node's. The range collapses at its start.
    bool InsertWordString(const char16_t* str, int skip, int replace, int length, bool countAll, bool enterFrames);
    bool ReplaceText(const char16_t* str, int length, bool countAll, bool enterFrames);
    // Case commands 4104 (sentence), 4105 (upper), 4106 (lower), 4107 (words), 4108 (toggle).
    bool ChangeCase(TCCaret* caret, int command);
    // Inserts count characters at the range's end (a block is deleted first, without undo), each
    // a copy of the node before the end with the character replaced; attr -1 keeps its attribute,
    // a non-zero kind or flags replaces the template's.
    bool InsertTextAtEnd(const char16_t* chars, int count, uint8_t kind, uint8_t flags, int attr, int undo);
    // Field marks of a block become plain characters (or anchors, for marks with flag 0x20).
    bool UnlinkFields();
    // The lines of the range take the paragraph style; the nodes take the character style id.
    void SetLineStyle(TCZelOp* op, uint16_t id);
    void SetCharStyle(TCZelOp* op, uint16_t id);
    // Applies the style with the given id paragraph by paragraph (only the range's paragraphs with
    // rangeOnly, from its start with fromRange); false when the style does not exist.
    bool ApplyStyle(TCZelOp* op, uint16_t id, bool rangeOnly, bool fromRange);
    // Takes the style off every character or paragraph that uses it; styles based on it lose
    // their base.
    bool RemoveStyleUses(TCZelOp* op, uint16_t id);
};
