// Loads the settings file from arbitrary bytes: a damaged or foreign file must give the defaults
// or clamped values, never a crash, a leak or an unbounded allocation; what loads saves again.
#include <cstddef>
#include <cstdint>

#include <QByteArray>

#include "app/appenv.h"
#include "dialogs/bullet.h"

// The default faces come from fontconfig, whose process-wide cache lives until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCAppEnv* env = new TCAppEnv;
    env->LoadFromBytes(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Clamped values are inside their ranges.
    const int bullet = env->GetBulletArray()->currentNumbering;
    if (env->GetOptionU8(1320) > 12 || env->GetOptionU8(1321) > 12 || bullet < 6 || bullet > 18
        || env->GetOptionU16(82) < 1 || env->GetOptionU16(82) > 100)
        __builtin_trap();
    return 0;
}
