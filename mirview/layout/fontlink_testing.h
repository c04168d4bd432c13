// Test helper: a font-linking service (or none) for the scope; the one before comes back.
#pragma once

#include "layout/measure.h"

class ScopedFontLinkService {
public:
    explicit ScopedFontLinkService(TCFontLinkService* service) : m_saved(GetFontLinkService()) { SetFontLinkService(service); }
    ~ScopedFontLinkService() { SetFontLinkService(m_saved); }
    ScopedFontLinkService(const ScopedFontLinkService&) = delete;
    ScopedFontLinkService& operator=(const ScopedFontLinkService&) = delete;

private:
    TCFontLinkService* m_saved;
};
