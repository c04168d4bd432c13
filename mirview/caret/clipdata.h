// TCClipData: a self-contained piece of a document. It owns the copied lines, notes, frames,
// fields, bookmarks and pages together with private copies of the attribute, style, font and
// bullet tables and an image store that those parts refer to, so it outlives its source and can
// travel to another process in the private clipboard format (one object archive written by
// Serialize). The frame, table and page copies read and fill the fields of the copy itself (the
// mode that decides whether frames keep their ids, the split-id map of continued cells, the note
// counters). User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QString>

namespace fw {
class Archive;
}

class CZelDoc;
class TCBkMkArray;
class TCBulletArray;
class TCCaret;
class TCCharNodeArray;
class TCField;
class TCFieldArray;
class TCFontArray;
class TCFrame;
class TCFrameContent;
class TCFrameList;
class TCImgStack;
class TCLine;
class TCLineList;
class TCPageArray;
class TCParaAttArray;
class TCStyleAttArray;
class TCTextAttArray;
class TCZelOp;
class QImage;

using TCClipIdMap = std::vector<std::pair<int32_t, int32_t>>;

struct TCClipData {
    // What the clip holds.
    enum Kind : uint8_t {
        kEmpty = 0,
        kObjects = 1,
        kText = 2,
        kColumnText = 3,
        kDraggedFrame = 4,
        kTableCells = 5,
        kPages = 6,
        kDraggedFrameText = 7,
    };
    // How the current copy or paste runs.
    enum Mode : uint8_t { kClipboard = 1, kDrag = 2, kDocumentClip = 3 };

    TCClipData();
    ~TCClipData();
    TCClipData(const TCClipData&) = delete;
    TCClipData& operator=(const TCClipData&) = delete;

    // The private format. Reading replaces the parts; a bad archive throws the archive's
    // exception (or the user exception of a part's own reader) and leaves a clip the caller
    // deletes.
    void Serialize(fw::Archive& ar);

    // Fills an empty clip from the caret's text block (kind 2; 3 for a column block when
    // columnKind is set). False without a block or lines.
    bool CopyTextSelection(TCCaret& caret, bool columnKind = false);
    // Copies what the lines refer to (anchored frames, notes, fields, bookmarks) into the clip,
    // rewriting their marks. 0 on success.
    int CopyLinesAndFrames(TCZelOp* op, TCLineList& lines);
    void CopyDocumentAttributes(CZelDoc& doc);
    // A working copy of another clip: tables, fields, bookmarks, bullets and image store shared
    // (DetachSharedParts before deleting it), lines, frames and pages copied.
    bool CopyFrom(const TCClipData& other);
    void DetachSharedParts();
    // Appends the text, notes, frames and fields of another text clip.
    bool AppendClip(TCClipData& other);
    // The document is about to close: what still needs it is made now.
    bool RenderAtDocumentClose(CZelDoc& doc);
    // Holds objects, or more than 100,000 characters of text.
    bool IsLarge() const;
    bool HoldsObjects() const;
    // Characters of the text lines.
    int64_t TextLength() const;

    // ---- renderings ----
    // UTF-16 text of kinds 2 and 3 (CR LF line ends); empty when there is none.
    QString RenderUnicodeText() const;
    // The text in a code page (949 unless told), ending with a 0 byte; empty when there is none.
    QByteArray RenderAnsiText(int codePage = 949) const;
    // The table text of kind 5: cells separated by TAB, rows ended by CR LF.
    QString RenderTableUnicodeText() const;
    QByteArray RenderTableAnsiText(int codePage = 949) const;
    // Pictures of the objects at 96 dots per inch (kinds 1 and 5), drawn with the document's
    // drawing: the bitmap, it as a BMP file, as a PNG, and an enhanced metafile. Empty without
    // objects.
    QImage RenderBitmap(CZelDoc& doc);
    QByteArray RenderDib(CZelDoc& doc);
    QByteArray RenderPng(CZelDoc& doc);
    QByteArray RenderEnhMetafile(CZelDoc& doc);
    // Fills an empty clip with copies of the document's selected frames (kind 1); false without.
    bool CopyObjectSelection(CZelDoc& doc);
    // Copies of the selected frames in z order; a single frame no longer anchored in text.
    std::unique_ptr<TCFrameList> CopySelectedFrames(CZelDoc& doc);
    // Text of one line chain by the rendering rules (used for frames and cells too).
    void AppendChainText(const TCLine* first, QString& out) const;
    void AppendTableText(TCFrame& tableFrame, QString& out) const;

    // ---- pasting ----
    bool TakeCaretAttributes(TCCaret& caret);
    bool RemapLineAttributes(CZelDoc& target, TCLine* first, bool insideParagraph, bool keepFrames);
    bool RemapFrames(CZelDoc& target, TCFrameList& list);
    bool RemapTableFrames(CZelDoc& target, TCFrame& tableFrame);
    // Reference fields among the pasted ones follow the new ids of the fields and bookmarks they
    // refer to; references to something the paste did not bring are left.
    void RelinkFieldReferences(TCFieldArray& targetFields);
    // What a field clone of the kinds that refer to the document's tables needs: an index entry's
    // formatted text (from another document) rewritten like pasted text, a sequence number given
    // the target's caption setting of its label.
    void AdoptFieldSpecifics(CZelDoc& target, TCField& clone, bool foreign);
    void RemapAnchorNodes();
    // After a text or pages paste spliced first..last in: the paragraphs at the seams become one
    // (the paragraph a paste starts inside takes the first pasted paragraph's values, a last
    // pasted paragraph without its end the values of the one it runs into). out, when given,
    // gets the following line's paragraph index where a pasted paragraph keeps its own values at
    // the end. 0 for other kinds or without lines.
    int UnifySeamParagraphs(TCLine* first, TCLine* last, uint16_t* out);
    // The ids frames of the lists refer to (their owner frame) through the frame id map.
    void RemapAttachedFrames(TCFrameList* first, TCFrameList* second);
    // Connectors attached to frames, and the connector lists of shapes, follow their frames' new
    // ids (the link map).
    bool RelinkFrameLinks(TCFrameList* first, TCFrameList* second);
    // The new id recorded for an old one in a map; 0 when absent.
    static int32_t MapId(const TCClipIdMap& map, int32_t old);

    // ---- kind and parts ----
    uint8_t m_clipKind = kEmpty;
    std::unique_ptr<TCParaAttArray> m_paraAtts;
    std::unique_ptr<TCTextAttArray> m_textAtts;
    std::unique_ptr<TCStyleAttArray> m_styles;
    std::unique_ptr<TCFontArray> m_fonts;
    std::unique_ptr<TCLineList> m_text;
    std::unique_ptr<TCLineList> m_footnoteLines;
    std::unique_ptr<TCLineList> m_endnoteLines;
    std::unique_ptr<TCFieldArray> m_fields;
    std::unique_ptr<TCBkMkArray> m_bookmarks;
    std::unique_ptr<TCFrameList> m_anchoredFrames;
    std::unique_ptr<TCFrameList> m_objects;
    std::unique_ptr<TCPageArray> m_pages;
    std::unique_ptr<TCBulletArray> m_bullets;
    std::unique_ptr<TCImgStack> m_imageStore;
    std::unique_ptr<TCFrameList> m_pastedFrames;

    int32_t m_sourceOption6 = 0;
    int32_t m_sourceOption0 = 0;
    int32_t m_attention = 0;
    int32_t m_pageCount = 0;
    int32_t m_mainText = 0;
    // 1 clipboard, 2 drag inside one document (frames get new ids), 3 document clip (embedded
    // objects are dropped); other values keep the ids.
    uint8_t m_mode = 0;
    int32_t m_openFields = 0;
    int32_t m_sourceSerial = 0;
    int32_t m_boundToSource = 0;
    int32_t m_bulletsUsed = 0;
    int32_t m_copyAgain = 0;
    CZelDoc* m_sourceDoc = nullptr;
    TCClipIdMap m_tableIds;
    TCClipIdMap m_cellPieceIds;
    TCClipIdMap m_fieldIds;
    TCClipIdMap m_bookmarkIds;
    TCClipIdMap m_frameIds;
    TCClipIdMap m_linkIds;
    std::vector<TCCharNodeArray*> m_anchorNodeArrays;
    int32_t m_objectPage = 0;
    // A dragged frame moved (kind 4): the id of the frame that stays in the document.
    int32_t m_draggedFrameId = 0;
    int32_t m_nextFootnote = 1;
    int32_t m_nextEndnote = 1;
    int32_t m_noteMarks = 0;
    uint16_t m_caretPara = 0;
    uint16_t m_caretStyle = 0;
    uint16_t m_caretTextAtt = 0;
    // The target's paste option while a paste runs: 2 gives the pasted text the caret's formatting.
    int m_pasteOption = 0;
    // Nesting of index entries rewritten inside a paste (an entry's text may hold fields).
    int m_fieldDepth = 0;
    static constexpr int kMaxFieldDepth = 4;

    // ---- state of the frame and table copies ----
    // Pairs {source split id, new frame id} of the continued cells copied so far.
    std::vector<std::pair<int32_t, int32_t>> m_splitIds;
    bool m_noAnchoredFrames = false;
    bool m_numberingChars = false;
    bool m_copyOleItems = false;
    // Embedded items handed to the clip by frame copies.
    std::vector<std::unique_ptr<TCFrameContent>> m_oleItems;
    // Parts shared with the clip this one is a working copy of (not deleted with it).
    bool m_sharesParts = false;

    // The new frame id recorded for a source split id; 0 when none.
    int32_t FindSplitId(int32_t source) const
    {
        for (const auto& [from, to] : m_splitIds)
            if (from == source)
                return to;
        return 0;
    }
};

// The id in `to` of the style `id` of `from`, found by name, else added with the styles it is
// based on (flagged as used); 0 for an id `from` does not know.
uint16_t MapClipStyle(const TCStyleAttArray& from, TCStyleAttArray& to, uint16_t id, int depth = 0);

// The node is text for the clip rules: kind 0, or kind 4 with flag 4 and without 0x20.
bool IsClipTextNode(uint8_t kind, uint8_t flags);
