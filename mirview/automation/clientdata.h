// What the automation methods hand to a client that cannot cross the bus as a value: page
// pictures kept under a number until their caller fetches them (as PNG) or leaves the bus, the
// caller of the call in progress, and the client told when the active document closes.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The bus name of the caller of the call in progress; empty for the program's own calls.
QString& CurrentCaller();

// Keeps a picture for the current caller; its number (never 0).
int KeepPicture(const QImage& picture);
// The picture as PNG bytes, handed over once: it is dropped then. Empty when the number names no
// picture of that caller.
QByteArray TakePicture(int number, const QString& caller);
// The pictures of a caller that left the bus go.
void DropPicturesOf(const QString& caller);
int KeptPictureCount();

// The client told when the document whose id was active closes: its bus name and the message
// number it chose. A message of 0 or no caller switches it off.
struct TCCloseNotice {
    QString caller;
    int message = 0;
    int documentId = 0;
};
TCCloseNotice& CloseNotice();
