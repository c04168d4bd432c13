// CLabel: one sheet of labels for label merge: its number, name, the sheet's size and the counts
// and measures of the labels on it. A label document keeps one, stored as one element; the
// definitions come from the label catalogue "VENLABEL.INI", one comma-separated value per label
// product, and a definition can be saved to a file of its own.
#pragma once

#include <array>
#include <cstdint>

#include <QString>

namespace fw {
class Archive;
}
class CZelDoc;

class CLabel {
public:
    static constexpr uint32_t kTag = 0x11011e00;
    static constexpr uint32_t kFixedSize = 52;
    static constexpr int kIdsReadFailed = 9035;
    static constexpr int kIdsCreateFailed = 9036;
    static constexpr int kFieldCount = 18;
    // The catalogue reader gives at most this many characters of a value.
    static constexpr int kMaxDefinitionLength = 701;

    // Kind 1 after a definition was parsed (a label sheet); 0 on a new label.
    bool IsLabelSheet() const { return m_kind == 1; }
    // Takes the 18 comma-separated fields of a catalogue value; missing fields read as empty text.
    void ParseDefinition(const QString& line);
    // Every member of the other definition, both texts included.
    void CopyFrom(const CLabel& other);
    // Stores this label alone into a new file; shows message 9036 and returns false when the file
    // cannot be created.
    bool SaveToFile(const QString& path) const;
    // Writes or reads the element; a record that cannot be read shows message 9035 and ends the
    // read with fw::UserException.
    void Serialize(fw::Archive& ar);
    // The sheet width and height in inches.
    float GetSheetWidth() const { return m_values[4]; }
    float GetSheetHeight() const { return m_values[5]; }

    int32_t m_kind = 0;
    uint8_t m_number = 0;
    QString m_name;
    uint8_t m_byteA = 0;
    uint8_t m_byteB = 0;
    uint8_t m_byteC = 0;
    uint8_t m_byteD = 0;
    uint8_t m_byteE = 0;
    uint8_t m_byteF = 0; // neither stored nor copied
    // Values 1 to 10 (definition fields 5, 6, 9 to 14, 17, 18).
    std::array<float, 10> m_values{};
    QString m_second;
};

// The value of a key in a section of the label catalogue file at `path` ("" when there is none).
QString ReadLabelCatalogValue(const QString& path, const QString& section, const QString& key);
// The label catalogue of the shared data folder ($XDG_DATA_DIRS/mirview/VENLABEL.INI); empty when
// none is installed.
QString LabelCatalogPath();

// Label pages hold only text boxes: every body page loses its body regions and body frames.
// False (nothing changed) when a page has no body frame list.
bool RemoveLabelPageBodies(CZelDoc* doc);
