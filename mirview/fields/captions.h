// Captions: a numbered title on an object. Captioning puts a text frame, the caption container,
// in the object's place; the object moves into the container's text as an anchored character and
// the caption paragraph (a sequence field and the caption text) goes above, below, left or right
// of it. The caption state of a frame is the 2-bit value at bits 10-11 of its flags word (1 a
// container, 2 a captioned object); its partner's frame id is kept in the frame's stored owner
// field. Inserting (8504) and removing (8505) a caption undo. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "undo/undorecord.h"

class CZelDoc;
class TCFrame;
class TCZelOp;
class TCField;

namespace undo {
constexpr uint32_t kCaptionInserted = 8504;
constexpr uint32_t kCaptionRemoved = 8505;
} // namespace undo

enum class TCCaptionPosition { Above = 0, Below = 1, Left = 2, Right = 3 };

int GetCaptionState(const TCFrame* frame);
void SetCaptionState(TCFrame* frame, int state);
// The partner a caption state names (the object of a container, the container of an object).
int32_t GetCaptionLink(const TCFrame* frame);
void SetCaptionLink(TCFrame* frame, int32_t id);

// Captions the first selected frame with the label (the no-label entry, string 21629, makes no
// sequence field), the position and the text: the container, or null when nothing was captioned
// (no selection, a cell block, a frame of state 3).
TCFrame* InsertCaption(TCZelOp* op, const QString& label, TCCaptionPosition position, const QString& text);
// Dissolves the caption around an object (the frame is the container, state 1, or the object,
// state 2) without undo, emptying the history first: the object, or null when either frame
// cannot be found.
TCFrame* RemoveCaption(TCZelOp* op, TCFrame* frame, int state);

// The record of 8504 and 8505: the container while it is out of the document (owned then), with
// what both frames and the field array held on each side.
class CaptionUndoRecord : public TCUndoSelfReplayRecord {
public:
    CaptionUndoRecord(CZelDoc* doc, uint32_t action, TCFrame* container, TCFrame* object, int inlineFlag);
    ~CaptionUndoRecord() override;
    bool HoldsFrames() const override { return m_container != nullptr; }
    int Undo(TCZelOp* op) override;
    int Redo(TCZelOp* op) override;
    // The object as it was before it was captioned, and the frame it followed in its list (0:
    // it came first); without them a detach makes the bare object from the captioned one.
    void SetBareObject(std::unique_ptr<TCFrame> bare, int32_t before);

    int32_t m_containerId = 0;
    int32_t m_objectId = 0;
    int m_inline = 0;
    int m_detached = 0;

private:
    friend int DetachCaptionContainer(CaptionUndoRecord& r);
    friend int AttachCaptionContainer(CaptionUndoRecord& r);
    CZelDoc* m_doc;
    uint32_t m_action;
    TCFrame* m_container = nullptr; // owned while detached
    std::unique_ptr<TCFrame> m_bareObject;     // the object's plain fields without a caption
    std::unique_ptr<TCFrame> m_captionedObject; // and inside the container
    int32_t m_objectBefore = 0;                 // the frame the object followed in its list
    std::vector<std::unique_ptr<TCField>> m_fields; // the container's fields while it is out
};

int DetachCaptionContainer(CaptionUndoRecord& r);
int AttachCaptionContainer(CaptionUndoRecord& r);
std::unique_ptr<CaptionUndoRecord> MakeInsertCaptionRecord(CZelDoc* doc, TCFrame* container, TCFrame* object,
                                                           int inlineFlag);
std::unique_ptr<CaptionUndoRecord> MakeRemoveCaptionRecord(CZelDoc* doc, TCFrame* container, TCFrame* object,
                                                           int inlineFlag);
