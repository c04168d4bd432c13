/*
 * Puts pictures into a document, in the text at the caret or free on a page, from files or from
 * the clipboard. Both sources load the image into the document's store, wrap its key in a frame
 * through CreateImageFrame and pass the frame to InsertImageObject, which chooses between text and
 * page. In text, InsertFrameAnchor ties the frame to a line through a character node and the line
 * is composed again. A position remembered by another command goes before the caret and is used up
 * by the insertion. View modes, the refresh timer and undo are reached through optional hooks.
 */
#include "pictures/pictureinsert.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <QImage>
#include <QMimeData>
#include <QSize>

#include "app/appenv.h"
#include "app/services.h"
#include "caret/caret.h"
#include "caret/fieldbounds.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/editservices.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"
#include "framework/gdi/muldiv.h"
#include "framework/profile.h"
#include "framework/ui/dialogrunner.h"
#include "framework/records.h"
#include "imgfx.h"
#include "include/imagefilter.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"

namespace {

using fw::MulDiv;

int32_t Mm(int mm) { return MulDiv(mm, kTwipsPerMm100, 254); }

// Tested in the host frame's m_flags by InsertImageObject, where it raises the height limit for
// the picture to at least the host's width.
constexpr uint32_t kGrowsWithTextFlag = 0x1000;

// While a macro is recorded, the insertion of a file goes into it: 0 for a floating picture, 1
// for the caret modes in text (caret, block, objects); other modes record nothing.
void RecordImageMacro(TCZelOp& op, const TCImgObj& picture, const QString& path, const TRect* rect)
{
    if (!MacroRecording() || !op.m_caret)
        return;
    // Both callers record after InsertImageObject has run, so a picture that went into text is
    // seen here with the caret already set to kText.
    const int mode = op.m_caret->m_mode;
    const bool inText = mode == TCCaret::kText || mode == TCCaret::kBlock || mode == TCCaret::kObjects;
    if (mode != TCCaret::kNone && !inText)
        return;
    // The script keeps the new frame's id in a variable of its own.
    const int variable = MacroObjectVariable(QStringLiteral("FrameID"), picture.m_id);
    // Without a rectangle four zeros are recorded; the 0 passed just before the variable tells
    // that case from a real rectangle.
    const TRect r = rect ? *rect : TRect{};
    MacroRecordImage(inText ? 1 : 0, path, int32_t(r.left), int32_t(r.top), int32_t(r.right), int32_t(r.bottom),
                     int16_t(rect ? 1 : 0), variable);
}

// A classic metafile (placeable or bare) as a vector holder: a placeable one keeps its box, a bare
// one gets 1440 units per inch over the extent a picture without one is given (2540 hundredths of
// a millimetre).
HGLOBALMEM WmfHolder(const QByteArray& bytes)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    // The placeable header takes 22 bytes, with the box as four 16-bit values at offsets 6 to 12
    // and the units per inch at 14. The metafile proper follows it, so the holder gets the data
    // without that header.
    if (size >= 22 && fw::GetU32(p) == kVectorImageKey)
        return MakeVectorHolder(p + 22, size - 22, false, int16_t(fw::GetU16(p + 6)), int16_t(fw::GetU16(p + 8)),
                                int16_t(fw::GetU16(p + 10)), int16_t(fw::GetU16(p + 12)), fw::GetU16(p + 14));
    // This comes to 1440, so a bare metafile gets a box of 1440 by 1440 units, one inch each way.
    // Fewer than 18 bytes cannot hold the metafile's own header and give null.
    const int16_t side = int16_t(MulDiv(2540, 1440, 2540));
    return size >= 18 ? MakeVectorHolder(p, size, false, 0, 0, side, side, 1440) : nullptr;
}

// A packed DIB from the clipboard's bitmap bytes (a bitmap file's header is skipped); 16- and
// 32-bit pictures become 24-bit.
HGLOBALMEM DibFromClipboard(const QByteArray& bytes)
{
    qsizetype at = 0;
    if (bytes.size() >= 14 && bytes.startsWith("BM"))
        at = 14;
    // The first four bytes of a DIB are its header size. Only the 40-byte header is taken, because
    // the bit depth is read below at that header's offset 14.
    if (bytes.size() - at < 40 || fw::GetU32(reinterpret_cast<const uint8_t*>(bytes.constData() + at)) != 40)
        return nullptr;
    const std::span<const uint8_t> dib(reinterpret_cast<const uint8_t*>(bytes.constData() + at), size_t(bytes.size() - at));
    HGLOBALMEM block = GlobalMemAlloc(0, dib.size());
    if (!block)
        return nullptr;
    std::memcpy(block->data, dib.data(), dib.size());
    const uint16_t bits = fw::GetU16(block->data + 14);
    if (bits == 16 || bits == 32) {
        // The conversion yields a block of its own, so the first copy is freed whatever comes back
        // and the caller has one block at most to deal with.
        HGLOBALMEM wide = AkkConvert2TrueColor(std::span<const uint8_t>(block->data, GlobalMemSize(block)));
        GlobalMemFree(block);
        return wide;
    }
    // Only a DIB the engine can read is taken.
    if (ProgramImgFX().GetGoodBitmap(block).isNull()) {
        GlobalMemFree(block);
        return nullptr;
    }
    return block;
}

// The remembered insertion position: its document (compared, never followed) and its key.
struct RememberedInsertPosition {
    CZelDoc* doc = nullptr;
    TCPositionKey key;
};
// One record serves the whole program, so remembering a position in one document replaces that of
// another.
RememberedInsertPosition& Remembered()
{
    static RememberedInsertPosition remembered;
    return remembered;
}

// The remembered position in this document's current text, or nothing; an invalid one is
// forgotten.
std::optional<TCPosition> TakeRememberedPosition(CZelDoc* doc, bool forget)
{
    RememberedInsertPosition& r = Remembered();
    if (!r.doc)
        return std::nullopt;
    TCLine* line = nullptr;
    int index = 0;
    // The document is compared before the key is resolved, so a key is never looked up in a
    // document it was not made for. An insertion into another document therefore drops the
    // remembered position.
    if (r.doc != doc || !r.key.Resolve(doc, line, index, false) || !line) {
        ForgetPictureInsertPosition();
        return std::nullopt;
    }
    // The line and index are already in local variables, so clearing the record that r refers to
    // does not touch the result.
    if (forget)
        ForgetPictureInsertPosition();
    return TCPosition(line, index);
}

} // namespace

// The old position goes first, so a key that cannot be set leaves nothing remembered instead of an
// outdated place.
void RememberPictureInsertPosition(CZelDoc* doc, TCLine* line, int index)
{
    ForgetPictureInsertPosition();
    TCPositionKey key;
    if (doc && line && key.Set(doc, line->GetFrame(), line, index))
        Remembered() = {doc, key};
}

void ForgetPictureInsertPosition() { Remembered() = {}; }

// Tells only that a position is stored, not that it still resolves. InsertImageObject runs
// TakeRememberedPosition before asking, which drops an invalid one.
bool HasPictureInsertPosition() { return Remembered().doc != nullptr; }

// One set of hooks is shared by all operations. The code here tests each hook before calling it,
// so an unset one just skips its step.
TCPictureInsertServices& PictureInsertServices()
{
    static TCPictureInsertServices services;
    return services;
}

// Asks the loader for animation frames besides the image. The colour starts at -1, the value the
// effect record also carries when no colour is transparent.
tagIMAGECALLBACK PictureLoadCallback()
{
    tagIMAGECALLBACK cb;
    cb.transparentColor = -1;
    cb.requestFrames = 1;
    return cb;
}

// Moves what the loader returned into the picture and uses up the frame block. The handle in cb is
// cleared at the end, so a second call with the same record cannot free the block again.
void TakePictureLoadResults(TCImgObj& picture, tagIMAGECALLBACK& cb)
{
    picture.m_transparent = cb.transparentColor;
    if (cb.frames) {
        picture.LoadAnimationFrames(cb.frames, cb.pause);
        // Frames the picture did not take are freed with the block.
        if (GlobalMemSize(cb.frames) >= kFrameListHeadSize) {
            const uint32_t count = fw::GetU32(cb.frames->data + 4);
            // The count comes from the block itself, so the end of each record is also checked
            // against the block's size. The loop frees the handle in every record it reaches;
            // LoadAnimationFrames must therefore leave no handle there that the picture keeps.
            for (uint32_t i = 0; i < count && kFrameListHeadSize + (i + 1) * kFrameRecordSize <= GlobalMemSize(cb.frames); ++i) {
                HGLOBALMEM frame;
                std::memcpy(&frame, cb.frames->data + kFrameListHeadSize + i * kFrameRecordSize + kFrameHandleOffset,
                            sizeof frame);
                FreeImageHandle(frame);
            }
        }
        GlobalMemFree(cb.frames);
        cb.frames = nullptr;
    }
}

// Gives the new frame its id, which later stands in the text as the value of its anchor node. On
// null the key stays with the caller, which has to release it; after success the caller holds the
// frame until InsertImageObject accepts it.
TCImgObj* CZelDoc::CreateImageFrame(const QString& name, int32_t key, bool embedded)
{
    if (!key || !GetImgStack())
        return nullptr;
    auto* picture = new TCImgObj(name, GetImgStack(), key, embedded);
    picture->m_id = NewFrameId();
    picture->m_saveResampleMode = m_pictureDefaults[0];
    picture->m_cropOnSave = m_pictureDefaults[1];
    return picture;
}

// Links the frame from three sides: a node with its id in the line, an entry in the page's list of
// anchored frames, and the line and index kept in the frame. The index is clamped to the line's
// nodes. It does not compose the line; the caller does that afterwards.
TCLine* TCZelOp::InsertFrameAnchor(TCLine* line, int index, TCFrame* frame, bool invalidate, int, int32_t zOrder)
{
    if (!line || !frame || !line->GetNodes())
        return line;
    TCCharNodeArray* nodes = line->GetNodes();
    index = std::clamp(index, 0, nodes->GetSize());
    // The anchor takes the caret's input attribute when the caret stands exactly there, else the
    // attribute of the node before.
    uint16_t attr = 0;
    // At index 0 there is no node before, so the attribute of node 0 is used; in an empty line it
    // stays 0.
    if (m_caret && m_caret->m_mode == TCCaret::kText && m_caret->m_line == line && m_caret->m_index == index)
        attr = m_caret->GetInputAttrIndex(false);
    else if (nodes->GetSize() > 0)
        attr = (*nodes)[std::max(0, index - 1)].attr;
    // An anchor in marked text takes the attribute without its marks.
    if (TCTextAttArray* atts = m_document ? m_document->GetTextAttArray() : nullptr) {
        // A copy is changed and then looked up or added, because the entry in the shared array
        // also serves other text with the same index.
        TCTextAtt att = atts->GetAtOrDefault(attr);
        if (att.GetMarkFlags() & 3) {
            att.data()[10] = 0;
            att.data()[26] = 0;
            attr = atts->FindOrAdd(att);
        }
    }

    frame->m_flags = (frame->m_flags & ~TCFrame::kFlagPlacementMask) | (1u << 8);
    TCPage* page = line->GetPage();
    if (TCFrameList* anchored = page ? page->GetAnchoredFrameList() : nullptr) {
        // The frame leaves its former list before it joins the page's, so that it is not listed
        // twice.
        if (frame->GetOwnerList())
            frame->GetOwnerList()->RemoveFrame(frame);
        anchored->AddFrame(frame, zOrder);
    }
    line->SetLineFlag(8, 1);
    frame->RemoveAnchor();
    nodes->InsertAt(index, MakeCharNode(uint32_t(frame->m_id), attr, 3, 0));
    // The positions must stay in step with the nodes, so the x at the index is doubled and the
    // anchor has no width until the line is composed. With 0, 100, 200 and index 1 the result is
    // 0, 100, 100, 200; index 3 repeats the last value. An empty list stays empty.
    std::vector<int32_t>& xs = line->XPositions();
    if (!xs.empty())
        xs.insert(xs.begin() + std::min<size_t>(size_t(index), xs.size()), xs[std::min<size_t>(size_t(index), xs.size() - 1)]);
    frame->m_anchorLine = line;
    frame->m_anchorIndex = uint16_t(index);
    if (page && frame->GetPage() != page)
        frame->SetPage(page, 5);
    if (invalidate && m_document)
        InvalidateFrameArea(m_document, frame);
    if (m_document)
        m_document->SetModifiedMark(true);
    return line;
}

// Returns 1 once the frame is placed. On 0 the frame still belongs to the caller, and the callers
// here delete it. If both are given, size decides the frame's dimensions before rect does; offset
// matters only on a page.
int TCZelOp::InsertImageObject(TCImgObj* frame, const TRect* rect, const QPoint* offset, const QSize* size, bool undo)
{
    if (!frame || !m_document || !m_caret || !m_selection)
        return 0;
    const bool caretInText = m_caret->m_line && (m_caret->m_mode == TCCaret::kText || m_caret->m_mode == TCCaret::kBlock ||
                                                 m_caret->m_mode == TCCaret::kObjects);
    // A position another command left: checked first, an invalid one is forgotten.
    TakeRememberedPosition(m_document, false);
    // Mouse mode 1 goes into text only with a remembered position that is still valid; otherwise
    // the caret's mode decides.
    const bool inText = (m_mouseMode == 1 && HasPictureInsertPosition()) || caretInText;
    if (inText) {
        TCLine* line = m_caret->m_line;
        int index = m_caret->m_index;
        m_caret->HideCaret();
        // A block is given up and the picture goes to the caret's index. With objects selected it
        // goes one node further, behind the object, but not past the end of the line.
        if (m_caret->m_mode == TCCaret::kBlock)
            m_caret->ClearMode();
        else if (m_caret->m_mode == TCCaret::kObjects && line && line->GetNodes())
            index = std::min(index + 1, line->GetNodes()->GetSize());
        // A remembered position replaces the caret's even when the caret alone led to this branch.
        // It is forgotten here, so the next picture follows the caret.
        if (std::optional<TCPosition> remembered = TakeRememberedPosition(m_document, true)) {
            line = remembered->GetLine();
            index = remembered->GetIndex();
        }
        // Never between a field's start and what it shows.
        if (TCPosition at(line, index); line && MovePositionOutOfField(at)) {
            line = at.GetLine();
            index = at.GetIndex();
        }
        TCFrame* host = line ? line->GetFrame() : nullptr;
        if (!host)
            return 0;
        if (host->GetPage())
            frame->SetPage(host->GetPage(), 0);
        // The top left corner stays and only the extent changes. A size given this way is not
        // fitted to the host later.
        if (size)
            frame->SetFrameRect({frame->m_rect.left, frame->m_rect.top, frame->m_rect.left + size->width(),
                                 frame->m_rect.top + size->height()},
                                true);
        TRect bounds = host->m_rect;
        // In a cell the picture fits the room one line of the paragraph leaves in the cell.
        if (host->m_type == TCFrame::kCellText && m_document->GetParaAttArray()) {
            const TCParaAtt& para = m_document->GetParaAttArray()->GetAt(line->GetParaAttIndex());
            if (((para.GetFlags14() >> 3) & 3) != 1) {
                const int32_t inner = host->m_rect.Height() - host->m_insets.top - host->m_insets.bottom;
                const int32_t value = para.GetLineSpacingValue();
                // With an inner height of 1000 and a value of 200, mode 0 leaves 800, mode 1 takes
                // the value as a percentage and leaves 500, and mode 2 leaves 200. Other modes
                // keep 1000. A percentage of 0 counts as 1 to avoid dividing by zero.
                int32_t height = inner;
                switch (para.GetLineSpacingMode()) {
                case 0: height = inner - value; break;
                case 1: height = inner * 100 / (value ? value : 1); break;
                case 2: height = value; break;
                default: break;
                }
                bounds.bottom = bounds.top + height;
            }
        }
        // The rectangle only narrows the room, by its width and height; its position is not used,
        // since in text the anchor decides where the picture stands.
        if (rect) {
            if (rect->Width() < bounds.Width())
                bounds.right = bounds.left + rect->Width() + Mm(2) + 1;
            if (rect->Height() < bounds.Height())
                bounds.bottom = bounds.top + rect->Height() + Mm(2) + 1;
        }
        // A frame that grows with its text is given room as tall as it is wide.
        if (host->m_type != 2 && (host->m_flags & kGrowsWithTextFlag))
            bounds.bottom = std::max(bounds.bottom, bounds.top + bounds.Width());
        if (!rect && !size)
            frame->FitIntoRect(bounds);
        // Margins of Mm(1) on each side are given only if twice Mm(2) is free both ways, so a
        // picture that nearly fills its room keeps the margins it had.
        if (frame->m_rect.Width() + 2 * Mm(2) < bounds.Width() && frame->m_rect.Height() + 2 * Mm(2) < bounds.Height())
            frame->m_margins = {Mm(1), Mm(1), Mm(1), Mm(1)};
        InsertFrameAnchor(line, index, frame, false, 0, TCFrame::kNoZOrder);
        if (m_mouseMode != 1 && PictureInsertServices().setTextMode)
            PictureInsertServices().setTextMode(*this);
        // The caret moves behind the new anchor, so several pictures inserted in a row stand in
        // the order they came.
        m_caret->SetPosition(line, index + 1, TCCaret::kText);
        ComposeFromLine(m_document, line, line, 0, 1, nullptr, 0);
        // The anchor was inserted without invalidating anything, so the whole host is invalidated
        // here if the line has no positions after composing or the host is of type 16.
        if (line->XPositions().empty() || host->m_type == 16)
            InvalidateFrameArea(m_document, host);
        m_caret->ShowCaret();
    } else {
        TCPage* page = GetCurrentPage(false);
        if (!page)
            return 0;
        frame->SetPage(page, 0);
        if (size)
            frame->SetFrameRect({0, 0, size->width(), size->height()}, true);
        else if (rect)
            frame->SetFrameRect(*rect, true);
        else
            frame->FitToImage();
        const int32_t dx = offset ? offset->x() : 0, dy = offset ? offset->y() : 0;
        const int32_t paperWidth = page->m_paper.m_width, paperHeight = page->m_paper.m_height;
        TRect bounds{dx, dy, paperWidth + dx, paperHeight + dy};
        // Keeps the room within the paper's right edge without making it narrower. With a paper
        // width of 1000 and an offset of 100, the range 100 to 1100 becomes 0 to 1000.
        if (bounds.right > paperWidth) {
            bounds.left -= bounds.right - paperWidth;
            bounds.right = paperWidth;
        }
        frame->FitIntoRect(bounds);
        if (!rect) {
            // Centred in the part of the page that is visible (the whole page without a view),
            // never left of or above it, then moved by the offset.
            TRect visible{0, 0, paperWidth, paperHeight};
            if (TRect shown; PictureInsertServices().visiblePageArea
                             && PictureInsertServices().visiblePageArea(*this, *page, shown))
                visible = shown;
            // With a visible part starting at 200 and 600 wide, a frame of 400 starts at 300. A
            // frame of 1000 would start at 0 and is held at 200, so its left edge stays in view.
            const int32_t left = std::max(visible.left, visible.left + (visible.Width() - frame->m_rect.Width()) / 2);
            const int32_t top = std::max(visible.top, visible.top + (visible.Height() - frame->m_rect.Height()) / 2);
            frame->SetFrameRect({left + dx, top + dy, left + dx + frame->m_rect.Width(), top + dy + frame->m_rect.Height()},
                                true);
        }
        SetFramePositioning(page, frame, 0, 0, TCFrame::kNoZOrder);
        if (PictureInsertServices().setArrowMode)
            PictureInsertServices().setArrowMode(*this);
        m_selection->RemoveAll(false);
        m_selection->AddTail(frame);
        InvalidateFrameArea(m_document, frame);
    }
    m_document->SetModifiedMark(true);
    if (undo && PictureInsertServices().recordInsertedFrame)
        PictureInsertServices().recordInsertedFrame(*this, *frame, inText);
    return 1;
}

// Returns the inserted picture, or null if loading, creating or placing it fails. Until a frame
// exists a failure releases the image key; after that it deletes the frame.
TCImgObj* TCZelOp::InsertPictureFromFile(const QString& path, const TRect* rect, bool applyRect)
{
    if (!m_document || !m_document->GetImgStack() || path.isEmpty())
        return nullptr;
    TCImgStack& store = *m_document->GetImgStack();
    tagIMAGECALLBACK cb = PictureLoadCallback();
    const int32_t key = store.LoadImage(path, true, &cb);
    if (!key)
        return nullptr;
    TCImgObj* picture = m_document->CreateImageFrame(path, key, true);
    if (!picture) {
        store.ReleaseImage(key, true, false);
        return nullptr;
    }
    TakePictureLoadResults(*picture, cb);
    // In text InsertImageObject takes rect only as a limit, so the picture's own extent has to be
    // set beforehand. On a page it applies the rectangle itself.
    if (rect && applyRect)
        picture->SetFrameRect(*rect, true);
    if (!InsertImageObject(picture, rect, nullptr, nullptr, true)) {
        delete picture;
        return nullptr;
    }
    RecordImageMacro(*this, *picture, path, rect);
    if (picture->IsAnimated() && PictureInsertServices().armRefreshTimer)
        PictureInsertServices().armRefreshTimer(*this);
    return picture;
}

// Returns how many pictures were placed; a file that fails is passed over and the rest go on. The
// offsets spread the pictures on a page, while in text they have no effect and the caret's advance
// keeps the order.
int TCZelOp::InsertPictures(const QStringList& paths, int cascadeXMm, int cascadeYMm, const QSize* definedSize)
{
    if (!m_document || !m_document->GetImgStack())
        return 0;
    TCImgStack& store = *m_document->GetImgStack();
    QPoint offset(0, 0);
    int inserted = 0;
    bool animated = false;
    for (const QString& path : paths) {
        tagIMAGECALLBACK cb = PictureLoadCallback();
        const int32_t key = store.LoadImage(path, true, &cb);
        if (!key)
            continue;
        TCImgObj* picture = m_document->CreateImageFrame(path, key, true);
        if (!picture) {
            store.ReleaseImage(key, true, false);
            continue;
        }
        TakePictureLoadResults(*picture, cb);
        if (InsertImageObject(picture, nullptr, &offset, definedSize, true)) {
            ++inserted;
            animated = animated || picture->IsAnimated();
            RecordImageMacro(*this, *picture, path, nullptr);
        } else {
            delete picture;
        }
        // The first picture stands at offset 0. A file that does not load skips this step, so with
        // the second of three files unreadable the third is moved by one step, not two.
        offset += QPoint(Mm(cascadeXMm), Mm(cascadeYMm));
    }
    if (animated && PictureInsertServices().armRefreshTimer)
        PictureInsertServices().armRefreshTimer(*this);
    return inserted;
}

// Returns 1 once the dialog is confirmed with at least one path, whatever number of pictures was
// placed, and 0 if it is cancelled.
int TCZelOp::InsertPictures()
{
    if (!m_document)
        return 0;
    TCImgFileDialogRecord files;
    if (fw::ui::RunDialog(TCImgFileDialogRecord::kTemplate, files) != fw::IDOK || files.paths.isEmpty())
        return 0;
    const TCAppEnv* env = GetAppEnv();
    // The option byte is read as signed, so 0xFB means -5 and the cascade can also run to the left
    // or, with the other option, upwards.
    const int dx = env ? int8_t(env->GetOptionU8(kCascadeXOption)) : 0;
    const int dy = env ? int8_t(env->GetOptionU8(kCascadeYOption)) : 0;
    std::optional<QSize> size;
    if (fw::GetProfileInt(kImageProfileSection, QStringLiteral("Use size define"), 0) != 0)
        size = QSize(fw::GetProfileInt(kImageProfileSection, QStringLiteral("Load image width"), kDefaultLoadSize),
                     fw::GetProfileInt(kImageProfileSection, QStringLiteral("Load image height"), kDefaultLoadSize));
    InsertPictures(files.paths, dx, dy, size ? &*size : nullptr);
    return 1;
}

// The first format present decides, from the enhanced metafile down to the plain bitmap. If its
// data cannot be read the result is 0; the later formats are not tried. A pasted picture has no
// path and is not recorded in a macro.
int TCZelOp::PasteClipboardPicture(const QMimeData& data)
{
    if (!m_document || !m_document->GetImgStack())
        return 0;
    HGLOBALMEM image = nullptr;
    if (data.hasFormat(kMimeEmf)) {
        const QByteArray emf = data.data(kMimeEmf);
        // An enhanced metafile's header has at least 88 bytes and carries its signature at offset
        // 40, so the length is checked before the signature is read.
        if (emf.size() >= 88 && std::memcmp(emf.constData() + 40, " EMF", 4) == 0)
            image = MakeVectorHolder(reinterpret_cast<const uint8_t*>(emf.constData()), size_t(emf.size()), true);
    } else if (data.hasFormat(kMimeWmf)) {
        image = WmfHolder(data.data(kMimeWmf));
    } else if (data.hasFormat(kMimeDib)) {
        image = DibFromClipboard(data.data(kMimeDib));
    } else if (data.hasImage()) {
        // A bitmap at its own depth.
        const QImage bitmap = qvariant_cast<QImage>(data.imageData());
        // Depths up to 8 bits are kept and deeper ones become 24, so a 32-bit bitmap is stored
        // with 24.
        if (!bitmap.isNull())
            image = CImgFX::DIBFromBitmap(bitmap, uint16_t(bitmap.depth() <= 8 ? bitmap.depth() : 24), false, 0);
    }
    if (!image)
        return 0;
    TCImgStack& store = *m_document->GetImgStack();
    const int32_t key = store.AddImageData(QString(), image, true);
    TCImgObj* picture = key ? m_document->CreateImageFrame(QString(), key, true) : nullptr;
    if (!picture) {
        // The key is set here only if the image was stored but no frame could be made for it;
        // nothing else would release it then.
        if (key)
            store.ReleaseImage(key, true, false);
        return 0;
    }
    picture->SetImageStack(&store);
    const int result = InsertImageObject(picture, nullptr, nullptr, nullptr, true);
    if (!result)
        delete picture;
    return result;
}
