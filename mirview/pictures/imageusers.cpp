#include "pictures/imageusers.h"

#include "docfile/zeldoc.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "present/presentobj.h"
#include "present/presentpage.h"

void CollectImageUsers(const CZelDoc& doc, std::vector<std::pair<int32_t, bool>>& users)
{
    for (TCPageArray* array : {doc.GetMasterPages(), doc.GetBodyPages(), doc.GetWebPages()}) {
        for (int i = 0; array && i < array->GetSize(); ++i) {
            const TCPage* page = array->GetAt(i);
            const auto* show = page ? dynamic_cast<const CPresentPage*>(page->m_showSettings.get()) : nullptr;
            if (show && show->m_pictureKey != 0)
                users.emplace_back(show->m_pictureKey, true);
        }
    }
    // The show-wide key is stored (and means something) only for a picture background.
    if (const CPresentObj* present = doc.GetPresentObj(); present && present->m_backgroundKey != 0 &&
        (present->m_flags & CPresentObj::kShowBackground) && !(present->m_flags & CPresentObj::kGradientBackground))
        users.emplace_back(int32_t(present->m_backgroundKey), true);
}
