#include "docfile/zeldoc.h"

#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/page.h"
#include "model/pagearray.h"

CZelDoc::LoadContext& CZelDoc::GetLoadContext()
{
    static LoadContext context;
    return context;
}

CZelDoc::CZelDoc()
    : m_grapAtt(std::make_unique<TCGrapAtt>()), m_masterPages(std::make_unique<TCPageArray>(this)),
      m_bodyPages(std::make_unique<TCPageArray>(this)), m_webPages(std::make_unique<TCPageArray>(this)),
      m_bodyAnchored(std::make_unique<TCFrameList>()), m_masterAnchored(std::make_unique<TCFrameList>())
{
}

CZelDoc::~CZelDoc()
{
    // Anchored frames point at pages; they go first.
    m_bodyAnchored.reset();
    m_masterAnchored.reset();
    m_bodyPages.reset();
    m_webPages.reset();
    m_masterPages.reset();
}

TCPageArray* CZelDoc::GetPageArray() const
{
    if (m_flags & kWebLayout)
        return m_webPages.get();
    if (m_flags & kMasterPageMode)
        return m_masterPages.get();
    return m_bodyPages.get();
}

TCFrameList* CZelDoc::GetAnchoredFrameList() const
{
    return IsMasterPageMode() ? m_masterAnchored.get() : m_bodyAnchored.get();
}

TCFrame* CZelDoc::FindFrameById(int32_t id) const
{
    if (TCFrame* f = m_bodyAnchored->FindFrameById(id))
        return f;
    if (TCFrame* f = m_masterAnchored->FindFrameById(id))
        return f;
    for (TCPageArray* array : {m_bodyPages.get(), m_masterPages.get(), m_webPages.get()})
        for (int i = 0; i < array->GetSize(); ++i)
            if (TCPage* page = array->GetAt(i))
                if (TCFrame* f = page->FindFrameById(id))
                    return f;
    return nullptr;
}

int CZelDoc::WriteObjectStream(const QString&, const std::function<void(fw::Archive&)>&)
{
    return 0;
}

int CZelDoc::ReadObjectStream(const QString&, const std::function<void(fw::Archive&)>&)
{
    return 0;
}
