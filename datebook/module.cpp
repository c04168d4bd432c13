/*
 * Loads a library's satellite, finds its string lookup function, and reads strings, data and
 * bitmaps from it. Attach first lets go of what was held, then owns the new handle; AttachHandle
 * only borrows one, and Detach closes only an owned one. Ready depends on the lookup function
 * alone, and with nothing attached the readers answer empty values.
 */
#include "datebook/module.h"

#include <dlfcn.h>

#include <QApplication>

#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/widgetprompt.h"
#include "satloader.h"

namespace datebook {

bool Satellite::Attach(const void* addressInLibrary, const char* library)
{
    Detach();
    unsigned short language = 0;
    void* handle = LoadLanguageSatellite(addressInLibrary, library, &language);
    AttachHandle(handle, language);
    // Set after AttachHandle, which clears m_owns; in the other order Detach would not close the
    // handle.
    m_owns = handle != nullptr;
    // A satellite that loads but lacks the lookup symbol fails here too, and its handle stays
    // owned until the next Detach.
    if (!Ready()) {
        ShowMessage(QStringLiteral("Cannot find resource DLLs for %1.DLL").arg(QString::fromLatin1(library)),
                    QStringLiteral("Error"), fw::MB_OK | fw::MB_ICONSTOP);
        return false;
    }
    return true;
}

void Satellite::AttachHandle(void* handle, unsigned short language)
{
    m_handle = handle;
    m_owns = false;
    m_language = language ? language : 0x0409;
    m_lookup = handle ? reinterpret_cast<fw::SatelliteLookup>(dlsym(handle, fw::kSatelliteLookupSymbol)) : nullptr;
}

void Satellite::Detach()
{
    if (m_owns && m_handle)
        dlclose(m_handle);
    m_handle = nullptr;
    m_owns = false;
    // Makes Ready false and keeps String from calling into a closed library.
    m_lookup = nullptr;
}

QString Satellite::String(unsigned id) const
{
    const char* text = m_lookup ? m_lookup(id) : nullptr;
    return text ? QString::fromUtf8(text) : QString();
}

QByteArrayView Satellite::Data(const char* name) const { return m_handle ? fw::SatelliteData(m_handle, name) : QByteArrayView(); }

namespace {

QImage FromBmp(QByteArrayView bytes)
{
    QImage image;
    if (!bytes.isEmpty())
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "BMP");
    return image;
}

} // namespace

QImage Satellite::Bitmap(const char* name) const { return FromBmp(Data(name)); }

QImage Satellite::BitmapById(unsigned id) const { return m_handle ? FromBmp(fw::SatelliteBitmap(m_handle, id)) : QImage(); }

Satellite& Module()
{
    static Satellite satellite;
    return satellite;
}

void InstallLibraryPrompts()
{
    const QString platform = QGuiApplication::platformName();
    // The cast gives null both when no application object exists yet and when it is not a
    // QApplication; the prompts are then left as they are.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && platform != u"offscreen" && platform != u"minimal")
        fw::ui::InstallWidgetPrompts();
}

int ShowMessage(const QString& text, const QString& caption, unsigned type) { return fw::Prompt(text, caption, type); }

} // namespace datebook
