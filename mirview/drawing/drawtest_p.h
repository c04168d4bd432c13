// Test support for the drawing-object and auto-shape record tests: archives over memory and a
// recorder of the messages the record readers show.
#pragma once

#include <memory>
#include <vector>

#include "framework/archive.h"
#include "framework/file.h"
#include "model/modelprompt.h"

namespace drawtest {

template <typename F>
std::vector<uint8_t> Store(F&& fn)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store, 4096, nullptr);
    fn(ar);
    ar.Close();
    return file.Bytes();
}

template <typename F>
void Load(const std::vector<uint8_t>& bytes, F&& fn)
{
    fw::MemFile file(bytes);
    fw::Archive ar(&file, fw::Archive::Load, 4096, nullptr);
    fn(ar);
}

// Stores the object and reads it into a new T.
template <typename T, typename O>
std::unique_ptr<T> RoundTrip(O& o)
{
    auto back = std::make_unique<T>();
    Load(Store([&](fw::Archive& ar) { o.Serialize(ar); }), [&](fw::Archive& ar) { back->Serialize(ar); });
    return back;
}

// The string ids of the messages shown while it lives.
class Messages {
public:
    Messages() { m_old = SetModelMessageHook([this](int id, const std::vector<int>&) { ids.push_back(id); }); }
    ~Messages() { SetModelMessageHook(std::move(m_old)); }
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;
    std::vector<int> ids;

private:
    ModelMessageHook m_old;
};

} // namespace drawtest
