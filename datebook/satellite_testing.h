// Test support: datebook's satellite for the length of a test (the Korean one the build makes),
// given back on exit.
#pragma once

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "datebook/module.h"
#include "mir_testdirs.h"

namespace datebook {

class ScopedSatellite {
public:
    explicit ScopedSatellite(Satellite& satellite = Module(), const char* file = MIR_BINARY_DIR "/bin/datebook_0412.so",
                             unsigned short language = 0x0412)
        : m_satellite(satellite), m_saved(satellite)
    {
        m_handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m_handle, nullptr) << file;
        m_satellite.AttachHandle(m_handle, language);
    }
    ~ScopedSatellite()
    {
        m_satellite = m_saved;
        if (m_handle)
            dlclose(m_handle);
    }
    ScopedSatellite(const ScopedSatellite&) = delete;
    ScopedSatellite& operator=(const ScopedSatellite&) = delete;

private:
    Satellite& m_satellite;
    Satellite m_saved;
    void* m_handle = nullptr;
};

} // namespace datebook
