// The library's twenty C exports and its load and unload: each export checks that the satellite
// loaded and hands on to the routines of the library.
#include "sinoconv.h"

#include <QApplication>
#include <QString>

#include "framework/ui/widgetprompt.h"

#include "sinoconv/abbr.h"
#include "sinoconv/codesets.h"
#include "sinoconv/lookup.h"
#include "sinoconv/module.h"
#include "sinoconv/wordparts.h"
#include "sinoconv/worddialog.h"

namespace {

// Gate for the exports: while the module is not ready, they give a fixed failure value and call no
// routine behind them. SinoconvSetPrompt alone does not ask it.
bool Ready() { return sino::TheModule().ready; }

// Load and unload. The module state is made while this object is, so it outlives it: the unload
// finds it whole.
struct Loader {
    // Runs once, in the library's static initialization, so the choice rests on what the host has
    // set up by then: with no QApplication yet, the cast below gives null and no widget prompts
    // are installed here.
    Loader()
    {
        // With a screen the library's message boxes are windows; headless they go to the console.
        const QString platform = QGuiApplication::platformName();
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) && platform != u"offscreen" && platform != u"minimal")
            fw::ui::InstallWidgetPrompts();
        // Ready is local to this source, so its address is sure to lie inside this library.
        sino::AttachModule(reinterpret_cast<const void*>(&Ready));
    }
    ~Loader() { sino::DetachModule(); }
};
Loader g_loader;

} // namespace

// The sino:: qualifier is needed here and below: a bare IsHanguel would name this export and
// recurse without end.
SINOCONV_API int IsHanguel(char16_t c) { return Ready() ? sino::IsHanguel(c) : 0; }

SINOCONV_API int IsHanja(char16_t c) { return Ready() ? sino::IsHanja(c) : 0; }

SINOCONV_API int IsExtHanja(uint16_t value, int mode) { return Ready() ? sino::IsExtHanja(value, mode) : 0; }

SINOCONV_API int IsSJISW(char16_t c) { return Ready() ? sino::IsSJISW(c) : 0; }

SINOCONV_API int IsGBKW(char16_t c) { return Ready() ? sino::IsGBKW(c) : 0; }

// Any nonzero useUiCodePage counts as true, and the language is read from the module state at each
// call.
SINOCONV_API int ZelStringToScrString(const uint16_t* code, char16_t* out, int useUiCodePage)
{
    return Ready() ? sino::ZelStringToScrString(code, out, useUiCodePage != 0, sino::TheModule().language) : 0;
}

SINOCONV_API int ScrStringToZelString(const char16_t* text, uint16_t* out, int toUnicode, int useUiCodePage)
{
    return Ready() ? sino::ScrStringToZelString(text, out, toUnicode != 0, useUiCodePage != 0, sino::TheModule().language) : 0;
}

SINOCONV_API int ZelHanjaToZelHanguel(char16_t hanja, char16_t* hangul)
{
    return Ready() ? sino::ZelHanjaToZelHanguel(hanja, hangul, sino::TheModule().counts) : 0;
}

SINOCONV_API int GetHanjaCount(uint16_t syllableCode)
{
    return Ready() ? sino::GetHanjaCount(syllableCode, sino::TheModule().counts) : 0;
}

SINOCONV_API int HangeulToHanja(char16_t syllable, char16_t* out, int capacity)
{
    return Ready() ? sino::HangeulToHanja(syllable, out, capacity) : 0;
}

// Not ready gives -1 here but 0 in HangeulToHanja; in both cases out is left untouched.
SINOCONV_API int HangeulToSortedHanja(char16_t syllable, char16_t* out, int capacity)
{
    return Ready() ? sino::HangeulToSortedHanja(syllable, out, capacity) : -1;
}

// The unnamed third argument is accepted but not handed on. When not ready, rows, rowCount and
// meanings keep what the caller had in them.
SINOCONV_API int GetHanjaWordArray(const uint16_t* word, uint16_t* rows, int, int rowWidth, int* rowCount,
                                   char16_t* meanings, int meaningWidth)
{
    return Ready() ? sino::GetHanjaWordArray(word, rows, rowWidth, rowCount, meanings, meaningWidth) : -1;
}

// Takes the same arguments as GetHanjaWordArray, yet answers 0 instead of -1 when not ready.
SINOCONV_API int GetHanjaWordSortedArray(const uint16_t* word, uint16_t* rows, int, int rowWidth, int* rowCount,
                                         char16_t* meanings, int meaningWidth)
{
    return Ready() ? sino::GetHanjaWordSortedArray(word, rows, rowWidth, rowCount, meanings, meaningWidth) : 0;
}

// Both texts must end in a zero unit, since fromUtf16 is given no length. A null for either one
// returns 0 before any conversion.
SINOCONV_API int SetHanjaPriority(const char16_t* hangul, const char16_t* hanja)
{
    if (!Ready() || !hangul || !hanja)
        return 0;
    return sino::SetHanjaPriority(QString::fromUtf16(hangul), QString::fromUtf16(hanja));
}

SINOCONV_API int GetAbbrWord(const uint16_t* key, char16_t* out, int* kind)
{
    return Ready() ? sino::GetAbbrWord(key, out, kind) : -1;
}

SINOCONV_API int AbbrDlg() { return Ready() ? sino::AbbrDlg() : 0; }

SINOCONV_API int HJCSelDlg(char16_t syllable, char16_t* out, int options)
{
    return Ready() ? sino::HJCSelDlg(syllable, out, options) : 0;
}

SINOCONV_API int HJWSelDlg(const uint16_t* word, uint16_t* out, int* option, const uint16_t* rows, int rowWidth,
                           int rowCount, int mode, int* check)
{
    // A caller that reads out without looking at the result still finds an empty string.
    if (!Ready()) {
        if (out)
            out[0] = 0;
        return 3;
    }
    return sino::HJWSelDlg(word, out, option, rows, rowWidth, rowCount, mode, check);
}

SINOCONV_API int HJWOptDlg(int* option1, int* option2) { return Ready() ? sino::HJWOptDlg(option1, option2) : 0; }

// A null word is passed on as an empty text. Not ready gives 3, as in HJWSelDlg.
SINOCONV_API int HGWInDlg(const char16_t* word, int mode)
{
    return Ready() ? sino::HGWInDlg(word ? QString::fromUtf16(word) : QString(), mode) : 3;
}

// Has no readiness test, so a prompt hook can be set even when the module did not load.
SINOCONV_API SinoconvPrompt SinoconvSetPrompt(SinoconvPrompt prompt) { return sino::SetPromptHook(prompt); }
