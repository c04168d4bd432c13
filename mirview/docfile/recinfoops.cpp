/*
 * Carries data between a frame and the record information attached to it, and lets a dialog or an
 * outside library change that record. Lookups share one walk over the document's record frames and
 * can refresh the found record from its frame. UpdateRecInfoFromFrameText fills the record from
 * the frame and PushRecInfoText goes the other way; ApplyChangedRecInfos pushes each record whose
 * changed flag is set. The outside editor works on a plain C copy, which is read back only when
 * the edit is kept, and the result replaces the frame's record as one undo step.
 */
#include "docfile/recinfoops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QFile>

#include "app/helperlib.h"
#include "caret/caret.h"
#include "dialogs/frameinfodlg.h"
#include "docfile/mergedata.h"
#include "docfile/recinfoabi.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/gdi/dib.h"
#include "framework/prompt.h"
#include "model/frame.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "undo/undoframeswap.h"
#include "undo/undomanager.h"
#include "view/rangeservices.h"

namespace {

// Frame flags: the vertical alignment (bits 2-3) and the two marks an applied edit clears.
constexpr uint32_t kFrameVAlignMask = 0xC;
constexpr uint32_t kEditClearedFlags = 0x3000;
// Guards the walk against a damaged ring.
constexpr int kMaxRecords = 1000000;

// Returns the first frame whose record satisfies the predicate, or null. Frames without a
// TCFrameRecInfo are passed over but still count towards the guard. A predicate that returns false
// each time turns the search into a visit of all records, as GetMaxRecInfoField does.
template <class Pred>
TCFrame* FirstRecordFrame(CZelDoc* doc, Pred pred)
{
    if (!doc)
        return nullptr;
    int guard = 0;
    for (TCFrame* f = doc->GetFirstRecordFrame(); f && guard < kMaxRecords; f = doc->GetNextFrame(f), ++guard)
        if (TCFrameRecInfo* rec = RecInfoOf(f); rec && pred(*rec))
            return f;
    return nullptr;
}

TCFrameRecInfo* Refreshed(CZelDoc* doc, TCFrame* frame, bool refresh)
{
    // The refresh runs only on the frame that was found, so records passed over during the search
    // keep their stored text.
    if (frame && refresh)
        UpdateRecInfoFromFrameText(doc, frame);
    return RecInfoOf(frame);
}

// Paragraph alignment 0, 1, 2 and the record's low nibble 1, 2, 4.
uint8_t HorizontalBits(int alignment)
{
    switch (alignment) {
    case 0: return 0x1;
    case 1: return 0x2;
    case 2: return 0x4;
    // Any other alignment leaves the nibble empty, which ParagraphAlignment reads as -1, so a
    // later push keeps the paragraph's own alignment.
    default: return 0;
    }
}

int ParagraphAlignment(uint8_t bits)
{
    // Exactly one bit must be set: 0x42 gives 1, while a mixed nibble such as 0x3 gives -1.
    switch (bits & 0x0F) {
    case 0x1: return 0;
    case 0x2: return 1;
    case 0x4: return 2;
    default: return -1;
    }
}

// Frame vertical alignment 0, 1, 2 and the record's high nibble 0x10, 0x40, 0x20.
uint8_t VerticalBits(uint32_t frameFlags)
{
    // The codes do not rise with the alignment: flags 0x8 shift to 2 and give 0x20, while 0x4
    // shifts to 1 and gives 0x40. FrameVerticalAlignment must stay the exact inverse.
    switch ((frameFlags & kFrameVAlignMask) >> 2) {
    case 0: return 0x10;
    case 1: return 0x40;
    case 2: return 0x20;
    default: return 0;
    }
}

int FrameVerticalAlignment(uint8_t bits)
{
    switch (bits & 0xF0) {
    case 0x10: return 0;
    case 0x40: return 1;
    case 0x20: return 2;
    default: return -1;
    }
}

// The record in the editor library's layout, with malloc'ed copies of its four buffers.
template <class T>
T* MallocCopy(const std::vector<T>& v, size_t units)
{
    if (!units)
        return nullptr;
    // The stored length decides the size, not the vector: length 5 with 3 elements copies 3 and
    // leaves 2 zeros from calloc, so the editor can read the full length it is told.
    auto* out = static_cast<T*>(std::calloc(units, sizeof(T)));
    if (out)
        std::memcpy(out, v.data(), std::min(units, v.size()) * sizeof(T));
    return out;
}

template <class T>
void TakeBack(std::vector<T>& v, uint16_t& length, const T* buffer, uint16_t units)
{
    // A null buffer counts as empty whatever length came with it, so the stored length and the
    // vector's size agree afterwards. The elements are copied; the buffer still belongs to the
    // caller.
    length = buffer ? units : 0;
    v.assign(buffer, buffer + length);
}

// The value initialisation leaves the fields not assigned here, the zero bytes among them, at 0.
// The four buffers belong to the caller, who must hand the result to FreeAbi.
TCRecInfoAbi ToAbi(const TCFrameRecInfo& r)
{
    TCRecInfoAbi a{};
    a.recordSize = TCFrameRecInfo::kRecordSize;
    a.number = r.m_number;
    std::copy(r.m_name.begin(), r.m_name.end(), a.name);
    a.contentFlags = r.m_contentFlags;
    a.keptValue = r.m_keptValue;
    a.dialogValue = r.m_dialogValue;
    a.optionBits = r.m_optionBits;
    a.changed = r.m_changed;
    a.keptByte = r.m_keptByte;
    a.textColour = r.m_textColour;
    a.fontSize = r.m_fontSize;
    a.alignment = r.m_alignment;
    a.keptByte2 = r.m_keptByte2;
    a.textLength = r.m_textLength;
    a.text = MallocCopy(r.m_text, r.m_textLength);
    a.pictureSize = r.m_pictureSize;
    a.picture = MallocCopy(r.m_picture, r.m_pictureSize);
    a.secondLength = r.m_secondLength;
    a.second = MallocCopy(r.m_second, r.m_secondLength);
    a.thirdLength = r.m_thirdLength;
    a.third = MallocCopy(r.m_third, r.m_thirdLength);
    return a;
}

void FromAbi(const TCRecInfoAbi& a, TCFrameRecInfo& r)
{
    r.m_number = a.number;
    std::copy(std::begin(a.name), std::end(a.name), r.m_name.begin());
    // The editor may have filled all 21 units, so the last is forced to 0, leaving at most 20 for
    // the name.
    r.m_name.back() = 0;
    r.m_contentFlags = a.contentFlags;
    r.m_keptValue = a.keptValue;
    r.m_dialogValue = a.dialogValue;
    r.m_optionBits = a.optionBits;
    r.m_changed = a.changed;
    r.m_keptByte = a.keptByte;
    r.m_textColour = a.textColour;
    r.m_fontSize = a.fontSize;
    r.m_alignment = a.alignment;
    r.m_keptByte2 = a.keptByte2;
    TakeBack(r.m_text, r.m_textLength, a.text, a.textLength);
    TakeBack(r.m_picture, r.m_pictureSize, a.picture, a.pictureSize);
    TakeBack(r.m_second, r.m_secondLength, a.second, a.secondLength);
    TakeBack(r.m_third, r.m_thirdLength, a.third, a.thirdLength);
}

// Frees the pointers as they stand after the call, including buffers the editor put in place of
// ours; this is why those must come from malloc. It must run after FromAbi, which still reads
// them.
void FreeAbi(TCRecInfoAbi& a)
{
    std::free(a.text);
    std::free(a.picture);
    std::free(a.second);
    std::free(a.third);
    a.text = nullptr;
    a.picture = nullptr;
    a.second = a.third = nullptr;
}

} // namespace

TCFrameRecInfo* RecInfoOf(const TCFrame* frame)
{
    // The cast gives null for record information of another type, so callers handle that case like
    // a frame without a record.
    return frame ? dynamic_cast<TCFrameRecInfo*>(frame->GetRecordInfo()) : nullptr;
}

TCFrame* FindFrameByRecInfo(CZelDoc* doc, const TCFrameRecInfo* rec)
{
    if (!rec)
        return nullptr;
    // Compares addresses, not contents, so a clone of a record finds no frame.
    return FirstRecordFrame(doc, [rec](const TCFrameRecInfo& r) { return &r == rec; });
}

TCFrameRecInfo* FindRecInfoByNumber(CZelDoc* doc, int number, bool refresh)
{
    TCFrame* f = FirstRecordFrame(doc, [number](const TCFrameRecInfo& r) { return r.m_number == number; });
    return Refreshed(doc, f, refresh);
}

TCFrameRecInfo* FindFrameRecInfoByName(CZelDoc* doc, const QString& name, bool refresh)
{
    TCFrame* f = FirstRecordFrame(
        doc, [&name](const TCFrameRecInfo& r) { return r.GetName().compare(name, Qt::CaseInsensitive) == 0; });
    return Refreshed(doc, f, refresh);
}

int GetMaxRecInfoField(CZelDoc* doc)
{
    int best = 0;
    bool any = false;
    FirstRecordFrame(doc, [&](const TCFrameRecInfo& r) {
        // The first record sets the value outright instead of being compared with 0, so numbers -5
        // and -3 give -3, not 0.
        best = any ? std::max<int>(best, r.m_number) : r.m_number;
        any = true;
        return false;
    });
    return best;
}

void UpdateRecInfoFromFrameText(CZelDoc* doc, TCFrame* frame)
{
    TCFrameRecInfo* rec = RecInfoOf(frame);
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    if (!rec || !first)
        return;
    // An empty first line has no character to read from, so the record then keeps its earlier size
    // and colour.
    if (doc && first->GetCharCount() > 0) {
        const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(first->GetCharNode(0)->attr);
        rec->m_fontSize = int16_t(att.GetHangulSize());
        rec->m_textColour = att.GetTextColor();
    }
    // The alignment byte is rebuilt whole: a frame with vertical alignment 1 and a paragraph with
    // alignment 1 give 0x40 | 0x02 = 0x42. Without a document the low nibble stays 0.
    uint8_t alignment = VerticalBits(frame->m_flags);
    if (doc && doc->GetParaAttArray())
        alignment |= HorizontalBits(doc->GetParaAttArray()->GetAt(first->GetParaAttIndex()).GetAlignment());
    rec->m_alignment = alignment;
    StoreFrameTextInRecInfo(frame, rec);
}

void PushRecInfoText(CZelDoc* doc, TCFrame* frame)
{
    TCFrameRecInfo* rec = RecInfoOf(frame);
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    if (!rec || !first || !doc)
        return;
    // The caret's line may go with the old text.
    if (TCCaret* caret = doc->m_caret; caret && caret->m_line && caret->m_line->GetFrame() == frame) {
        caret->ClearMode();
        caret->ReleaseLines();
    }
    if (TCParaAttArray* paras = doc->GetParaAttArray()) {
        // Attributes are reached through an index into a shared array, so a copy is changed and
        // looked up or added. Changing the array's element in place would also affect other
        // paragraphs with the same index.
        TCParaAtt para = paras->GetAt(first->GetParaAttIndex());
        if (const int a = ParagraphAlignment(rec->m_alignment); a >= 0)
            para.SetAlignment(a);
        first->SetParaAttIndex(paras->FindOrAdd(para));
    }
    if (const int v = FrameVerticalAlignment(rec->m_alignment); v >= 0)
        frame->m_flags = (frame->m_flags & ~kFrameVAlignMask) | (uint32_t(v) << 2);
    if (TCTextAttArray* texts = doc->GetTextAttArray(); texts && first->GetCharCount() > 0) {
        TCCharNode* node = first->GetCharNode(0);
        TCTextAtt att = texts->GetAtOrDefault(node->attr);
        if (rec->m_fontSize != 0) {
            // The record has one size for both scripts, so a push makes the Hangul and Latin sizes
            // equal; the opposite direction reads the Hangul size only.
            att.SetHangulSize(uint16_t(rec->m_fontSize));
            att.SetLatinSize(uint16_t(rec->m_fontSize));
        }
        if (rec->m_textColour != 0xFFFFFFFFu)
            att.SetTextColor(rec->m_textColour);
        node->attr = texts->FindOrAdd(att);
    }
    ApplyRecInfoToFrame(doc, frame, rec);
    // The first line is fetched again because applying the record may have replaced the frame's
    // lines; the earlier pointer must not be used from here on.
    if (TCLine* line = frame->GetFirstLine())
        MarkLineRelayout(line);
    InvalidateFrameArea(doc, frame);
}

int ApplyChangedRecInfos(CZelDoc* doc)
{
    if (!doc)
        return 1;
    int guard = 0;
    for (TCFrame* f = doc->GetFirstRecordFrame(); f && guard < kMaxRecords; f = doc->GetNextFrame(f), ++guard) {
        TCFrameRecInfo* rec = RecInfoOf(f);
        if (rec && rec->m_changed) {
            PushRecInfoText(doc, f);
            // Cleared after the push, so a second call does not write the same record into its
            // frame again.
            rec->m_changed = 0;
        }
    }
    return 1;
}

int EditRecInfoName(CZelDoc* doc, TCFrameRecInfo* rec)
{
    if (!doc || !rec)
        return 0;
    CFrameInfoDlg dlg;
    dlg.m_name = rec->GetName();
    dlg.m_protect = rec->m_dialogValue != 0;
    dlg.m_option = (rec->m_optionBits & TCFrameRecInfo::kDialogSwitch) != 0;
    if (dlg.DoModal() != fw::IDOK)
        return 0;
    rec->SetName(dlg.m_name);
    // The byte is reduced to 0 or 1: a stored 5 shows as protected and comes back as 1 on OK.
    // Cancelling returns earlier and leaves it at 5.
    rec->m_dialogValue = dlg.m_protect ? 1 : 0;
    rec->m_optionBits = uint8_t((rec->m_optionBits & ~TCFrameRecInfo::kDialogSwitch)
                                | (dlg.m_option ? TCFrameRecInfo::kDialogSwitch : 0));
    doc->SetModifiedMark(true);
    return 1;
}

int EditFrameRecInfo(TCZelOp& op, TCFrame& frame)
{
    CZelDoc* doc = op.GetDocument();
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    // Resets the undo manager's group mode. Each way out of this function calls it, and a new
    // early return must do so too.
    const auto endGroup = [undo] {
        if (undo)
            undo->SetGroupMode(0, 0);
    };
    void* library = LoadHelperLibrary(QString::fromLatin1(kRecordEditorLibrary));
    auto entry = reinterpret_cast<TCRecInfoEditorEntry>(HelperLibrarySymbol(library, kRecordEditorEntry));
    if (!entry) {
        FreeHelperLibrary(library);
        endGroup();
        return 0;
    }
    // The editor works on a copy, so a cancelled edit leaves the frame's record as it was and the
    // undo step keeps the record from before the edit.
    const TCFrameRecInfo* current = RecInfoOf(&frame);
    // A frame without a record starts from a default one, which reaches the frame only if the edit
    // is kept.
    auto edited = current ? current->Clone() : std::make_unique<TCFrameRecInfo>();
    TCRecInfoAbi abi = ToAbi(*edited);
    const int result = entry(&abi);
    // The order matters: the edit is copied out before its buffers are freed, and the library is
    // unloaded only once its entry point has returned.
    if (result == 1)
        FromAbi(abi, *edited);
    FreeAbi(abi);
    FreeHelperLibrary(library);
    if (result != 1 && result != 5) {
        endGroup();
        return 0;
    }
    // Must be created while the frame still has its old record, because the lines below replace or
    // remove it.
    std::unique_ptr<TCUndoRecord> record(undo ? TCUndoManager::CreateRecordInfoRecord(&frame) : nullptr);
    if (result == 5)
        frame.SetRecordInfo(nullptr);
    else
        frame.SetRecordInfo(std::move(edited));
    frame.m_flags &= ~kEditClearedFlags;
    if (!undo || !record || !undo->PushAction(undo::kRecordInfo, record)) {
        // The change is already made and could not be recorded, so the history is emptied; older
        // steps would otherwise be undone across an edit they know nothing about.
        if (undo)
            undo->Clear();
    }
    InvalidateFrameArea(doc, &frame);
    if (doc)
        doc->SetModifiedMark(true);
    endGroup();
    return result;
}

std::vector<uint8_t> LoadDibFile(const QString& path)
{
    // A record's picture holds at most 64 KiB; a file much larger is not read at all.
    constexpr qint64 kMaxFile = 1 << 20;
    QFile file(path);
    // The limit is 1,048,576 bytes, and a file of exactly that size is still read. The test comes
    // before readAll, so a huge file costs no memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFile)
        return {};
    const QByteArray bytes = file.readAll();
    return fw::BmpFileToDib(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
}

int SetRecInfoImage(CZelDoc* doc, TCFrameRecInfo* rec, const std::vector<uint8_t>& dib)
{
    // When the picture is refused, the two flag changes below are skipped.
    if (!SetRecInfoPictureRaw(doc, rec, int(dib.size()), dib.data()))
        return 0;
    // Empty data does not set the picture flag here, but the option mark below is still cleared.
    if (!dib.empty())
        rec->m_contentFlags |= TCFrameRecInfo::kHasPicture;
    rec->m_optionBits &= uint8_t(~TCFrameRecInfo::kContentSetMark);
    return 1;
}

bool IsFrameRecordProtected(TCFrame* frame)
{
    const TCFrameRecInfo* rec = RecInfoOf(frame);
    // A frame without a record is never protected, and any nonzero value counts as set.
    return rec && rec->m_dialogValue != 0;
}

void InstallRecInfoServices()
{
    // Run this before the first typing or record edit, since it fills in the functions that the
    // editing hooks and range commands call.
    CharEditHooks().isFrameProtected = IsFrameRecordProtected;
    RangeCommandServices().editFrameRecInfo = [](TCZelOp& op, TCFrame& frame) { return EditFrameRecInfo(op, frame); };
    RegisterFrameInfoDialog();
}
