// The current-format holders and the XP-to-current conversion over arbitrary bytes. Byte 0
// chooses: a current page, an XP page made current, a current frame list, an XP frame list made
// current; whatever reads is written again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "xpconvert.h"

namespace {

int g_answer = 1;
int Answer(const QString&, const QString&, unsigned) { return g_answer; }

template <typename Holder>
bool Read(Holder& holder, const std::vector<uint8_t>& bytes)
{
    fw::MemFile in(bytes);
    try {
        fw::Archive ar(&in, fw::Archive::Load);
        holder.Serialize(ar);
    } catch (const fw::Exception&) {
        return false;
    }
    return true;
}

template <typename Holder>
void Write(Holder& holder)
{
    fw::MemFile out;
    fw::Archive ar(&out, fw::Archive::Store);
    try {
        holder.Serialize(ar);
        ar.Close();
    } catch (const fw::Exception&) {
        // A converted record too large for its length fields is refused, never written wrong.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    DocMigrateServices().messageBox = Answer;
    g_answer = (data[0] & 0x10) ? 2 : 1;
    const std::vector<uint8_t> rest(data + 1, data + size);
    dcmg::TCXpDocument xp;
    dcmg::TC2005Document cur;
    dcmg::XpToCurrent conv(xp, cur);
    switch (data[0] % 4) {
    case 0: {
        dcmg::TC2005Page page;
        if (Read(page, rest))
            Write(page);
        break;
    }
    case 1: {
        dcmg::TCXpPage page;
        if (!Read(page, rest))
            break;
        dcmg::TC2005Page converted;
        conv.Text().m_masterPhase = (data[0] & 0x20) != 0;
        conv.ConvertPage(page, converted, nullptr);
        Write(converted);
        break;
    }
    case 2: {
        dcmg::TC2005FrameList list;
        if (Read(list, rest))
            Write(list);
        break;
    }
    default: {
        auto& list = xp.m_anchoredFrames;
        if (!Read(list, rest))
            break;
        list.m_record.present = true;
        conv.Text().m_bodyAnchors.Add(1, 0);
        conv.DistributeAnchoredFrames();
        Write(cur.m_anchoredFrames);
        break;
    }
    }
    return 0;
}
