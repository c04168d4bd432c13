// The library's start-up (its language satellite) and what it reaches of the program.
#include "migrate.h"

#include <dlfcn.h>

#include <cstdio>
#include <utility>

#include "docmigrate.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "satloader.h"

namespace dcmg {

namespace {

// The handle is owned here from Attach to Detach. g_lookup points into that satellite's code, so
// it is valid only while the handle is open.
void* g_satellite = nullptr;
fw::SatelliteLookup g_lookup = nullptr;

// Without a satellite every File Open would stop here, so the library keeps English texts of
// its own and only says so in the log.
const char* BuiltInString(unsigned id)
{
    // Ids without a case, such as 7, 17, 25 and 34, give null, which String turns into an empty
    // text. String decodes these texts as UTF-8.
    switch (id) {
    case kIdsPasswordLength: return "A password has 4 to 256 characters.";
    case kIdsPasswordRetry: return "The password is wrong. Please type it again.";
    case kIdsPasswordWrong: return "The password is wrong.";
    case kIdsPasswordCaption: return "Wrong password";
    case kIdsProgressToCurrent: return "Converting the document to the current format...";
    case kIdsProgressToOlder: return "Converting the document to the older format...";
    case kIdsStreamWriteInit: return "The document stream cannot be prepared for writing.";
    case kIdsStreamReadInit: return "The document stream cannot be prepared for reading.";
    // The default faces of converted 4.50 documents: Korean serif faces, then sans faces.
    case 10: return "Baekmuk Batang";
    case 11: return "UnBatang";
    case 12: return "NanumMyeongjo";
    case 13: return "바탕";
    case 14: return "Batang";
    case 15: return "UnGungseo";
    case 16: return "궁서";
    case 18: return "Baekmuk Dotum";
    case 19: return "UnDotum";
    case 20: return "NanumGothic";
    case 21: return "Baekmuk Gulim";
    case 22: return "돋움";
    case 23: return "Dotum";
    case 24: return "굴림";
    case 26: return "Document of the oldest version";
    case 27: return "Document";
    case 28: return "Version 2.0 document";
    case 29: return "Version 3.0 document";
    case 30: return "Version 4.0 document";
    case 31: return "Version 4.5 document";
    case 32: return "Version 7.0 document";
    case 33: return "Version 8.0 document";
    case 35: return "Current version document";
    case kIdsPictureDamaged: return "A picture of the document cannot be read. The pictures after it are left out.";
    case kIdsDocumentDamaged:
        return "Part of the document is damaged. Choose OK to go on with what could be read, or Cancel to stop.";
    case kIdsPasswordDialogCaption: return "Document password";
    case kIdsPasswordDialogPrompt: return "This document is protected by a password. Type the password:";
    default: return nullptr;
    }
}

void Attach()
{
    g_satellite = LoadLanguageSatellite(reinterpret_cast<const void*>(&Attach), "docmigrate", nullptr);
    // A satellite that loads but lacks the lookup symbol leaves g_lookup null, so the built-in
    // texts serve then too, while the handle stays open until Detach.
    if (g_satellite)
        g_lookup = reinterpret_cast<fw::SatelliteLookup>(dlsym(g_satellite, fw::kSatelliteLookupSymbol));
    if (!g_lookup)
        std::fprintf(stderr, "docmigrate: no language satellite found; using built-in English texts\n");
}

void Detach()
{
    // The lookup is dropped before the satellite closes, because a call through it afterwards
    // would jump into unloaded code.
    g_lookup = nullptr;
    if (g_satellite)
        dlclose(g_satellite);
    g_satellite = nullptr;
}

__attribute__((constructor)) void OnLoad() { Attach(); }
__attribute__((destructor)) void OnUnload() { Detach(); }

} // namespace

// The fallback works per id: when a loaded satellite returns null for one id, the built-in text is
// used for it. The result is cut to 256 UTF-16 units, and an id known to neither gives a null
// QString.
QString String(unsigned id)
{
    const char* text = g_lookup ? g_lookup(id) : nullptr;
    if (!text)
        text = BuiltInString(id);
    return text ? QString::fromUtf8(text).left(256) : QString();
}

bool HaveSatellite() { return g_lookup != nullptr; }

int ShowMessage(const QString& text, const QString& caption, unsigned type)
{
    if (const auto box = DocMigrateServices().messageBox)
        return box(text, caption, type);
    // With no message box installed a question counts as answered with OK, so a caller that offers
    // Cancel goes on.
    return fw::IDOK;
}

void SendScreenUpdate(int code)
{
    if (const auto update = DocMigrateServices().screenUpdate)
        update(code);
}

LibraryState& State()
{
    static LibraryState state;
    return state;
}

// A percent of 0 opens the window and -1 closes it. The later methods test m_shown alone, so a
// window opened in verbose mode still gets its closing call when the mode is switched off
// meanwhile. The progress callback must stay installed until then.
CConvertProgressDlg::CConvertProgressDlg(const QString& text) : m_text(text)
{
    const auto progress = DocMigrateServices().progress;
    if (!State().verbose || !progress)
        return;
    progress(State().parent, 0, m_text);
    m_shown = true;
}

CConvertProgressDlg::~CConvertProgressDlg()
{
    if (m_shown)
        DocMigrateServices().progress(State().parent, -1, m_text);
}

void CConvertProgressDlg::SetPercent(int percent)
{
    // The value is kept even when nothing is shown; SetText sends it again with the new text.
    m_percent = percent;
    if (m_shown)
        DocMigrateServices().progress(State().parent, m_percent, m_text);
}

void CConvertProgressDlg::SetText(const QString& text)
{
    m_text = text;
    if (m_shown)
        DocMigrateServices().progress(State().parent, m_percent, m_text);
}

} // namespace dcmg

TCDocMigrateServices& DocMigrateServices()
{
    static TCDocMigrateServices services;
    return services;
}

extern "C" void SetVerboseMode(int verbose, QObject* parent)
{
    dcmg::State().verbose = verbose;
    dcmg::State().parent = parent;
}

extern "C" int GetZelVersion(int16_t version, char16_t* buffer, int length)
{
    if (!buffer)
        return 0;
    unsigned id;
    // The version numbers differ from those in the names: 5 gives id 30, built in as "Version 4.0
    // document". Numbers without a case, such as 9, get the plain name of id 27.
    switch (version) {
    case 2: id = 26; break;
    case 3: id = 28; break;
    case 4: id = 29; break;
    case 5: id = 30; break;
    case 6: id = 31; break;
    case 7: id = 32; break;
    case 8: id = 33; break;
    case 10: id = 35; break;
    default: id = 27; break;
    }
    // The caller's buffer holds length characters and a terminator; a longer name is cut.
    const QString name = dcmg::String(id).left(std::max(length, 0));
    // With length 8, "Version 7.0 document" becomes the 8 units "Version " and the zero goes to
    // index 8. A zero or negative length writes the terminator alone.
    std::copy(name.utf16(), name.utf16() + name.size(), buffer);
    buffer[name.size()] = 0;
    return 1;
}
