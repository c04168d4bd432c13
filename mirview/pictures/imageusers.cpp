/*
 * Visits the document's pages and anchored-frame lists and yields one pair per use, not per
 * picture: a key held by two frames is listed twice, which is what a reference count needs.
 * CollectImageUsers reads the presentation settings first and then goes through ForEachPicture for
 * the frames. On that walk it can add empty items to the store, so the store can change although
 * the document is const.
 */
#include "pictures/imageusers.h"

#include <functional>

#include "docfile/zeldoc.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/animate.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "present/presentobj.h"
#include "present/presentpage.h"

void ForEachPicture(const CZelDoc& doc, const std::function<void(TCImgObj&)>& fn)
{
    // Held in a std::function so that it can call itself for a group's members. A null list ends
    // the loop before its first step.
    std::function<void(TCFrameList*)> walk = [&](TCFrameList* list) {
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
            if (auto* picture = dynamic_cast<TCImgObj*>(f))
                fn(*picture);
            if (TCFrameList* members = f->GetGroupList())
                walk(members);
        }
    };
    for (TCPageArray* array : {doc.GetMasterPages(), doc.GetBodyPages(), doc.GetWebPages()})
        for (int i = 0; array && i < array->GetSize(); ++i)
            if (TCPage* page = array->GetAt(i))
                walk(&page->GetBodyFrames());
    walk(doc.GetMasterAnchoredFrames());
    walk(doc.GetBodyAnchoredFrames());
}

void CollectImageUsers(const CZelDoc& doc, std::vector<std::pair<int32_t, bool>>& users)
{
    for (TCPageArray* array : {doc.GetMasterPages(), doc.GetBodyPages(), doc.GetWebPages()}) {
        for (int i = 0; array && i < array->GetSize(); ++i) {
            const TCPage* page = array->GetAt(i);
            const auto* show = page ? dynamic_cast<const CPresentPage*>(page->m_showSettings.get()) : nullptr;
            // Key 0 stands for no picture and is not counted.
            if (show && show->m_pictureKey != 0)
                users.emplace_back(show->m_pictureKey, true);
        }
    }
    // The show-wide key is stored (and means something) only for a picture background.
    if (const CPresentObj* present = doc.GetPresentObj(); present && present->m_backgroundKey != 0 &&
        (present->m_flags & CPresentObj::kShowBackground) && !(present->m_flags & CPresentObj::kGradientBackground))
        users.emplace_back(int32_t(present->m_backgroundKey), true);

    // Picture frames and their animation frames. An embedded picture whose key lost its item gets
    // an empty one, so that it draws as missing instead of naming nothing.
    TCImgStack* store = doc.GetImgStack();
    ForEachPicture(doc, [&](TCImgObj& picture) {
        // The repair is given the key's address and runs before the key is read below. A linked
        // picture is left alone, since it can be loaded again from its path.
        if (store && picture.IsEmbedded() && picture.m_imageKey && !store->FindItem(picture.m_imageKey))
            RepairImageStack(*store, {&picture.m_imageKey});
        if (picture.m_imageKey)
            users.emplace_back(picture.m_imageKey, picture.IsEmbedded());
        if (const CAnimateImage* animation = picture.IsAnimated() ? picture.GetAnimation() : nullptr)
            for (const auto& frame : animation->m_frames)
                if (frame->m_key)
                    users.emplace_back(frame->m_key, true);
    });
}
