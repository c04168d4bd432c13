// The document's list of named scripts: each entry joins a name to an item that holds either the
// script's source bytes (kept inside the document) or a reference to a script file or procedure
// outside it. Stored in the "Attribute" stream as one list record followed by one record per item.
// Used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

namespace fw {
class Archive;
}

class TCScriptItem {
public:
    static constexpr uint32_t kTag = 0x11011f01;
    static constexpr uint32_t kFixedSize = 12;
    static constexpr int kIdsReadFailed = 9613;

    TCScriptItem() = default;
    ~TCScriptItem() { ReleaseContent(); }
    TCScriptItem(const TCScriptItem&) = delete;
    TCScriptItem& operator=(const TCScriptItem&) = delete;

    // Writes or reads record 0x11011f01; a record that cannot be read shows its message and ends
    // the read with fw::UserException.
    void Serialize(fw::Archive& ar);
    void ReleaseContent() { m_content.clear(); m_content.shrink_to_fit(); }
    // The file's bytes as they are; an unreadable file leaves the item without content.
    void LoadFromFile(const QString& path);
    // Writes the content without its trailing zero bytes; false without content or on any failure.
    bool SaveToFile(const QString& path) const;

    bool HasContent() const { return !m_content.empty(); }
    const std::vector<uint8_t>& GetContent() const { return m_content; }
    void SetContent(std::vector<uint8_t> bytes) { m_content = std::move(bytes); }

    QString m_name;
    QString m_freeText;
    QString m_typeText; // "E": an outside script file; "S": a procedure name; neither: the content

private:
    std::vector<uint8_t> m_content;
};

class TCScriptList {
public:
    static constexpr uint32_t kTag = 0x11011f00;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kIdsReadFailed = 9612;
    // Stored lengths are 16-bit byte counts, so a text holds at most this many code units.
    static constexpr int kMaxTextUnits = 32767;

    enum Kind { kContent = 0, kOutsideFile = 1, kProcedure = 2 };

    TCScriptList() = default;
    TCScriptList(const TCScriptList&) = delete;
    TCScriptList& operator=(const TCScriptList&) = delete;

    void Serialize(fw::Archive& ar);
    int GetCount() const { return int(m_entries.size()); }
    // The number of entries after the addition, or -1 when the item cannot be made.
    int AddScript(const QString& name, const QString& freeText, const QString& source, const QString& typeText,
                  int kind);
    // The number of entries left, or -1 when no entry has the name.
    int RemoveScript(const QString& name);
    // Walking the items: the first position (-1 when empty), then GetNextItem until it is -1.
    int GetFirstPosition() const { return m_entries.empty() ? -1 : 0; }
    TCScriptItem* GetNextItem(int& pos) const;
    QString GetPathAt(int index) const;
    bool SaveScriptToFile(const QString& name, const QString& path) const;
    // What the script runner is to run for a name; false when the name is neither reserved nor
    // listed. A kind-0 item is written to a fresh temporary ".SBL" file which the caller deletes.
    bool ResolveScript(const QString& name, QString& path, int& kind) const;

private:
    struct Entry {
        QString name;
        QString path;
        std::unique_ptr<TCScriptItem> item;
    };
    const Entry* Find(const QString& name) const;
    std::vector<Entry> m_entries;
};
