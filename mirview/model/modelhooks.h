// Questions the document model asks of subsystems that are built elsewhere (message boxes,
// fields, bookmarks, character attributes, the font services, code-page conversion, break
// rules, the clip writer).
//
// Each hook is a plain function pointer that the owning subsystem installs at start-up; a null
// hook means "that subsystem is not there", and each caller documents what it does then. Tests
// install their own and restore the previous set with ScopedModelHooks.
#pragma once

#include <cstdint>

#include <QString>

namespace fw {
class Document;
}
class TCLine;

// What the node tests read of the document's character attribute table.
class TCTextAttSource {
public:
    virtual ~TCTextAttSource() = default;
    // The 40-byte attribute record at index; an index past the table's count gives entry 0.
    // Null when the table is empty.
    virtual const uint8_t* GetTextAttRecord(uint16_t index) const = 0;
    // The Hangul face name of the attribute at index (same index rule).
    virtual QString GetHangulFaceName(uint16_t index) const = 0;
};

struct TCModelHooks {
    // Internal error by number (message string 130 formatted with the code).
    void (*showErrorCode)(int code) = nullptr;
    // Message box by string id; captionId 0 means the program's default caption.
    void (*showMessage)(int stringId, int captionId, unsigned type) = nullptr;

    // Field array: -1 when the document has no field with that id, else the load flags of the
    // field (0x80 when it reports its first property, 0x40 for its second).
    int (*fieldLoadFlags)(fw::Document* doc, uint32_t fieldId) = nullptr;
    // Bookmark table: whether a bookmark with that id exists.
    bool (*bookmarkExists)(fw::Document* doc, uint16_t id) = nullptr;
    // The character attribute table of a document.
    const TCTextAttSource* (*textAtts)(fw::Document* doc) = nullptr;
    // Footnote numbers referenced inside the text of the frame with that id, in note order:
    // false when it holds none.
    bool (*frameFootnoteRefRange)(fw::Document* doc, uint32_t frameId, int* first, int* last) = nullptr;

    // Whether the special font of the given font-services ordinal (22, 23) is installed; the
    // font services library answers when this is null.
    int (*specialFontAvailable)(int ordinal) = nullptr;
    // Code page 949 two-byte code to UTF-16 (codes below 255 unchanged).
    uint32_t (*cp949CodeToUnicode)(uint32_t code) = nullptr;
    // Break rules: whether a line may break after the code.
    bool (*isLineBreakChar)(uint32_t code, uint8_t nodeFlags, bool strict) = nullptr;
    // Whether a clip is being written out as HTML, and the line the clip holds before a line
    // (null at its start).
    bool (*htmlClipWriting)() = nullptr;
    TCLine* (*htmlClipPrevLine)(TCLine* line) = nullptr;
    // The first line of the footnote text with that note number (the notes service).
    TCLine* (*findNoteText)(fw::Document* doc, int noteNumber) = nullptr;
    // The user-interface language id (1042 Korean, 1033 U.S. English, 1041, 2052).
    int (*uiLanguage)() = nullptr;
};

TCModelHooks& ModelHooks();

// Internal error through the hook; without one through the program's ShowErrorCode.
void ModelShowErrorCode(int code);
// Message by string id through the hook; without one through the program's message boxes.
void ModelShowMessage(int stringId, int captionId = 0, unsigned type = 0);

// Installs a set of hooks for a scope and puts the previous set back.
class ScopedModelHooks {
public:
    explicit ScopedModelHooks(const TCModelHooks& hooks) : m_saved(ModelHooks()) { ModelHooks() = hooks; }
    ~ScopedModelHooks() { ModelHooks() = m_saved; }
    ScopedModelHooks(const ScopedModelHooks&) = delete;
    ScopedModelHooks& operator=(const ScopedModelHooks&) = delete;

private:
    TCModelHooks m_saved;
};
