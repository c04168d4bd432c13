// Record information a frame can carry: a small named record (number, name, text, picture and two
// further strings, with the size, colour and alignment its text is shown with). It is stored as
// the element after the frame's record; automation and an outside editor fill it in.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "model/framecontent.h"

namespace fw {
class Archive;
class DC;
}
class CZelDoc;

class TCFrameRecInfo : public TCModelAttachment {
public:
    static constexpr uint32_t kTag = 0x11012200;
    static constexpr uint32_t kFixedSize = 72;
    static constexpr uint16_t kRecordSize = 88;
    static constexpr int kNameUnits = 20;
    static constexpr int kReadFailedMessage = 513;
    // Content flags.
    static constexpr uint8_t kHasText = 0x1;
    static constexpr uint8_t kHasPicture = 0x2;
    // Option bits.
    static constexpr uint8_t kDialogSwitch = 0x1;
    static constexpr uint8_t kContentSetMark = 0x4; // cleared whenever a text or picture is set
    static constexpr uint8_t kPictureNotStored = 0x10;

    TCFrameRecInfo() { Reset(); }

    // Everything zero but the record size 88, content flags 1 and option bits 1; no buffers.
    void Reset();
    // Drops the text, picture and strings, then Reset.
    void Free() { Reset(); }
    std::unique_ptr<TCFrameRecInfo> Clone() const { return std::make_unique<TCFrameRecInfo>(*this); }
    // Keeps at most the first 20 characters.
    void SetName(const QString& name);
    QString GetName() const;
    // The text without its terminating zero.
    QString GetText() const;

    // Stretches the picture (a packed DIB) over the rectangle; nothing without a readable picture.
    void DrawPicture(fw::DC& dc, const TRect& rect) const;
    // The picture, then the text in its colour, size and alignment, inside the frame's device
    // rectangle (frame drawing; defined with it).
    void Draw(fw::DC* dc, const TRect* deviceRect) const;

    // Writes the fixed part and the text, picture and strings end to end in the tail. Reading
    // shows message 513 and throws fw::UserException for a missing or damaged fixed part; a tail
    // too short for a part drops that part and the ones after it.
    void Serialize(fw::Archive& ar) override;

    uint16_t m_recordSize = kRecordSize;
    int16_t m_number = 0;
    std::array<uint16_t, kNameUnits + 1> m_name{};
    uint8_t m_contentFlags = kHasText;
    int16_t m_keptValue = 0;
    uint8_t m_dialogValue = 0;
    uint8_t m_optionBits = kDialogSwitch;
    uint8_t m_changed = 0;
    uint8_t m_keptByte = 0;
    uint32_t m_textColour = 0; // 0xFFFFFFFF keeps the attribute's colour
    int16_t m_fontSize = 0;     // twips; 0 keeps the attribute's sizes
    uint8_t m_alignment = 0;    // low nibble horizontal (1, 2, 4), high nibble vertical (0x10, 0x40, 0x20)
    uint8_t m_keptByte2 = 0;
    // Lengths as stored (UTF-16 units, picture in bytes); a buffer may be missing or longer.
    uint16_t m_textLength = 0;
    std::vector<uint16_t> m_text;
    uint16_t m_pictureSize = 0;
    std::vector<uint8_t> m_picture; // a packed DIB
    uint16_t m_secondLength = 0;
    std::vector<uint16_t> m_second;
    uint16_t m_thirdLength = 0;
    std::vector<uint16_t> m_third;
};

// Setters of automation: 0 when the document or the record is missing, or when the text or
// picture is longer than its 16-bit length can hold; else 1.
int SetRecInfoAttributes(CZelDoc* doc, TCFrameRecInfo* rec, int16_t fontSize, uint32_t colour, uint8_t alignment);
// The stored length counts a terminating zero.
int SetRecInfoText(CZelDoc* doc, TCFrameRecInfo* rec, int length, const char16_t* text);
// The stored size is one byte more than the picture's.
int SetRecInfoPicture(CZelDoc* doc, TCFrameRecInfo* rec, int size, const uint8_t* bytes);
int SetRecInfoTextRaw(CZelDoc* doc, TCFrameRecInfo* rec, int count, const char16_t* text);
int SetRecInfoPictureRaw(CZelDoc* doc, TCFrameRecInfo* rec, int size, const uint8_t* bytes);

// Name, flags, text and picture from the source (the two strings stay). 0 for a missing record.
int CopyRecInfoContent(TCFrameRecInfo* dest, const TCFrameRecInfo* src);
// The whole record with its own copies of every part. 0 for a missing record.
int AssignRecInfo(TCFrameRecInfo* dest, const TCFrameRecInfo* src);

// Lets frames read and make their record information (called once at start-up).
void RegisterFrameRecInfoFactory();
