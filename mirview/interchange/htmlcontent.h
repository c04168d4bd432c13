// The content of an HTML element frame (frame type 23): HTML the document cannot show as its own
// content (object, embed, applet, iframe, marquee, scripts) kept as its tag, attributes and inner
// text, so that it is saved and written back unchanged and never run. Drawn as a grey box
// labelled with the tag, or, for embedded objects, as a framed picture.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "model/framecontent.h"

struct TRect;

class TCHtmlContent : public TCFrameContent {
public:
    static constexpr uint32_t kTag = 0x11012001;
    static constexpr uint32_t kFixedSize = 10;
    // Bit 0: the frame stands for an end tag.
    static constexpr uint16_t kEndTag = 1;
    // The placeholder picture of embedded objects.
    static constexpr unsigned kObjectBitmap = 11111;

    // Null strings stand for the record's absent ones (length 0).
    uint16_t flags = 0;
    QString tagText;
    QString innerText;
    std::vector<std::pair<QString, QString>> pairs;

    void SetHtml(const QString& text) { tagText = text; }
    void SetSecondText(const QString& text) { innerText = text; }
    std::unique_ptr<TCHtmlContent> Clone() const { return std::make_unique<TCHtmlContent>(*this); }

    // Reads or writes record 0x11012001. A record whose lengths do not add up to its tail is
    // refused with fw::ArchiveException (the element has been read past).
    void Serialize(fw::Archive& ar) override;
    int IsValid() const override { return !tagText.isNull() ? 1 : 0; }
    void DrawContent(fw::DC& dc, TCDrawContext& ctx, TCFrame& frame) override;

    // The record's fixed part and tail.
    void Write(std::vector<uint8_t>& fixed, std::vector<uint8_t>& tail) const;
    // False (the content unchanged) for a damaged record.
    bool Read(const std::vector<uint8_t>& fixed, const std::vector<uint8_t>& tail);

    // The label the box shows: the tag, with "/" before an end tag's.
    QString Label() const;
    // Draws at a device rectangle with the zoom and resolutions given (nothing on a printer).
    void DrawEmbedPlaceholder(fw::DC& dc, const TRect& rect, const TCDrawContext& ctx) const;
};

// Chains the type-23 content onto the frame content factory; once, at start-up.
void RegisterHtmlContentFactory();
