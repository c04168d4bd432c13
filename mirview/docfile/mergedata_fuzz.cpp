// Companion data files from arbitrary bytes: read, or refused with a message; never a crash, a
// read past the bytes there or an allocation beyond one item. What was read is written back and
// must read again to the same items.
#include <cstdint>

#include <QFile>
#include <QTemporaryDir>

#include "docfile/mergedata.h"
#include "framework/prompt.h"
#include "model/framerecinfo.h"

namespace {

class Silent : public fw::PromptResponder {
public:
    int Respond(const fw::PromptRequest& request) override { return fw::DefaultAnswer(request.type); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Silent silent;
    static fw::ScopedPromptResponder scope(&silent);
    static QTemporaryDir dir;
    const QString doc = dir.filePath(QStringLiteral("f.mrt"));
    {
        QFile f(TCMergeData::CompanionPath(doc));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TCMergeData read;
    if (!read.ReadFile(doc))
        return 0;
    std::vector<TCFrameRecInfo*> items = read.items();
    TCMergeData writer;
    for (TCFrameRecInfo* item : items)
        writer.AddItem(item);
    TCMergeData::ApproveUnicode() = true;
    if (!writer.SaveFile(doc))
        return 0;
    TCMergeData again;
    if (!again.ReadFile(doc) || again.itemCount() != int(items.size()))
        __builtin_trap();
    for (size_t i = 0; i < items.size(); ++i)
        if (again.items()[i]->GetName() != items[i]->GetName() || again.items()[i]->GetText() != items[i]->GetText())
            __builtin_trap();
    return 0;
}
