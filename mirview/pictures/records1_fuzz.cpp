// Reads arbitrary bytes as the records of the image store, the bullet table, the form grid, the
// attachment list and the book-binding list. Byte 0 picks the record. What reads must write back
// and read again to the same bytes; what fails must fail with the user exception and nothing else.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "dialogs/bullet.h"
#include "doctools/attach.h"
#include "doctools/bookbind.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "model/modelprompt.h"
#include "pictures/imgstack.h"
#include "print/forminfo.h"

namespace {

// Puts 12 zero bytes before the data and copies the rest unchanged, so 5 bytes in give 17 out.
// Nothing is compressed; Unpack reverses it by position alone and never looks at the 12 bytes.
bool Pack(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    out.assign(12, 0);
    out.insert(out.end(), in.begin(), in.end());
    return true;
}
bool Unpack(const std::vector<uint8_t>& in, std::vector<uint8_t>& out)
{
    // Exactly 12 bytes is still accepted and yields an empty result.
    if (in.size() < 12)
        return false;
    out.assign(in.begin() + 12, in.end());
    return true;
}

// Turns only the user exception into false; any other exception leaves the fuzz target and ends
// the run. After false the object may be half filled, so callers drop it unused. Bytes left over
// behind the record are not checked.
template <typename T>
bool Read(T& obj, const std::vector<uint8_t>& bytes)
{
    fw::MemFile file(bytes);
    fw::Archive ar(&file, fw::Archive::Load);
    try {
        obj.Serialize(ar);
    } catch (const fw::UserException&) {
        return false;
    }
    return true;
}

template <typename T>
std::vector<uint8_t> Write(T& obj)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    obj.Serialize(ar);
    // The archive is closed before the bytes are taken, so nothing it still holds back is missing
    // from them.
    ar.Close();
    return file.Bytes();
}

// Written bytes read back and write again unchanged; prepare restores what a load leaves to the
// record's users.
template <typename T, typename Prepare>
void RoundTrip(T& obj, Prepare&& prepare)
{
    prepare(obj);
    // The reference is the first written form, not the fuzz input, so input that loads but is
    // spelled differently from what Serialize writes still passes.
    const std::vector<uint8_t> once = Write(obj);
    T back;
    if (!Read(back, once))
        std::abort();
    prepare(back);
    if (Write(back) != once)
        std::abort();
}

void UseImages(TCImgStack& store)
{
    std::vector<std::pair<int32_t, bool>> users;
    for (int i = 0; i < store.GetSize(); ++i) {
        TCImgItem* item = store.GetAt(i);
        users.push_back({item->GetKey(), true});
        HGLOBALMEM image = item->GetImage();
        store.IsDisplayable(item->GetKey(), image);
        uint8_t header[40];
        store.GetImageHeader(item->GetKey(), header);
        std::unique_ptr<TCImgItem> copy = item->Clone(true);
        copy->IsSameImage(*item);
    }
    int32_t missing = 0x7FFF0000;
    RepairImageStack(store, {&missing});
    store.NextFreeKey();
    // The lambda holds its own copy of the users, one per item read, and runs on both the original
    // and the reloaded store, so both rebuild their references from the same list before being
    // written.
    auto rebuild = [users](TCImgStack& s) { s.RebuildReferences(users); };
    RoundTrip(store, rebuild);
}

void UseBullets(TCBulletArray& list)
{
    const int numbers[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < list.GetSize(); ++i) {
        // The levels run from -1 to 9 while the numbers cover indices 0 to 8, so one level beyond
        // each end is tried.
        TCBullet* b = list.GetAt(i);
        QString out;
        for (int level = -1; level <= 9; ++level)
            b->ComposeNumberText(out, level, numbers, true, true);
        b->ComposeAllLevelsText(out, 3);
    }
    list.GetCurrentNumbering();
    if (list.GetSize()) {
        // A copy of entry 0 must be found at index 0, even when later entries equal it; a newly
        // added entry or a later match aborts.
        TCBullet copy;
        copy.CopyFrom(*list.GetAt(0));
        list.current = -1;
        if (list.FindOrAdd(copy) != 0)
            std::abort();
    }
    RoundTrip(list, [](TCBulletArray&) {});
}

void UseFormGrid(TCFormInfo& grid)
{
    for (int32_t y : {-1, 0, 1, 500, 100000}) {
        grid.SnapToRowBoundary(y);
        grid.RowBottomAtOrBelow(y);
        grid.OffsetInRow(y);
    }
    RoundTrip(grid, [](TCFormInfo&) {});
    TCFormInfo copy;
    copy.CopyFrom(grid);
    if (!copy.IsEqual(&grid))
        std::abort();
    // The counts are 16-bit and come from the input, so they can reach 65535; they are cut to 400
    // before the grid is recomputed. The round trip above has already used the uncut values.
    copy.m_columnCount = uint16_t(std::min<int>(copy.m_columnCount, 400));
    copy.m_rowCount = uint16_t(std::min<int>(copy.m_rowCount, 400));
    copy.SetPaper(copy.m_paperWidth, copy.m_paperHeight, uint8_t(copy.m_kind % 8));
    copy.Recompute();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static initialiser runs once per process, ahead of the first Read, so the hooks are in
    // place for every input.
    static const bool quiet = [] {
        SetModelMessageHook([](int, const std::vector<int>&) {});
        ImgEngineHooks().pack = &Pack;
        ImgEngineHooks().unpack = &Unpack;
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // The remainder gives every byte value a record: 7 picks case 2, the form grid.
    switch (data[0] % 5) {
    case 0: {
        TCImgStack store;
        if (Read(store, bytes))
            UseImages(store);
        break;
    }
    case 1: {
        TCBulletArray list;
        if (Read(list, bytes))
            UseBullets(list);
        break;
    }
    case 2: {
        TCFormInfo grid;
        if (Read(grid, bytes))
            UseFormGrid(grid);
        break;
    }
    case 3: {
        TCAttachArray list;
        if (Read(list, bytes)) {
            list.CountAttachments();
            RoundTrip(list, [](TCAttachArray&) {});
        }
        break;
    }
    case 4: {
        TCBookBindArray list;
        if (Read(list, bytes))
            RoundTrip(list, [](TCBookBindArray&) {});
        break;
    }
    }
    return 0;
}
