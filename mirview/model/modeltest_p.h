// Test support for the model's record tests: archives over memory, a document whose streams
// live in memory, a message recorder, and small stand-ins for the objects other subsystems
// register (header and footer settings, auto-shapes) so pages and frames can be stored.
#pragma once

#include <QScopedValueRollback>

#include <map>
#include <utility>
#include <vector>

#include <QString>

#include "docfile/zeldoc.h"
#include "docfile/zeldoc_testing.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "model/elementio.h"
#include "model/framecontent.h"
#include "model/grapatt.h"
#include "model/modelprompt.h"
#include "model/page.h"

namespace modeltest {

template <typename F>
std::vector<uint8_t> Store(F&& fn, fw::Document* doc = nullptr)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store, 4096, doc);
    fn(ar);
    ar.Close();
    return file.Bytes();
}

template <typename F>
void Load(const std::vector<uint8_t>& bytes, F&& fn, fw::Document* doc = nullptr)
{
    fw::MemFile file(bytes);
    fw::Archive ar(&file, fw::Archive::Load, 4096, doc);
    fn(ar);
}

// Records every message the model shows while it lives.
class MessageLog {
public:
    MessageLog()
    {
        m_old = SetModelMessageHook([this](int id, const std::vector<int>& args) { shown.emplace_back(id, args); });
    }
    ~MessageLog() { SetModelMessageHook(std::move(m_old)); }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (auto& s : shown)
            ids.push_back(s.first);
        return ids;
    }
    std::vector<std::pair<int, std::vector<int>>> shown;

private:
    ModelMessageHook m_old;
};

// A document whose object streams are byte vectors by name.
class MemDoc : public PlainZelDoc {
public:
    int WriteObjectStream(const QString& name, const std::function<void(fw::Archive&)>& write) override
    {
        streams[name] = Store([&](fw::Archive& ar) { write(ar); }, this);
        return 1;
    }
    int ReadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& read) override
    {
        auto it = streams.find(name);
        if (it == streams.end())
            return 0;
        Load(it->second, [&](fw::Archive& ar) { read(ar); }, this);
        return 1;
    }
    std::map<QString, std::vector<uint8_t>> streams;
};

// One small element with a value: stands in for header/footer settings and other attachments.
class TestAttachment : public TCModelAttachment {
public:
    static constexpr uint32_t kTag = 0x7E570001;
    void Serialize(fw::Archive& ar) override
    {
        if (ar.IsStoring()) {
            fw::RecordBuffer r(4);
            r.U32(0, value);
            WriteModelElement(ar, kTag, r);
            return;
        }
        ModelElement e;
        if (!ReadModelElement(ar, kTag, 4, e))
            FailModelRead(1);
        value = e.View().U32(0);
    }
    bool IsDefault() const override { return value == 0; }
    void SetFrameId(int32_t id) override { frameId = id; }
    uint32_t value = 7;
    int32_t frameId = 0;
};

// An auto-shape: graphic attributes plus its code, with a text area inset by 100 on each side.
class TestShape : public TCGrapAtt {
public:
    explicit TestShape(uint32_t tag) : m_tag(tag) {}
    void Serialize(fw::Archive& ar) override
    {
        TCGrapAtt::Serialize(ar);
        if (ar.IsStoring()) {
            fw::RecordBuffer r(4);
            r.I32(0, code);
            WriteModelElement(ar, 0x7E570002, r);
            return;
        }
        ModelElement e;
        if (!ReadModelElement(ar, 0x7E570002, 4, e))
            FailModelRead(2);
        code = e.View().I32(0);
    }
    uint32_t GetShapeTag() const override { return m_tag; }
    int GetShapeCode() const override { return code; }
    void SetupShape(int c, const TRect&) override { code = c; }
    TRect GetTextRect(const TRect& r) const override { return {r.left + 100, r.top + 100, r.right - 100, r.bottom - 100}; }
    int code = 0;

private:
    uint32_t m_tag;
};

// Installs the stand-ins for a test, and nothing else of what the program registers, and restores
// what was registered before.
class ScopedFactories {
public:
    ScopedFactories()
    {
        FrameFactories() = {};
        PageFactories() = {};
        PageFactories().headerFooter = [] { return std::make_unique<TestAttachment>(); };
        FrameFactories().shape = [](uint32_t tag) { return std::make_unique<TestShape>(tag); };
        FrameFactories().presentation = [] { return std::make_unique<TestAttachment>(); };
    }

private:
    QScopedValueRollback<TCFrameFactories> m_frame{FrameFactories()};
    QScopedValueRollback<TCPageFactories> m_page{PageFactories()};
};

} // namespace modeltest
