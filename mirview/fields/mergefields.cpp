#include "fields/mergefields.h"

#include <sys/stat.h>

#include <QFile>

#include "caret/findreplace.h"
#include "caret/position.h"
#include "dialogs/finddialog.h"
#include "docfile/zeldoc.h"
#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/codepage.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "editing/charnode.h"
#include "caret/selectionset.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/framecopy.h"
#include "model/linelist.h"
#include "pictures/imgobj.h"
#include "model/line.h"
#include "outside/cnvttxt/cnvttxt.h"
#include "outside/docstore/docstore.h"
#include "editing/charedit.h"
#include "spell/suffixcorrection.h"

namespace {

// The postposition is looked for in this many characters after the field.
constexpr int kFollowingChars = 100;

bool IsFieldStart(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20); }
bool IsFieldEnd(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x02) && !(n->flags & 0x20); }

// The position just after the end mark of the field whose start mark stands before index.
bool AfterEndMark(TCLine* line, int index, TCPosition& out)
{
    if (!line || index <= 0 || !IsFieldStart(line->GetCharNode(uint16_t(index - 1))))
        return false;
    int nesting = 0;
    TCLine* l = line;
    int i = index;
    for (int guard = 0; l && guard < (1 << 24); ++guard) {
        if (i >= l->GetCharCount()) {
            l = l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr;
            i = 0;
            continue;
        }
        const TCCharNode* n = l->GetCharNode(uint16_t(i));
        if (IsFieldStart(n)) {
            ++nesting;
        } else if (IsFieldEnd(n) && nesting-- == 0) {
            return out.Set(l, i + 1);
        }
        ++i;
    }
    return false;
}

QString WithPath(unsigned id, const QString& path)
{
    QString text = fw::LoadResourceString(id);
    return text.contains(u"%s") ? text.replace(QStringLiteral("%s"), path) : text + u' ' + path;
}

// Fits the postposition in the text after the field to the value. The corrector answers the
// value with the fitted text; what follows the value in that answer replaces the following text
// (a postposition may change its length: 으로 after a consonant, 로 after a vowel).
void FitFollowingText(CZelDoc* doc, const QString& column, const QString& value, TCLine* line, int index, int undo)
{
    TCPosition after;
    if (value.isEmpty() || !AfterEndMark(line, index, after))
        return;
    after.SkipForwardToCaretStop(true);
    TCLine* l = after.GetLine();
    const int start = after.GetIndex();
    if (!l)
        return;
    // Plain characters up to the paragraph's or line's end or the next node that is no text.
    QString following;
    uint16_t attr = 0;
    for (int i = start; i < l->GetCharCount() && following.size() < kFollowingChars; ++i) {
        const TCCharNode* n = l->GetCharNode(uint16_t(i));
        if (n->kind != 0 || n->value == 10 || n->value == 13 || n->value > 0xFFFF)
            break;
        if (following.isEmpty())
            attr = n->attr;
        following += QChar(char16_t(n->value));
    }
    if (following.isEmpty())
        return;
    TCMergeState& state = MergeState();
    if (!state.corrector || !state.corrector->IsStarted())
        return;
    QString corrected;
    if (state.corrector->Correct(column + following, int(column.size()), value, corrected) <= 0 || !corrected.startsWith(value))
        return;
    const QString fitted = corrected.mid(value.size());
    if (fitted == following || fitted.isEmpty())
        return;
    // Only the changed head is rewritten, so the rest keeps its attributes as it is.
    const qsizetype tail = [&] {
        qsizetype t = 0;
        while (t < fitted.size() && t < following.size() && fitted[fitted.size() - 1 - t] == following[following.size() - 1 - t])
            ++t;
        return t;
    }();
    const int oldHead = int(following.size() - tail);
    const QString newHead = fitted.left(fitted.size() - tail);
    if (oldHead > 0 && !DeleteChars(doc, l, start, oldHead, 0, undo))
        return;
    for (int i = 0; i < newHead.size(); ++i)
        InsertCharCode(doc, l, start + i, newHead[i].unicode(), attr, undo);
}

} // namespace

bool IsMergePicturePath(const QString& path)
{
    // A data file is outside input: only a plain file on this machine, of a size a picture can
    // have, is read (no device, pipe or folder, no remote URL).
    struct stat st {};
    if (path.isEmpty() || path.contains(u"://") || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= TCImgObj::kMaxLinkedFileSize;
}

TCMergeState& MergeState()
{
    static TCMergeState state;
    return state;
}

bool TCField_Merge::IsPictureFrameType(int type)
{
    switch (type) {
    case 2: case 3: case 12: case 16: case 18: case 19: case 20: return true;
    default: return false;
    }
}

QString TCField_Merge::PictureMarker()
{
    return fw::AnsiToUnicode(QByteArrayView("\xA2\xD1\xA6\xB6\xA8\xAB"));
}

TCField_Merge::TCField_Merge(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldMergeTag);
    MergeState().record = 0;
}

TCField_Merge::~TCField_Merge()
{
    MergeState().corrector.reset();
}

int TCField_Merge::Update(TCZelOp* op, TCLine* line, int index, int undo)
{
    CZelDoc* doc = line ? TCPosition(line, 0).GetDocument() : nullptr;
    if (!doc || (doc->m_flags & CZelDoc::kReadOnly))
        return 0;
    TCMergeState& state = MergeState();
    if (state.dataPath.isEmpty() || m_unavailable)
        return 0;
    // The converter is linked in, so the missing-converter message (21819) has no cause here.
    QString value = m_result;
    switch (cnvttxt::ConvertTxtFile(state.record, state.dataPath, m_column, value)) {
    case cnvttxt::kResultCannotOpen:
        AppMessageBox(WithPath(kIdsDataFileUnreadable, state.dataPath), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        m_unavailable = 1;
        break;
    case cnvttxt::kResultConverted:
        m_unavailable = 0;
        break;
    case cnvttxt::kResultNotASource:
        AppMessageBox(QStringLiteral("%1 %2").arg(state.dataPath, fw::LoadResourceString(kIdsCannotOpen)),
                      fw::MB_OK | fw::MB_ICONEXCLAMATION);
        m_unavailable = 1;
        break;
    default:
        break;
    }
    if (m_unavailable)
        return 0;
    if (m_column != fw::LoadResourceString(kIdsPictureColumn)) {
        if (!state.corrector) {
            // An open Find window goes before the corrector is made, as it does before a spell
            // check (4600, 4635) takes the caret.
            if (TCFindReplace* find = ExistingProgramFindEngine(); find && find->m_dialog)
                ToggleFindDialog(nullptr, *find);
            state.corrector = std::make_unique<TCSuffixCorrection>();
        }
        if (state.record != 0)
            FitFollowingText(doc, m_column, value, line, index, undo);
    } else {
        UpdatePictureColumn(doc, line, value);
    }
    m_result = value;
    return TCField::Update(op, line, index, undo);
}

void TCField_Merge::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring())
        WriteTextRecord(ar, kFieldMergeTag, kFixedSize, 2, m_column);
    else
        m_column = ReadTextRecord(ar, kFieldMergeTag, kFixedSize, 2, kReadFailedMessage);
}

void TCField_Merge::SetColumn(const QString& name)
{
    m_column = name;
    m_result = name;
}

TCField_Ref::TCField_Ref(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldRefTag);
}

TCField_Ref::TCField_Ref(CZelDoc* doc, int32_t source, int32_t what, int32_t style, int32_t target) : TCField_Ref(doc)
{
    SetParams(source, what, style, target);
}

void TCField_Ref::SetParams(int32_t source, int32_t what, int32_t style, int32_t target)
{
    fw::RecordBuffer block(kParamSize);
    block.I32(0, source);
    block.I32(4, what);
    block.I32(8, style);
    block.I32(12, target);
    SetParamBytes(block.bytes());
}

int32_t TCField_Ref::ParamAt(size_t off) const
{
    if (GetParamLength() < kParamSize || !ParamData())
        return 0;
    return int32_t(fw::GetU32(ParamData() + off));
}

int32_t TCField_Ref::GetSource() const { return ParamAt(0); }
int32_t TCField_Ref::GetWhat() const { return ParamAt(4); }
int32_t TCField_Ref::GetStyle() const { return ParamAt(8); }
int32_t TCField_Ref::GetTargetId() const { return ParamAt(12); }

void TCField_Ref::SetTargetId(int32_t id)
{
    if (GetParamLength() < kParamSize || !ParamData())
        return;
    fw::PutU32(ParamData() + 12, uint32_t(id));
}

namespace {

// A frame to be filled with a picture, or made plain again (no name).
struct PendingPicture {
    CZelDoc* doc;
    int32_t frameId;
    QString name;
};

std::vector<PendingPicture>& PendingPictures()
{
    static std::vector<PendingPicture> pending;
    return pending;
}

void QueuePicture(CZelDoc* doc, int32_t frameId, const QString& name)
{
    std::vector<PendingPicture>& pending = PendingPictures();
    // The last field of a frame decides.
    std::erase_if(pending, [&](const PendingPicture& p) { return p.doc == doc && p.frameId == frameId; });
    pending.push_back({doc, frameId, name});
}

void ForgetPictureFrame(TCMergeState& state)
{
    state.pictureFrame = nullptr;
    state.pictureDocument = nullptr;
    state.pictureFrameId = 0;
}

} // namespace

void ApplyMergePictures(CZelDoc* doc)
{
    // Entries of other documents are stale: every walk empties the queue it filled.
    std::vector<PendingPicture> pending;
    pending.swap(PendingPictures());
    if (!doc)
        return;
    TCMergeState& state = MergeState();
    TCSelectionSet* selection = doc->GetZelOp() ? doc->GetZelOp()->GetSelection() : nullptr;
    for (const PendingPicture& p : pending) {
        TCFrame* frame = p.doc == doc ? doc->FindFrameById(p.frameId) : nullptr;
        TCFrame* replacement = frame ? SetFrameFillImage(frame, nullptr, p.name, doc->GetImgStack()) : nullptr;
        if (!replacement)
            continue;
        const bool picture = replacement->m_flags & TCFrame::kFlagPicture;
        if (frame == state.pictureFrame)
            ForgetPictureFrame(state);
        // The frame's shape, record and presentation settings go with it (the copy has only
        // the frame's own fields); the picture stands in for the shape's fill.
        if (!replacement->GetGrapAtt())
            replacement->SetGrapAtt(frame->TakeGrapAtt());
        if (!replacement->GetRecordInfo() && frame->GetRecordInfo())
            replacement->SetRecordInfo(CopyRecordInfo(frame->GetRecordInfo()));
        if (!replacement->GetPresentation() && frame->GetPresentation())
            replacement->SetPresentation(CopyPresentationSettings(frame->GetPresentation(), replacement->m_id));
        replacement->SetImageFillFlag(picture);
        // A selection that named the old frame names the new one.
        ReplaceFrame(selection ? selection->FindNode(frame) : nullptr, frame, replacement, true);
        if (picture) {
            state.pictureFrame = replacement;
            state.pictureDocument = doc;
            state.pictureFrameId = replacement->m_id;
        }
    }
}

void TCField_Merge::UpdatePictureColumn(CZelDoc* doc, TCLine* line, QString& value)
{
    TCMergeState& state = MergeState();
    if (state.record == 0) {
        // The run is over: the column shows its name again and the frame is plain again.
        if (!state.pictureFrame)
            return;
        value = fw::LoadResourceString(kIdsPictureColumn);
        if (doc && state.pictureDocument == doc)
            QueuePicture(doc, state.pictureFrameId, QString());
        ForgetPictureFrame(state);
        return;
    }
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    if (!frame || !IsPictureFrameType(frame->m_type) || !value.startsWith(PictureMarker()))
        return;
    const QString path = value.mid(PictureMarker().size());
    if (path.isEmpty())
        return;
    value.clear();
    // A data file is outside input: only a plain local file of a picture's size is read. A
    // record whose picture cannot be shown leaves the frame plain, not with the last picture.
    if (doc)
        QueuePicture(doc, frame->m_id, IsMergePicturePath(path) ? path : QString());
}
