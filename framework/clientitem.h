// The framework's container item: one embedded object of a document, as the document file keeps
// it. An item has a number in its document, a draw aspect, an item type and a state, and the
// object's own storage, a storage named after the item number in the document's root storage.
//
// No object server runs on this system: the item never loads or activates its object. It keeps
// the storage it read, byte for byte, and writes it back into the next file, so documents keep
// their objects through an open and a save. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "framework/storage/compoundfile.h"

namespace fw {

class Document;

// A copy in memory of a storage and everything below it: the class id, and each element with its
// name (streams with their bytes, storages with their own copy). Shared between the copies of an
// item; never changed once made.
struct StorageImage {
    struct Entry {
        QString name;
        ElementType type = ElementType::Stream;
        std::vector<uint8_t> bytes;                // streams
        std::shared_ptr<const StorageImage> child; // storages
    };
    ClassId classId{};
    std::vector<Entry> entries;

    // Reads the storage whole. Storages nested deeper than kMaxDepth are refused as damage
    // (FileException InvalidFile); the compound file's own errors pass through.
    static std::shared_ptr<const StorageImage> Read(Storage& from);
    // Writes every element into the (new, empty) storage and gives it the class id.
    void Write(Storage& to) const;
    static constexpr int kMaxDepth = 32;
};

class ClientItem {
public:
    // Item states.
    enum : int { kEmptyState = 0, kLoadedState = 1, kOpenState = 2, kActiveState = 3, kActiveUIState = 4 };
    // Item types.
    enum : uint16_t { kLinkItem = 1, kEmbeddedItem = 2, kStaticItem = 3 };
    // Draw aspects.
    static constexpr uint32_t kAspectContent = 1;
    static constexpr uint32_t kAspectIcon = 4;

    ClientItem() = default;
    virtual ~ClientItem();
    ClientItem(const ClientItem&) = delete;
    ClientItem& operator=(const ClientItem&) = delete;

    Document* GetDocument() const { return m_document; }
    int GetItemState() const { return m_itemState; }
    // An item of this system is never in place active: its object cannot be activated here.
    bool IsInPlaceActive() const { return m_itemState == kActiveState || m_itemState == kActiveUIState; }

    // "Embedding <item number>", the name of the item's storage in the document's root storage.
    QString GetItemStorageName() const;
    // Reads the item's storage from the root into memory. False when the root has no element of
    // that name (the item then has no storage); a storage that cannot be read throws.
    bool ReadItem(Storage& root);
    // Writes the item's storage into the root under the item's name; nothing when it has none.
    void WriteItem(Storage& root) const;
    bool HasStorage() const { return m_storage != nullptr; }
    const StorageImage* GetStorageImage() const { return m_storage.get(); }
    // A copy of an item shares the original's storage.
    void ShareStorageFrom(const ClientItem& other) { m_storage = other.m_storage; }
    // The object's full user-type name as its storage records it ("\1CompObj"); empty when the
    // item has no storage or the storage does not say.
    QString GetStoredUserType() const;
    // The class id of the item's storage; all zeros without one.
    ClassId GetStoredClassId() const;

    uint32_t m_itemNumber = 0;
    uint32_t m_drawAspect = kAspectContent;
    uint16_t m_itemType = kEmbeddedItem;
    int m_itemState = kEmptyState;
    bool m_monikerAssigned = false;

private:
    friend class Document;
    Document* m_document = nullptr;
    std::shared_ptr<const StorageImage> m_storage;
};

// The user type a "\1CompObj" stream records: the Unicode name when the stream carries one, else
// the ANSI name in the system code page; empty when the stream is damaged or says nothing.
QString ReadCompObjUserType(const std::vector<uint8_t>& stream);

} // namespace fw
