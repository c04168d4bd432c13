/*
 * Implements two kinds of document field: a hyperlink shown as text with an optional picture, and
 * a container of HTML source that can be shown or hidden. A link's picture is loaded by Compute
 * and waits in m_unplacedPicture until ReplaceResult puts it into a line; from then on it is found
 * by its frame id. A click reaches OnActivate, and FollowLink passes the address to the callbacks
 * shared by the whole program. Both fields are stored as a fixed record with the text lengths,
 * followed by the texts themselves.
 */
#include "fields/hyperfields.h"

#include <pwd.h>
#include <unistd.h>

#include <QFileInfo>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "layout/opendocs.h"
#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "include/imagefilter.h"
#include "model/line.h"
#include "outside/docstore/docstore.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pictureinsert.h"
#include "undo/undoframes.h"
#include "undo/undomanager.h"

// One set of callbacks for the program, created at the first call. A callback may be unset, so
// FollowLink tests each before calling it.
TCHyperlinkServices& HyperlinkServices()
{
    static TCHyperlinkServices services;
    return services;
}

const std::array<const char*, 4> kHyperFrameTargets = {"_blank", "_parent", "_self", "_top"};

TCField_Hyper::TCField_Hyper(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldHyperTag);
}

TCField_Hyper::TCField_Hyper(CZelDoc* doc, uint32_t kind, const QString& shown, const QString& address,
                             const QString& picturePath, const QString& target)
    : TCField_Hyper(doc)
{
    Set(kind, shown, address, picturePath, target);
}

// A picture that was never placed goes with the field; a placed one has been released and stays in
// the text.
TCField_Hyper::~TCField_Hyper() = default;

namespace {
QString LoginName()
{
    // The entry lies in storage that the next lookup may overwrite, so the name is copied at once.
    // Without an entry the USER variable is used.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
}
} // namespace

bool TCField_Hyper::Set(uint32_t kind, const QString& shown, const QString& address, const QString& picturePath,
                        const QString& target)
{
    m_linkKind = kind;
    m_shownText = shown;
    // Web addresses and notes are kept as given; for other kinds a file URL is turned into a path.
    const bool asIs = kind == kWeb || kind == kNote;
    m_address = asIs ? address : FileUrlToPath(address);
    m_picturePath = asIs ? picturePath : FileUrlToPath(picturePath);
    // A note ignores the target passed in and keeps the login name there: a login of abc is stored
    // as [abc]. The name is cut at 260 characters, before the brackets.
    m_target = kind == kNote ? QStringLiteral("[") + LoginName().left(260) + QStringLiteral("]") : target;
    // The old picture has to be forgotten before Compute. LoadPicture would otherwise find it and,
    // for a web link, keep it whatever the new path is.
    m_pictureFrameId = 0;
    m_unplacedPicture.reset();
    Compute();
    return true;
}

void TCField_Hyper::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring()) {
        // A picture whose frame is gone (or that no document backs) is not written.
        auto* doc = dynamic_cast<CZelDoc*>(ar.GetDocument());
        bool picture = m_pictureFrameId && doc && doc->FindFrameById(int32_t(m_pictureFrameId));
        // The lengths are stored in 16 bits, so longer texts are cut. Uncut, a text of 65540
        // characters would be written with a length of 4.
        QString shown = m_shownText.left(0xFFFF), address = m_address.left(0xFFFF), target = m_target.left(0xFFFF);
        QString path = picture ? m_picturePath.left(0xFFFF) : QString();
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U32(0, m_linkKind);
        fixed.U16(4, uint16_t(shown.size()));
        fixed.U16(6, uint16_t(path.size()));
        fixed.U16(8, uint16_t(address.size()));
        fixed.U16(10, uint16_t(target.size()));
        fixed.U32(12, picture ? m_pictureFrameId : 0);
        TailWriter tail;
        // The order of the texts is part of the format: reading takes them in this order with the
        // lengths at 4, 6, 8 and 10.
        tail.Text(shown);
        tail.Text(path);
        tail.Text(address);
        tail.Text(target);
        WriteFieldElement(ar, kFieldHyperTag, fixed.bytes(), tail.Result());
        return;
    }
    ElementPtr own(GetNewElement());
    ReadFieldElementInto(ar, own.get(), kFieldHyperTag, kFixedSize, kReadFailedMessage);
    fw::RecordView rec(own->fixed, own->fixedSize);
    uint16_t n1 = rec.U16(4), n2 = rec.U16(6), n3 = rec.U16(8), n4 = rec.U16(10);
    // The four lengths together must account for the whole tail. This is checked before any member
    // is set from the record.
    if (Utf16Bytes({n1, n2, n3, n4}) != own->tailSize)
        FailFieldRead(kReadFailedMessage);
    TailReader tail(own->tail, own->tailSize);
    m_linkKind = rec.U32(0);
    // Only the id is read back; PictureFrame looks up the frame in the document when it is needed.
    m_pictureFrameId = rec.U32(12);
    m_shownText = tail.Text(n1);
    m_picturePath = tail.Text(n2);
    m_address = tail.Text(n3);
    m_target = tail.Text(n4);
}

// The result text is set first and doesn't depend on the picture, so a link whose picture fails to
// load still shows its text.
void TCField_Hyper::Compute()
{
    SetResultText(m_shownText);
    if (!m_picturePath.isEmpty())
        LoadPicture(m_picturePath, false);
}

// A picture not yet placed comes first. An id whose frame is gone, or is no picture, gives null,
// which callers take as a reason to load again. The caller does not own the result.
TCImgObj* TCField_Hyper::PictureFrame() const
{
    if (m_unplacedPicture)
        return m_unplacedPicture.get();
    CZelDoc* doc = GetDocument();
    return m_pictureFrameId && doc ? dynamic_cast<TCImgObj*>(doc->FindFrameById(int32_t(m_pictureFrameId))) : nullptr;
}

namespace {
// A document's link may name any path: only a regular local file of bounded size is read (no
// device, pipe or folder, nothing that would take the program's memory).
bool IsReadableLinkPicture(const QString& path)
{
    // QFileInfo follows symbolic links, so the type and size tested are those of the file linked
    // to.
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.size() <= kLinkPictureMaxBytes;
}
} // namespace

// False means that not even the broken-image picture could be loaded. True does not promise a
// picture: without an image store, or when no frame could be made, there is none, so callers ask
// PictureFrame afterwards.
bool TCField_Hyper::LoadPicture(const QString& path, bool forced)
{
    const TCImgObj* held = PictureFrame();
    // Unless forced, a held picture stays when the path is the same apart from case; a web link
    // keeps it whatever the path.
    if (held && !forced && (m_linkKind == kWeb || held->m_path.compare(path, Qt::CaseInsensitive) == 0))
        return true;
    CZelDoc* doc = GetDocument();
    TCImgStack* store = doc ? doc->GetImgStack() : nullptr;
    if (!store)
        return true;
    tagIMAGECALLBACK cb = PictureLoadCallback();
    int32_t key = IsReadableLinkPicture(path) ? store->LoadImage(path, true, &cb) : 0;
    // A key of 0 means nothing was loaded. The broken-image picture takes its place, so a link to
    // a missing file still gets a frame.
    if (!key)
        key = store->LoadImage(TCImgStack::kBrokenImageResource, true, &cb);
    if (!key)
        return false;
    TCImgObj* picture = doc->CreateImageFrame(path, key, true);
    if (!picture) {
        // With no frame to use the image, the hold that loading took on it is given back here.
        store->ReleaseImage(key, true, false);
        return true;
    }
    TakePictureLoadResults(*picture, cb);
    // The field owns the new frame until ReplaceResult places it; an earlier unplaced one is
    // deleted here.
    m_unplacedPicture.reset(picture);
    m_pictureFrameId = uint32_t(picture->m_id);
    return true;
}

namespace {
// One undo step for the link's picture, its anchor node saved as the result node it became, so
// that a redo gives the anchor back as part of the link and not as a plain picture.
void RecordLinkPictureStep(TCZelOp& op, TCImgObj& picture)
{
    CZelDoc* doc = op.GetDocument();
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    if (!undo || !undo->m_recording)
        return;
    std::unique_ptr<TCUndoRecord> record(undo->CreateFrameStateRecord(&op, &picture, 1, int(picture.m_id)));
    auto* frames = dynamic_cast<TCUndoInsertedFramesRecord*>(record.get());
    if (!frames) {
        // The picture is already in the text but can't be recorded, so the older steps no longer
        // fit the document and the history is emptied.
        undo->Clear();
        return;
    }
    frames->m_caretFlag = 1;
    undo->PushAction(undo::kFramesInserted, record);
}
} // namespace

// Puts the picture's anchor, if there is one, in front of the link text and lets the base class
// insert the text behind it. A frame already in the text only gets a new anchor node; one still
// unplaced is handed over to the document and recorded for undo.
int TCField_Hyper::ReplaceResult(TCLine* line, int index, bool relayout, int attr, int undo)
{
    if (m_picturePath.isEmpty())
        return TCField::ReplaceResult(line, index, relayout, attr, undo);
    CZelDoc* doc = GetDocument();
    // An index equal to the character count is valid and means the end of the line.
    if (!doc || !line || index < 0 || index > line->GetCharCount())
        return 0;
    const uint8_t resultFlags = uint8_t(0x04 | MarkFlagBits());
    // An update may have taken the frame away with the old result: a fresh one is made.
    TCImgObj* frame = PictureFrame();
    if (!frame && LoadPicture(m_picturePath, false))
        frame = PictureFrame();
    TCZelOp* op = doc->GetZelOp();
    if (frame && !m_unplacedPicture && !frame->IsFloating()) {
        // The frame already lives in the text: only its anchor goes back in.
        if (TCPage* page = line->GetPage())
            frame->SetPage(page, 0);
        frame->FitIntoRect({0, 0, 100000, 100000});
        // The anchor takes the attribute of the character before it, at the line's start that of
        // the first one, and 0 when there is none.
        const TCCharNode* before = line->GetCharNode(uint16_t(index > 0 ? index - 1 : 0));
        auto* nodes = new TCCharNodeArray(1);
        nodes->Add(MakeCharNode(uint32_t(frame->m_id), before ? before->attr : 0, 4, uint8_t(resultFlags | 0x20)));
        if (!InsertCharNodes(doc, line, index, nodes, undo))
            return 0;
        // The frame keeps its own note of where its anchor is. It is updated only after the node
        // has gone in, so the two agree.
        frame->m_anchorLine = line;
        frame->m_anchorIndex = uint16_t(index);
        ++index;
    } else if (frame && op) {
        if (TCPage* page = line->GetPage())
            frame->SetPage(page, 0);
        frame->FitIntoRect({0, 0, 100000, 100000});
        // The field gives up ownership here. Keeping it would delete the frame along with the
        // field while the text still refers to it.
        TCImgObj* placed = m_unplacedPicture.release();
        op->InsertFrameAnchor(line, index, placed, false, 0, TCFrame::kNoZOrder);
        // The node just inserted is a plain frame anchor. Turning it into a kind 4 node with the
        // result flags makes it part of the field's result.
        if (TCCharNodeArray* nodes = line->GetNodes(); nodes && index < nodes->GetSize()) {
            (*nodes)[index].kind = 4;
            (*nodes)[index].flags = uint8_t(resultFlags | 0x20);
        }
        // The caret after the anchor, where the frame's undo record expects it.
        if (op->m_caret)
            op->m_caret->SetPosition(line, index + 1);
        // Recorded only after the node was changed and the caret moved, as the record must capture
        // that state.
        if (undo != kUndoNone)
            RecordLinkPictureStep(*op, *placed);
        // With index 5 the anchor sits at 5 and the text starts at 6.
        ++index;
    }
    return TCField::ReplaceResult(line, index, relayout, attr, undo);
}

int TCField_Hyper::GetStorageSize() const
{
    return TCField::GetStorageSize() +
           int(m_shownText.size() + m_picturePath.size() + m_address.size() + m_target.size()) + 40;
}

int TCField_Hyper::OnActivate(TCViewInterface* view, TCCaret* caret, int force)
{
    TCField::OnActivate(view, caret, force);
    TCZelOp* op = caret ? caret->m_owner : nullptr;
    if (!op)
        return 0;
    const bool control = (MouseHit().keyState & winmsg::MK_CONTROL) != 0;
    // In mouse mode 1 a plain click doesn't follow the link, only one with Control held. In mode 0
    // either does, and other modes do nothing.
    if (op->m_mouseMode == 1 && !control)
        return force;
    if (op->m_mouseMode != 0 && op->m_mouseMode != 1)
        return 0;
    CZelDoc* doc = op->GetDocument() ? op->GetDocument() : GetDocument();
    return FollowLink(doc, QPoint()) ? 1 : 0;
}

// For a note the address is its text and the target its bracketed login name. Other kinds go to
// the navigate callback, with a beep if it is unset or refuses. The point is used for notes only.
bool TCField_Hyper::FollowLink(CZelDoc* doc, QPoint at)
{
    if (!doc)
        return false;
    TCHyperlinkServices& s = HyperlinkServices();
    if (m_linkKind == kNote) {
        if (!s.showNote)
            return false;
        s.showNote(m_address, m_target, at);
        return true;
    }
    if (s.navigate && s.navigate(doc, m_address, m_linkKind, m_target))
        return true;
    fw::Beep();
    return false;
}

// Returns a reference, so the same call reads and sets the switch. A change shows in a container
// only after its next Compute.
bool& HTMLContainersVisible()
{
    static bool visible = true;
    return visible;
}

TCField_HTMLContainer::TCField_HTMLContainer(CZelDoc* doc) : TCField(doc)
{
    SetKindTag(kFieldHTMLContainerTag);
}

void TCField_HTMLContainer::SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e)
{
    TCField::SerializeElement(ar, e);
    if (ar.IsStoring()) {
        QString html = m_html.left(0xFFFF), leading = m_leading.left(0xFFFF);
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U16(0, m_flags);
        fixed.U16(2, uint16_t(html.size()));
        fixed.U16(4, uint16_t(leading.size()));
        TailWriter tail;
        // The HTML is stored before the leading text, although Compute shows them the other way
        // round; the reading below relies on this order.
        tail.Text(html);
        tail.Text(leading);
        WriteFieldElement(ar, kFieldHTMLContainerTag, fixed.bytes(), tail.Result());
        return;
    }
    ElementPtr own(GetNewElement());
    ReadFieldElementInto(ar, own.get(), kFieldHTMLContainerTag, kFixedSize, kReadFailedMessage);
    fw::RecordView rec(own->fixed, own->fixedSize);
    uint16_t n1 = rec.U16(2), n2 = rec.U16(4);
    // As with links, the lengths must account for the whole tail before anything is taken over.
    if (Utf16Bytes({n1, n2}) != own->tailSize)
        FailFieldRead(kReadFailedMessage);
    TailReader tail(own->tail, own->tailSize);
    m_flags = rec.U16(0);
    m_html = tail.Text(n1);
    m_leading = tail.Text(n2);
}

int TCField_HTMLContainer::GetStorageSize() const
{
    return TCField::GetStorageSize() + int(m_html.size() + m_leading.size()) + 32;
}

void TCField_HTMLContainer::Set(const QString& html, const QString& leading, uint16_t flags)
{
    m_html = html;
    m_leading = leading;
    m_flags = flags;
    // Comes last, as it reads all three members.
    Compute();
}

void TCField_HTMLContainer::Compute()
{
    // Hiding wins when both flags are set; with neither, the program-wide switch decides.
    if ((m_flags & kHideAlways) || (!(m_flags & kShowAlways) && !HTMLContainersVisible())) {
        m_result.clear();
        return;
    }
    // Leading text A and HTML B give AB, or just B with the no-leading-text flag.
    m_result = (m_flags & kNoLeadingText) ? m_html : m_leading + m_html;
}
