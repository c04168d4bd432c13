// The clipboard with registered formats and delayed rendering, on QClipboard. A format is a
// number: the standard ones keep their platform numbers (1 text, 13 Unicode text, 2 bitmap, 8 DIB,
// 14 enhanced metafile), registered ones get numbers from 0xC000 by name. Each format travels as a
// MIME type. A clip put on the clipboard renders a format only when another program (or this one)
// asks for it, once, and the clip is freed as soon as another owner takes the clipboard.
// User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

namespace fw {

inline constexpr unsigned CF_TEXT = 1;
inline constexpr unsigned CF_BITMAP = 2;
inline constexpr unsigned CF_DIB = 8;
inline constexpr unsigned CF_UNICODETEXT = 13;
inline constexpr unsigned CF_ENHMETAFILE = 14;

// The number of a named format; the same name always gets the same number. 0 for an empty name.
unsigned RegisterClipboardFormat(const QString& name);
// The MIME type a format travels as; empty for an unknown number.
QString ClipboardFormatMime(unsigned format);
// The format of a MIME type; 0 when none.
unsigned ClipboardFormatOfMime(const QString& mime);

// Content that renders its formats on request. What the exit question needs to know about a clip
// is here too (the clip container fills it in).
class ClipSource {
public:
    virtual ~ClipSource() = default;
    virtual std::vector<unsigned> Formats() const = 0;
    // The bytes of a format: text formats as the MIME type says (text/plain in UTF-8), others as
    // their own bytes. Empty when the clip has nothing in that format.
    virtual QByteArray Render(unsigned format) = 0;
    // The clip holds frames (objects).
    virtual bool HoldsFrames() const { return false; }
    // Characters of the clip's text lines.
    virtual qint64 TextLength() const { return 0; }
    // The serial of the document whose data the clip renders on demand (0 for none): that
    // document must not change under it unrendered.
    virtual int PendingDocumentSerial() const { return 0; }
    // Renders what is still pending and lets go of the document.
    virtual void RenderPending() {}
};

// Puts the clip on the system clipboard (this program becomes its owner).
void SetClipboardClip(std::unique_ptr<ClipSource> clip);
// The clip this program has on the clipboard; null once another owner took it.
ClipSource* CurrentClipboardClip();
// Empties the clipboard and frees the clip.
void ClearClipboardClip();

} // namespace fw
