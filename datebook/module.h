// A library's language satellite (datebook's "CAL"-prefixed satellite is named datebook_<lang>.so,
// profilebook's profilebook_<lang>.so): loaded once at library start-up; without it the library
// shows its missing-resources message once and stays inert. Strings, named data and bitmaps are
// read through it. User-interface thread.
#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace datebook {

class Satellite {
public:
    // Loads the satellite named after the library; false (after the message) when it is missing.
    bool Attach(const void* addressInLibrary, const char* library);
    // Test support: serve from a satellite the caller loaded (and keeps), or from none.
    void AttachHandle(void* handle, unsigned short language);
    void Detach();

    bool Ready() const { return m_lookup != nullptr; }
    unsigned short Language() const { return m_language; }
    QString String(unsigned id) const;
    QByteArrayView Data(const char* name) const;
    // A named bitmap resource as an image (null image when missing).
    QImage Bitmap(const char* name) const;
    // A numbered bitmap resource as an image (null image when missing).
    QImage BitmapById(unsigned id) const;
    void* Handle() const { return m_handle; }

private:
    void* m_handle = nullptr;
    bool m_owns = false;
    unsigned short m_language = 0x0409;
    const char* (*m_lookup)(unsigned) = nullptr;
};

// datebook's own satellite.
Satellite& Module();
inline QString SatString(unsigned id) { return Module().String(id); }

// Message boxes of the libraries: the framework prompt (a window with a screen, the console
// headless).
int ShowMessage(const QString& text, const QString& caption, unsigned type);
// At a library's load: with a screen its message boxes are windows; headless they go to the console.
void InstallLibraryPrompts();

} // namespace datebook
