/*
 * Flattens a document's show into one stream of counted records and swaps it into place as a
 * finished file. WritePresentationViewerFile drives the work: it prepares every page's settings,
 * walks the document once, then for each page gathers the items, has them drawn and writes the
 * record through the WriteViewerData overloads. Picture keys are collected along the way and their
 * data follows the last page, with the sounds at the very end. The stream holds no offsets, so a
 * reader finds each record only by having read all before it; any change of field order or width
 * shifts everything after it.
 */
#include "present/viewerfile.h"

#include <algorithm>

#include <QFileInfo>
#include <QStringList>

#include "app/appstate.h"
#include "app/progressdialog.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/archivewrite.h"
#include "pictures/imgstack.h"
#include "present/pagepictures.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/shellfile.h"
#include "view/zelview.h"

namespace {

constexpr uint32_t kVersion = 0x102;
constexpr int kCannotCreateMessage = 482;

void WriteRect(fw::Archive& ar, const TRect& r)
{
    ar << int32_t(r.left) << int32_t(r.top) << int32_t(r.right) << int32_t(r.bottom);
}

// Packed by the packing library; the plain bytes when it is missing or fails (a reader tells
// them apart by the packed block's header).
void WritePacked(fw::Archive& ar, const std::vector<uint8_t>& bytes)
{
    // Empty input skips the packer and ends up as a block with count 0. An empty result from the
    // packer means failure, so the plain bytes go out instead.
    std::vector<uint8_t> packed = bytes.empty() ? std::vector<uint8_t>{} : PackMemoryBlock(bytes);
    WriteCountedBytes(ar, packed.empty() ? bytes : packed);
}

} // namespace

// Ten words, the pair count, the pairs and a closing zero: 12 words or 48 bytes when there are no
// colour pairs.
void WriteViewerData(fw::Archive& ar, const CPresentObj& show)
{
    if (ar.IsLoading())
        return;
    // The key counts only for a picture background that is shown; otherwise 0 is written.
    // WritePresentationViewerFile repeats this condition when it collects pictures, and the two
    // must agree, or the file names a picture it doesn't carry.
    const bool picture = (show.m_flags & CPresentObj::kShowBackground) && !(show.m_flags & CPresentObj::kGradientBackground);
    ar << uint32_t(show.m_startPage - 1) << int32_t(show.m_pointerKind) << int32_t(show.m_penKind)
       << uint32_t(show.m_flags) << uint32_t(show.m_startColour) << uint32_t(show.m_endColour)
       << int32_t(show.m_gradientStyle) << uint32_t(picture ? show.m_backgroundKey : 0) << int32_t(show.m_pageDelay)
       << int32_t(show.m_transition);
    // The shorter list decides, so no colour goes out without its partner: 3 from-colours and 2
    // to-colours give 2 pairs.
    const size_t pairs = std::min(show.m_fromColours.size(), show.m_toColours.size());
    ar << uint32_t(pairs);
    for (size_t i = 0; i < pairs; ++i)
        ar << uint32_t(show.m_fromColours[i]) << uint32_t(show.m_toColours[i]);
    ar << uint32_t(0);
}

void WriteViewerData(fw::Archive& ar, const CMouseStroke& stroke)
{
    if (ar.IsLoading())
        return;
    const uint32_t k = uint32_t(stroke.m_points.size());
    // The point count k stands twice, on both sides of the kind, and both copies must be equal;
    // the reader in the tests asserts it.
    ar << uint32_t(stroke.m_width) << uint32_t(stroke.m_colour) << k << uint32_t(stroke.m_kind) << k;
    for (const TPoint& p : stroke.m_points)
        ar << int32_t(p.x) << int32_t(p.y);
}

void WriteViewerData(fw::Archive& ar, const CPresentFrame& item)
{
    if (ar.IsLoading())
        return;
    ar << uint32_t(item.m_effect) << uint32_t(item.m_delay) << uint32_t(item.m_soundId) << uint32_t(item.m_order);
    WriteRect(ar, item.m_rect);
    ar << uint32_t(0);
    WritePacked(ar, item.m_metafile);
}

void WriteViewerData(fw::Archive& ar, const CPresentAnimation& animation)
{
    if (ar.IsLoading())
        return;
    ar << uint32_t(animation.m_frames.size());
    for (size_t i = 0; i < animation.m_frames.size(); ++i) {
        // The frame count alone sets the number of entries. With 3 frames and 2 delays the third
        // frame gets delay 0, and spare delays are ignored.
        ar << uint32_t(i < animation.m_delays.size() ? animation.m_delays[i] : 0);
        WritePacked(ar, animation.m_frames[i]);
    }
    WriteRect(ar, animation.m_rect);
}

void WriteViewerData(fw::Archive& ar, const CPresentLink& link)
{
    if (ar.IsLoading())
        return;
    // Page and target are both written whatever the kind is, so a reader needs no branch on it to
    // find the next link.
    ar << uint32_t(link.m_kind);
    WriteRect(ar, link.m_rect);
    ar << uint32_t(link.m_page);
    WriteFrameworkString(ar, link.m_target);
}

void WriteViewerData(fw::Archive& ar, const CPresentPage& page)
{
    if (ar.IsLoading())
        return;
    // Thirteen words, the twelfth a fixed 4. The paper size isn't among them: the caller writes it
    // just before this record.
    ar << uint32_t(page.m_backgroundKind) << uint32_t(page.m_startColour) << uint32_t(page.m_endColour)
       << int32_t(page.m_gradientStyle) << uint32_t(page.m_pictureLayout) << uint32_t(page.m_pictureKey)
       << int32_t(page.m_delay) << int32_t(page.m_transition) << uint32_t(page.m_soundId) << int32_t(page.m_memoWidth)
       << int32_t(page.m_memoHeight) << uint32_t(4) << uint32_t(page.m_optionFlags);
    WriteFrameworkString(ar, page.m_memo);
    ar << uint32_t(page.m_strokes.size());
    for (const CMouseStroke& stroke : page.m_strokes)
        WriteViewerData(ar, stroke);
    WritePacked(ar, page.m_metafile);
    ar << uint32_t(page.m_frames.size());
    // The items are borrowed pointers that belong to the page's frames. They are dereferenced
    // unchecked, so only non-null ones may be put in m_frames.
    for (const CPresentFrame* item : page.m_frames)
        WriteViewerData(ar, *item);
    ar << uint32_t(page.m_animations.size());
    for (const auto& animation : page.m_animations)
        WriteViewerData(ar, *animation);
    ar << uint32_t(page.m_links.size());
    for (const auto& link : page.m_links)
        WriteViewerData(ar, *link);
}

void WriteViewerData(fw::Archive& ar, const CPresentSound& sounds)
{
    if (ar.IsLoading())
        return;
    // One entry per name: a sound added twice is counted, not stored twice.
    QStringList names;
    sounds.GetNames(names);
    ar << uint32_t(names.size());
    for (const QString& name : names) {
        // The key goes ahead of the data because pages and items refer to a sound by key, not by
        // name or position.
        const uint32_t key = sounds.FindByName(name);
        const std::vector<uint8_t>* data = sounds.GetData(key);
        ar << key;
        // A name without data still gets an empty block, which keeps the number of entries equal
        // to the count already written.
        WritePacked(ar, data ? *data : std::vector<uint8_t>{});
    }
}

bool WritePresentationViewerFile(CZelDoc& doc, const QString& path, const std::function<bool(int, int)>& step)
{
    CPresentObj* show = doc.GetPresentObj();
    TCPageArray* pages = doc.GetBodyPages();
    if (!show || !pages)
        return false;
    // Written beside the target first: the target is replaced only by a whole file.
    const QString partial = path + QStringLiteral(".part");
    fw::DiskFile file;
    // Only the creation is guarded here. On failure the function returns before any page's
    // settings are touched.
    try {
        file.Open(partial, fw::DiskFile::ModeCreate | fw::DiskFile::ModeWrite);
    } catch (...) {
        ShowModelMessage(kCannotCreateMessage);
        return false;
    }
    TCImgStack* store = doc.GetImgStack();
    show->m_imageStore = store;
    const int count = doc.GetBodyPageCount();
    bool cancelled = false;
    bool ok = true;
    try {
        fw::Archive ar(&file, fw::Archive::Store);
        // 21 letters plus the 0x1A make 22 UTF-16 units, so the string's length byte is 0x16.
        WriteFrameworkString(ar, QStringLiteral("Zel Present Data File") + QChar(0x1A));
        ar << kVersion;
        WriteViewerData(ar, *show);
        ar << uint32_t(count);
        std::vector<int32_t> pictures;
        if ((show->m_flags & CPresentObj::kShowBackground) && !(show->m_flags & CPresentObj::kGradientBackground)
            && show->m_backgroundKey)
            pictures.push_back(int32_t(show->m_backgroundKey));
        // A first pass over all pages, finished before the document walk below, so the walk meets
        // a settings record on each page. Existing settings are kept and only their gathered items
        // dropped; a page with none, or with another type, gets default ones that stay in the
        // document after the export.
        for (int i = 1; i <= count; ++i) {
            TCPage* page = pages->GetAt(i - 1);
            if (!page)
                continue;
            if (auto* record = dynamic_cast<CPresentPage*>(page->m_showSettings.get()))
                record->ClearItems();
            else
                page->m_showSettings = std::make_unique<CPresentPageInfo>();
        }
        WalkDocumentForShow(&doc);
        for (int i = 1; i <= count && !cancelled; ++i) {
            TCPage* page = pages->GetAt(i - 1);
            auto* record = page ? dynamic_cast<CPresentPage*>(page->m_showSettings.get()) : nullptr;
            if (!record)
                continue;
            // Key 0 means no picture. The search keeps keys unique, so a picture shared by several
            // pages is stored once.
            if (record->m_pictureKey && std::find(pictures.begin(), pictures.end(), record->m_pictureKey) == pictures.end())
                pictures.push_back(record->m_pictureKey);
            std::vector<TCFrame*> frames;
            CollectPageFrames(frames, &page->GetBodyFrames(), page->m_pageNumber, false);
            // Both lists can be the same object; collecting it twice would write each of its items
            // twice.
            if (page->GetAnchoredFrameList() != &page->GetBodyFrames())
                CollectPageFrames(frames, page->GetAnchoredFrameList(), page->m_pageNumber, false);
            for (TCFrame* frame : frames)
                if (auto* item = dynamic_cast<CPresentFrame*>(frame->GetPresentation())) {
                    // Drawings left from an earlier run are dropped. The items must be placed,
                    // sorted and drawn before WriteViewerData below, which just copies what the
                    // record holds at that moment.
                    item->SetMetafile({});
                    item->SetPlacement(frame->m_rect, frame->m_id, 0);
                    record->m_frames.push_back(item);
                }
            record->SortItems();
            OnPresentationViewerRequest(doc, nullptr, i, 2);
            OnPresentationViewerRequest(doc, nullptr, i, 1);
            ar << uint32_t(page->m_paper.m_width) << uint32_t(page->m_paper.m_height);
            WriteViewerData(ar, *record);
            // Done before step is asked, so the page is cleaned up even when the user cancels on
            // it.
            record->ClearItems();
            // An empty step is allowed and means no progress and no cancelling. The page is
            // already written when step hears of it.
            if (step && !step(i, count))
                cancelled = true;
        }
        // After a cancel the partial file is thrown away, so pictures and sounds aren't worth
        // writing.
        if (!cancelled) {
            std::vector<TCImgItem*> items;
            // Keys the store doesn't know are dropped before the count is taken, so the count
            // matches the pictures that follow.
            for (int32_t key : pictures)
                if (TCImgItem* item = store ? store->FindItem(key) : nullptr)
                    items.push_back(item);
            ar << uint32_t(items.size());
            for (TCImgItem* item : items)
                item->WriteToArchive(ar);
            WriteViewerData(ar, show->m_sounds);
        }
        // The archive is closed before the file beneath it, and both inside the try, so an
        // exception while finishing also counts as a failed export.
        ar.Close();
        file.Close();
    } catch (...) {
        ok = false;
        file.Close();
    }
    // The order of the tests matters: the move runs only for a complete file. A failed move
    // removes the partial file as well.
    if (cancelled || !ok || !ShellMoveFile(partial, path)) {
        QFile::remove(partial);
        return false;
    }
    return true;
}

bool ExportPresentationViewerFile(CZelView& view, QObject* progressParent, const QString& path)
{
    CZelDoc* doc = view.GetDocument();
    if (!doc)
        return false;
    ProgressDialog progress(progressParent);
    // The range is the page count because step reports pages 1 to count; SetPos's answer goes
    // straight back as step's, so false from it ends the export.
    progress.SetRange(doc->GetBodyPageCount());
    return WritePresentationViewerFile(*doc, path, [&](int page, int) { return progress.SetPos(page); });
}
