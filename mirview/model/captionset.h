// Caption settings: one TCCapEnv per caption label (label text, brackets, numbering style and
// start, chapter numbering from headings of an outline level), kept by the document's
// typesetting settings in a TCCapEnvArray, and their storage records. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

namespace fw {
class Archive;
}
class CZelDoc;
class TCFrame;

class TCCapEnv {
public:
    static constexpr uint32_t kTag = 0x11010d03;
    static constexpr int kReadFailedMessage = 9622;

    TCCapEnv() = default;

    void SetName(const QString& label) { m_label = label; }
    const QString& GetName() const { return m_label; }
    // Opening and closing bracket of the bracket code (empty for 0 and unknown codes).
    QString GetOpenBracket() const;
    QString GetCloseBracket() const;
    // The separator after a chapter number.
    QString GetChapterSeparator() const;
    // A caption field's text: bracket, label, space, chapter text when chapter numbering is on,
    // the stored value plus the start number in the number style, bracket, space.
    QString FormatCaptionText(int storedValue, const QString& chapterText) const;
    // Gives every caption of the label its number and title, containers page by page, top to
    // bottom and left to right (fields/captionnumbers.cpp); the field updates record undo with
    // the flag.
    void RenumberCaptions(CZelDoc* doc, int updateFlag) const;
    // The chapter text of a caption: the number of the nearest numbered heading of the chapter
    // level before it and the separator; "0" and the separator when there is none.
    QString GetChapterNumber(CZelDoc* doc, const TCFrame* caption) const;

    // Element 0x11010d03 with the label as its tail. A record that cannot be read shows message
    // 9622 and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    uint32_t m_id = 0;
    QString m_label;
    uint8_t m_bracket = 0;       // 0 none, 1 (), 2 <>, 3 []
    uint8_t m_numberStyle = 0;   // numbering style code
    uint16_t m_startNumber = 1;
    uint16_t m_further = 0;      // stored and copied
    uint8_t m_chapterNumbering = 0;
    uint8_t m_chapterLevel = 0;
    uint8_t m_chapterSeparator = 0; // 0 "-", 1 "_", 2 ".", 3 ":", 4 ",", 5 "/"
};

class TCCapEnvArray {
public:
    static constexpr uint32_t kTag = 0x11010e00;
    static constexpr int kReadFailedMessage = 9623;

    TCCapEnvArray() = default;
    TCCapEnvArray(const TCCapEnvArray&) = delete;
    TCCapEnvArray& operator=(const TCCapEnvArray&) = delete;

    // The first setting with exactly that label; with create, a new one (next free id) when none.
    TCCapEnv* FindOrAdd(const QString& label, bool create);
    void RemoveByName(const QString& label);
    // The setting with that id; null when none has it.
    TCCapEnv* FindById(uint32_t id) const;
    int GetCount() const { return int(m_settings.size()); }
    TCCapEnv* GetAt(int i) const { return m_settings[size_t(i)].get(); }
    uint32_t GetNextId() const { return m_nextId; }

    // The table element (next free id, count), then each setting. Reading replaces every setting.
    void Serialize(fw::Archive& ar);

private:
    std::vector<std::unique_ptr<TCCapEnv>> m_settings;
    uint32_t m_nextId = 0;
};
