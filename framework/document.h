// The framework's document role: what archives and view-update hints need of a document.
// CZelDoc derives from it; the framework knows nothing more about documents.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QString>

namespace fw {

class ClientItem;
class Storage;

// What the object of a view-update hint is; views dispatch on it.
enum class HintKind : uint8_t { None, Frame, Page, PageArray, EmbeddedItem };
struct UpdateHint {
    HintKind kind = HintKind::None;
    void* object = nullptr;
};

class Document {
public:
    virtual ~Document();

    // A view's share of the document: it receives the update hints.
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void OnUpdate(Listener* sender, intptr_t hint, const UpdateHint& object) = 0;
    };

    void AddListener(Listener* l) { m_listeners.push_back(l); }
    void RemoveListener(Listener* l) { std::erase(m_listeners, l); }
    // Tells every listener but the sender what changed.
    void UpdateAllViews(Listener* sender, intptr_t hint = 0, UpdateHint object = {})
    {
        for (Listener* l : std::vector<Listener*>(m_listeners))
            if (l != sender)
                l->OnUpdate(sender, hint, object);
    }
    const std::vector<Listener*>& GetListeners() const { return m_listeners; }

    bool IsModified() const { return m_modified; }
    // The framework's own modified mark (documents may override their SetModifiedFlag).
    void SetModifiedMark(bool modified = true) { m_modified = modified; }

    const QString& GetPathName() const { return m_pathName; }
    void SetPathNameOnly(const QString& path) { m_pathName = path; }
    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

    // Embedded items (framework/clientitem.cpp). The document lists its items without owning
    // them; an item leaves the list when it dies, and items that outlive the document forget it.
    void AddItem(ClientItem* item);
    void RemoveItem(ClientItem* item);
    const std::vector<ClientItem*>& GetItems() const { return m_items; }
    // The number for a new item; loading raises it above every number read.
    uint32_t GetNewItemNumber() { return m_nextItemNumber++; }
    uint32_t GetNextItemNumber() const { return m_nextItemNumber; }
    void RaiseNextItemNumber(uint32_t number)
    {
        if (number >= m_nextItemNumber)
            m_nextItemNumber = number + 1;
    }
    // The root storage that items read their storages from and write them into, while a load or
    // a save runs; null otherwise.
    virtual Storage* GetItemRootStorage() const { return nullptr; }

private:
    std::vector<ClientItem*> m_items;
    uint32_t m_nextItemNumber = 1;
    std::vector<Listener*> m_listeners;
    bool m_modified = false;
    QString m_pathName;
    QString m_title;
};

} // namespace fw
