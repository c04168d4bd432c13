// Mail-merge column fields and cross-reference fields, and the program-wide merge state the
// mail-merge run drives. A merge field's update fetches its column's value for the current record
// through the merge data converter, fits the postposition after it, or puts a picture column's
// picture into the field's frame.
#pragma once

#include <memory>

#include "fields/field.h"

class TCFrame;
class TCSuffixCorrection;

// What a mail-merge run shares with the merge fields. One for the program, user-interface thread
// only.
struct TCMergeState {
    QString dataPath;   // the data file; empty while none is chosen
    QString secondText; // the run's second text (label merges)
    uint32_t record = 0; // the current record, from 1; 0 while no merge runs
    int recordsDone = 0;
    int recordsFailed = 0;
    // Made when a merge field first needs it, freed when a merge field goes.
    std::unique_ptr<TCSuffixCorrection> corrector;
    // The frame a picture column filled last (not owned; forgotten when it is put back), with
    // its document and id: it is looked up again before it is put back, as it may be gone.
    TCFrame* pictureFrame = nullptr;
    CZelDoc* pictureDocument = nullptr;
    int32_t pictureFrameId = 0;
};
TCMergeState& MergeState();
// Puts the pictures that merge fields asked for into their frames (or the plain frames back).
// The fields ask while the update walk goes through those very frames, so the frames are
// swapped only after it, here.
void ApplyMergePictures(CZelDoc* doc);

// One column of a mail-merge data file.
class TCField_Merge : public TCField {
public:
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9034;
    // Messages of an update.
    static constexpr unsigned kIdsConverterMissing = 21819;
    static constexpr unsigned kIdsDataFileUnreadable = 21821;
    static constexpr unsigned kIdsPictureColumn = 21822;
    static constexpr unsigned kIdsCannotOpen = 167;
    // Frame types whose merge fields may take a picture column's picture.
    static bool IsPictureFrameType(int type);
    // The marker that opens a picture column's value: the code page 949 bytes A2 D1 A6 B6 A8 AB.
    static QString PictureMarker();

    explicit TCField_Merge(CZelDoc* doc = nullptr);
    ~TCField_Merge() override;
    // Refused without a line or in a read-only document; nothing while no data file is chosen or
    // after the converter failed for this field. Otherwise the column's value for the current
    // record becomes the result, with the postposition after the field fitted to it.
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool IsReference() const override { return true; }
    bool IsAutoUpdate() const override { return m_updateFlag != 0; }
    uint32_t GetTextColor() const override { return 0xFF0000; }
    int GetStorageSize() const override { return int(m_column.size()) + 28; }

    // Stores the column name and makes it the result.
    void SetColumn(const QString& name);

    uint32_t m_updateFlag = 1;
    QString m_column;
    uint32_t m_unavailable = 0; // not stored

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }

private:
    void UpdatePictureColumn(CZelDoc* doc, TCLine* line, QString& value);
};

// Whether a picture column's path may be read: a regular local file, not empty, at most the
// size of a linked picture.
bool IsMergePicturePath(const QString& path);

// A page or line number or the text of a field or bookmark; activated (forced) it goes to its
// source.
// Parameters are a 16-byte block: source, what to show, number style, target id.
class TCField_Ref : public TCField {
public:
    static constexpr uint32_t kParamSize = 16;
    enum Source : int32_t { kSourceField = 0, kSourceBookmark = 1, kSourceNone = 2 };

    explicit TCField_Ref(CZelDoc* doc = nullptr);
    TCField_Ref(CZelDoc* doc, int32_t source, int32_t what, int32_t style, int32_t target);
    bool IsReference() const override { return true; }
    bool IsAutoUpdate() const override { return true; }
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    // Only when forced: a bookmark source is gone to (0 when it is missing), a field source puts
    // the caret just before that field (1 even when it is missing); other sources 0.
    int OnActivate(TCViewInterface* view, TCCaret* caret, int force) override;
    // The number or text for the field standing at (line, index) (null line: the caret's place).
    void Compute(TCLine* line, int index);

    void SetParams(int32_t source, int32_t what, int32_t style, int32_t target);
    // 0 when the block is shorter than 16 bytes (the setter then does nothing).
    int32_t GetSource() const;
    int32_t GetWhat() const;
    int32_t GetStyle() const;
    int32_t GetTargetId() const;
    void SetTargetId(int32_t id);

private:
    int32_t ParamAt(size_t off) const;
};
