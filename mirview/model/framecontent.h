// What a frame owns besides its record: the typed content (line list, group list, drawing
// object, table, OLE item, HTML placeholder) and the optional attachments (presentation
// settings, record information). The model knows only these interfaces; the subsystems that
// own the concrete classes register their factories here, so a frame can create and read
// them by type without the model depending on those subsystems.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class TCFrame;
class TCPage;
class TCGrapAtt;
class CZelDoc;
struct TCDrawContext;
namespace fw {
class DC;
}

class TCFrameContent {
public:
    virtual ~TCFrameContent() = default;
    virtual void Serialize(fw::Archive& ar) = 0;
    // The content's own check (line list, drawing object kind, table).
    virtual int IsValid() const { return 1; }
    // Sets the content's back links after the frame read it (owner frame, frame id).
    virtual void AttachToFrame(TCFrame& frame) {}
    // Frames the content holds apart from any frame list (a table's cell frames).
    virtual void ForEachPartFrame(const std::function<void(TCFrame&)>& fn) {}
    // A copy made through the content's record takes over what the record does not carry (an
    // embedded item's storage).
    virtual void ShareUnrecordedFrom(const TCFrameContent& source) {}
    // The table id shared by the pieces of a table continued over pages; 0 for others.
    virtual int32_t GetTableId() const { return 0; }
    // Draws the content of a frame whose type has no drawing of its own in frame drawing (tables,
    // OLE items, HTML placeholders); contents that do not draw leave this empty.
    virtual void DrawContent(fw::DC& dc, TCDrawContext& ctx, TCFrame& frame) {}
    // A drawing object rebuilt after a failed read as the default shape of a frame type, from
    // points relative to the frame's top-left; returns false when it cannot.
    virtual bool RebuildDefault(int type, const std::vector<TPoint>& points, int32_t rounding,
                                const TCGrapAtt& defaults)
    {
        return false;
    }
};

// An object that follows a frame or page record and is read and written by its own subsystem
// (presentation settings, record information, header and footer settings, wrap arrays).
class TCModelAttachment {
public:
    virtual ~TCModelAttachment() = default;
    virtual void Serialize(fw::Archive& ar) = 0;
    // Presentation settings at their defaults are not written.
    virtual bool IsDefault() const { return false; }
    // Presentation settings take the frame's id after they were read.
    virtual void SetFrameId(int32_t id) {}
};

// Factories the owning subsystems register. Each returns null when it cannot make the object.
struct TCFrameFactories {
    using ContentFactory = std::function<std::unique_ptr<TCFrameContent>(int type)>;
    using ShapeFactory = std::function<std::unique_ptr<TCGrapAtt>(uint32_t tag)>;
    using FrameFactory = std::function<std::unique_ptr<TCFrame>()>;
    using AttachmentFactory = std::function<std::unique_ptr<TCModelAttachment>()>;
    // Invisible rounded rectangle (0,0)-(w,h) that repairs a drawing frame without content.
    using RepairFactory = std::function<std::unique_ptr<TCFrameContent>(int32_t width, int32_t height)>;

    // Content of the types the model does not build itself (drawing objects, OLE items,
    // tables, HTML placeholders).
    ContentFactory content;
    // Auto-shapes by element tag (0x11010b00 to 0x11010b05).
    ShapeFactory shape;
    // Picture frames (flags bit 15 in the record).
    FrameFactory pictureFrame;
    // Presentation settings and record information.
    AttachmentFactory presentation;
    AttachmentFactory recordInfo;
    RepairFactory repairDrawing;
    // The image store binding of a picture frame read from a document.
    std::function<void(TCFrame&, CZelDoc*)> bindPicture;
};

// The program's factories; the model reads them, subsystems fill them in at start-up.
TCFrameFactories& FrameFactories();
