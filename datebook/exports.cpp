// datebook's load and unload and its exported C date functions.
#include "datebook.h"

#include "datebook/calendar.h"
#include "datebook/dateformat.h"
#include "datebook/module.h"
#include "datebook/windowclasses.h"

namespace {

int Anchor() { return 0; }

// The satellite is loaded while this object is made; the shared calendar and the two window
// classes come with it.
struct Loader {
    Loader()
    {
        datebook::InstallLibraryPrompts();
        if (!datebook::Module().Attach(reinterpret_cast<const void*>(&Anchor), "datebook"))
            return;
        CCalendar::Shared();
        datebook::RegisterWindowClasses();
    }
    ~Loader()
    {
        datebook::UnregisterWindowClasses();
        datebook::Module().Detach();
    }
};
Loader g_loader;

} // namespace

DATEBOOK_API int CdtReady() { return datebook::Module().Ready() ? 1 : 0; }

// Without its satellite the library is inert: every export answers its failure value.
DATEBOOK_API int CdtGetLunarDate(int& year, int& month, int& day, int& leap)
{
    if (!datebook::Module().Ready())
        return 0;
    return CCalendar::Shared().GetLunarDate(year, month, day, leap);
}

DATEBOOK_API int CdtGetSolarDate(int& year, int& month, int& day, int& leap)
{
    if (!datebook::Module().Ready())
        return 0;
    return CCalendar::Shared().GetSolarDate(year, month, day, leap);
}

DATEBOOK_API int CdtFormatDateStringAuto(QString& text, int& year, int& month, int& day, int& lunar)
{
    if (!datebook::Module().Ready()) {
        text.clear();
        return 0;
    }
    return datebook::FormatDateStringAuto(text, year, month, day, lunar);
}

DATEBOOK_API void CdtInitCalendar(void* instance) { CCalendar::InitCalendar(instance); }
