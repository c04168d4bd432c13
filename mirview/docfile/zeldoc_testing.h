// Test helper: a document made the model's own way (blank pages without frames, no program
// defaults), whatever program services a test before installed. The document services are
// empty only while it is constructed, so an install later in the test stays.
#pragma once

#include <utility>

#include "docfile/zeldoc.h"

namespace zeldoc_testing {

// Empties the document services from its construction until End().
class EmptyDocumentServices {
public:
    EmptyDocumentServices() : m_saved(std::exchange(CZelDoc::GetServices(), CZelDoc::Services{})) {}
    ~EmptyDocumentServices() { End(); }
    EmptyDocumentServices(const EmptyDocumentServices&) = delete;
    EmptyDocumentServices& operator=(const EmptyDocumentServices&) = delete;
    void End()
    {
        if (!m_ended)
            CZelDoc::GetServices() = std::move(m_saved);
        m_ended = true;
    }

private:
    CZelDoc::Services m_saved;
    bool m_ended = false;
};

} // namespace zeldoc_testing

class PlainZelDoc : private zeldoc_testing::EmptyDocumentServices, public CZelDoc {
public:
    PlainZelDoc() { EmptyDocumentServices::End(); }
};
