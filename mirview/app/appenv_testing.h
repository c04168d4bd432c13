// Test helper: the program-wide options for a scope; the ones before come back when it ends, also
// when an assertion ends the test early.
#pragma once

#include "app/appenv.h"

class ScopedAppEnv {
public:
    explicit ScopedAppEnv(TCAppEnv* env) : m_saved(GetAppEnv()) { SetAppEnv(env); }
    ~ScopedAppEnv() { SetAppEnv(m_saved); }
    ScopedAppEnv(const ScopedAppEnv&) = delete;
    ScopedAppEnv& operator=(const ScopedAppEnv&) = delete;

private:
    TCAppEnv* m_saved;
};
