/*
 * Holds what outlives a single client call: KeepPicture stores an image under a number with the
 * current caller's name, and TakePicture or DropPicturesOf removes it.
 */
#include "automation/clientdata.h"

#include <map>

#include <QBuffer>

#include "automation/tcif.h"

namespace {

struct Kept {
    QString caller;
    QImage picture;
};

std::map<int, Kept>& Pictures()
{
    static std::map<int, Kept> pictures;
    return pictures;
}

int g_nextPicture = 1;

} // namespace

QString& CurrentCaller()
{
    static QString caller;
    return caller;
}

int KeepPicture(const QImage& picture)
{
    const int number = g_nextPicture++;
    if (g_nextPicture <= 0)
        g_nextPicture = 1;
    Pictures()[number] = {CurrentCaller(), picture};
    // The program's own calls have an empty caller name, so there is nobody to watch.
    if (!CurrentCaller().isEmpty() && AutomationSignals().watchCaller)
        AutomationSignals().watchCaller(CurrentCaller());
    return number;
}

QByteArray TakePicture(int number, const QString& caller)
{
    auto it = Pictures().find(number);
    // Another caller's number gets the same empty answer as an unknown one, and the picture stays.
    if (it == Pictures().end() || it->second.caller != caller)
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    it->second.picture.save(&buffer, "PNG");
    Pictures().erase(it);
    return png;
}

void DropPicturesOf(const QString& caller)
{
    // erase returns the following element, so the loop never steps from an erased one.
    for (auto it = Pictures().begin(); it != Pictures().end();)
        it = it->second.caller == caller ? Pictures().erase(it) : std::next(it);
}

int KeptPictureCount() { return int(Pictures().size()); }

TCCloseNotice& CloseNotice()
{
    static TCCloseNotice notice;
    return notice;
}
