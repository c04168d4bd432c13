// The HTML reader's process-wide state in one record: the paste mode, the picture-download
// switch, the document title the last TITLE gave, the VML group being filled, and the reader's
// settings. One HTML parse runs at a time, on the user-interface thread.
#pragma once

#include <cstdint>

#include <QString>

class CHtmlElement;

struct HtmlReaderStateRecord {
    // 1 while clipboard text is read and inserted: blanks are all kept, a lone cell or row gets
    // an implied table, scripts are dropped.
    int pasteMode = 0;
    // Each parse lets the picture downloader scan the text while this is set.
    int loadPictures = 1;
    // The text of the last TITLE read (kept until the next one).
    QString title;
    // The VML group whose children are being read.
    CHtmlElement* currentGroup = nullptr;
    // Settings: the default font size in points, the default paragraph font size in twips, and
    // whether a TABLE without a border gets border 1.
    int defaultFontSize = 12;
    int defaultParagraphSize = 240;
    bool tableBorder = false;
    // The face a font tag without one takes (the reader's fallback default face), and the face
    // that replaces every named one when set (the explicit default face).
    QString fallbackFace;
    QString explicitFace;
    // How deep the table import's conversions are nested (a new table element resets it).
    int tableNesting = 0;
    // The system language as a Windows language id; 0 asks the system's locale.
    uint16_t systemLanguage = 0;
};

HtmlReaderStateRecord& HtmlReaderState();
