// Tests: the English satellite as the source of strings for one scope.
#pragma once

#include <gtest/gtest.h>

#include "app/satellite.h"
#include "framework/strings.h"

// Loads the English satellite when no source of strings is set; the source before comes back at
// the end of the scope.
class ScopedEnglishStrings {
public:
    ScopedEnglishStrings() : m_before(fw::ResourceModule())
    {
        if (!m_before) {
            EXPECT_TRUE(LoadSatelliteResources(0x0409));
        }
    }
    ~ScopedEnglishStrings()
    {
        if (!m_before)
            fw::SetResourceModule(nullptr);
    }
    ScopedEnglishStrings(const ScopedEnglishStrings&) = delete;
    ScopedEnglishStrings& operator=(const ScopedEnglishStrings&) = delete;

private:
    void* m_before;
};
