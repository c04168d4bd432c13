// TCFrame: every positioned object of a document (body columns, text boxes, drawing objects,
// pictures, OLE items, tables and cells, note areas, headers, footers, groups, HTML
// placeholders). A frame carries its type, id, rectangle, corner points, z-order and flags, and
// owns its content and attached objects. Frames live in TCFrameList rings; the list links are
// kept here. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/framecontent.h"
#include "model/grapatt.h"
#include "model/modeltypes.h"

namespace fw {
class Archive;
}
class TCFrameList;
class TCPage;
class QString;

class TCLine;
class TCLineList;
class CZelDoc;
struct TCDrawContext;
namespace fw {
class DC;
}

class TCFrame {
public:
    static constexpr uint32_t kTag = 0x11010000;
    static constexpr uint32_t kFixedSize = 124;
    static constexpr int kReadFailedMessage = 9606;
    static constexpr int kContentFailedMessage = 175;
    static constexpr int32_t kNoZOrder = -99999;

    // Type codes.
    enum : uint8_t {
        kSentinel = 0, kGroup = 1, kBodyText = 2, kTextBox = 3, kLine = 4, kRectangle = 5,
        kRoundRect = 6, kEllipse = 7, kPolygon = 8, kArc = 9, kPie = 10, kHtmlShape = 11,
        kOtherText = 12, kOleItem = 14, kTable = 15, kCellText = 16, kFootnoteArea = 18,
        kHeader = 19, kFooter = 20, kConnector = 21, kTextArt = 22, kHtmlPlaceholder = 23,
    };
    // Flags word bits.
    static constexpr uint32_t kFlagLocked = 0x1;
    static constexpr uint32_t kFlagBehindText = 0x2;
    static constexpr uint32_t kFlagPlacementMask = 0x300;
    static constexpr uint32_t kFlagGrowsWithText = 0x1000;
    static constexpr uint32_t kFlagPicture = 0x8000;
    static constexpr uint32_t kFlagSelected = 0x10000;
    static constexpr uint32_t kFlagHyperlink = 0x1000000;

    TCFrame();
    virtual ~TCFrame();
    TCFrame(const TCFrame&) = delete;
    TCFrame& operator=(const TCFrame&) = delete;

    void Reset();
    // Unlinks the frame from its list and destroys it.
    virtual void Delete();

    // Reads or writes the frame as one element with its follow-on objects.
    virtual void Serialize(fw::Archive& ar);
    // Storing: fills and writes e's record and the follow-on objects. Loading: e already holds
    // the 124-byte record; reads the follow-on objects and resolves the page.
    virtual void SerializeRecord(fw::Archive& ar, const std::vector<uint8_t>& record);
    // Registers a frame with record information in its document's merge data, when there is one.
    void RegisterWithMergeData(fw::Archive& ar);
    // Writes the frame's element and its follow-on objects; a picture frame adds its own.
    virtual void StoreRecord(fw::Archive& ar);

    // ---- copies and picture fill (model/framecopy.cpp) ----
    // Copies the other frame's plain fields (type, ids, flags, geometry, anchor, page); the owned
    // objects and the list links stay this frame's own.
    void CopyFrom(const TCFrame& other);
    // Stores the anchor offset, then copies this frame into the target (a new plain frame when
    // none is given), which is returned. A picture frame copies its picture too.
    virtual TCFrame* CopyTo(TCFrame* target);
    // Sets or clears the picture flag (bit 15).
    void SetImageFillFlag(bool on);

    // Type groups.
    static bool IsTextType(int type);
    static bool IsDrawingType(int type);
    bool IsTextBearing() const { return IsTextType(m_type); }
    int GetPlacementMode() const { return int((m_flags & kFlagPlacementMask) >> 8); }
    bool IsFloating() const { return GetPlacementMode() == 0; }
    static uint32_t GetPictureFlagMask() { return kFlagPicture; }

    // Placement and ownership.
    void SetPage(TCPage* page, int flags);
    TCPage* GetPage() const { return m_pagePtr; }
    CZelDoc* GetDocument() const;
    // 0 body, 1 master, 2 web, -1 unplaced or none of them.
    int GetPageKind() const;
    TCFrameList* GetOwnerList() const { return m_ownerList; }

    // Content, made by type on demand by CreateContent.
    virtual TCFrameContent* GetContent();
    TCFrameContent* PeekContent() const { return m_content.get(); }
    // Called when the frame leaves the document into an undo record and when it comes back
    // (picture frames move their image-store use between the document and the history).
    virtual void OnDetachForUndo() {}
    virtual void OnReattachFromUndo() {}
    std::unique_ptr<TCFrameContent> CreateContent(int type);
    void SetContent(std::unique_ptr<TCFrameContent> content);
    std::unique_ptr<TCFrameContent> TakeContent() { return std::move(m_content); }
    // The line list of a text-bearing frame, the member list of a group; null otherwise.
    TCLineList* GetLineList() const;
    TCFrameList* GetGroupList() const;
    // Makes a text-bearing frame's line list exist and own its lines.
    TCLineList* EnsureLineList();

    TCGrapAtt* GetGrapAtt() const { return m_grapAtt.get(); }
    void SetGrapAtt(std::unique_ptr<TCGrapAtt> grapAtt);
    std::unique_ptr<TCGrapAtt> TakeGrapAtt() { return std::move(m_grapAtt); }
    TCModelAttachment* GetPresentation() const { return m_presentation.get(); }
    void SetPresentation(std::unique_ptr<TCModelAttachment> p) { m_presentation = std::move(p); }
    TCModelAttachment* GetRecordInfo() const { return m_recordInfo.get(); }
    void SetRecordInfo(std::unique_ptr<TCModelAttachment> r) { m_recordInfo = std::move(r); }
    // Drops the attached objects without destroying them: another owner has taken them.
    void ReleaseAttachments();

    // Chooses the auto-shape family of a code and gives the shape the frame's rectangle.
    void SetShapeCode(int code);
    static int GetShapeFamily(int code);
    static std::unique_ptr<TCGrapAtt> CreateShapeByTag(uint32_t tag);
    int GetShapeKind() const;

    TCLine* GetFirstLine() const;
    TCLine* GetLastLine() const;
    int32_t GetTableId() const;
    int GetLayerIndex() const;
    int IsValid() const;
    virtual void TakeTextFrom(TCFrame& other);
    int RebuildDrawObject(CZelDoc* doc);

    // Moves the rectangle and the corner points by (dx, dy); members and cells too.
    void OffsetBy(int32_t dx, int32_t dy);
    void SetFrameRect(const TRect& r);

    // ---- geometry and hit testing (model/framegeom.cpp) ----
    // Stores the rectangle; shapes and table borders follow it, corners too when asked.
    void SetFrameRect(const TRect& r, bool updateCorners);
    void SetRect(const TRect& r) { SetFrameRect(r, true); }
    void SetRectCoords(int32_t left, int32_t top, int32_t right, int32_t bottom, bool updateCorners);
    TRect GetOuterRect() const;
    int32_t GetOuterWidth(bool withMargins) const;
    int32_t GetOuterHeight(bool withMargins) const;
    bool IsInsideRect(const TRect& r) const;
    void GetCorners(TPoint out[4]) const;
    void SetCorners(const TPoint in[4]);
    void GetCornerBounds(TRect& out) const;
    void UpdateBoundsFromCorners();
    void ResetCornersFromRect();
    void SetCornersFromRect(const TRect& r);
    void TransformCorners(const TRect& oldBounds, const TRect& newRect);
    double AddRotation(double degrees);
    void Rotate(double degrees, const TPoint* centre);
    void Shear(int mode, int32_t a, int32_t b, const TPoint* anchor);
    void GetRotation(TPoint& origin, double& angle, double& ratio, TPoint& zero) const;
    void MirrorCornersVertically(const TRect& r);
    void MirrorCornersHorizontally(const TRect& r);
    void Scale(float sx, float sy);
    void GetExtentRect(TRect& out, int mode);
    // Handle 0 the centre, 1-4 the corners clockwise from top-left, 5-8 the edge midpoints.
    int GetHandlePoint(int handle, TPoint& out) const;
    int HitTest(void* engine, TPoint pt, int32_t tolerance, int exact);
    int HitTestHandle(TPoint pt, int32_t tolerance);
    int HitTestVertex(TPoint pt, int32_t tolerance);
    // The hit kind a press on edit point `index` reports (10 unless the frame's shape says
    // otherwise).
    int GetEditPointKind(int index) const;
    int HitTestColumn(void* engine, TPoint pt, int32_t tolerance);
    int HitTestTableRow(TCLine* line, TCFrame* column, TPoint pt);
    int IsInsidePage() const;
    int MoveIntoPage();
    int ShrinkIntoPage();
    int CentreOnPage();
    // The view's visible area in page coordinates; null when there is no view or engine.
    int CentreInView(const TRect* visibleArea);
    void FitIntoBodyArea();
    // The shape fill of a frame with a graphic object, for the context's drawing pass.
    void DrawShape(fw::DC* dc, TCDrawContext* ctx);
    // The outline of the frame's drawing object (or of the shape in its graphic-attribute slot)
    // as device polygons of the context: the points of all polygons and one count per polygon,
    // appended; false when there is no outline. Pictures are clipped to it.
    bool GetOutlinePolygons(std::vector<TPoint>& points, std::vector<int32_t>& counts, const TCDrawContext& ctx,
                            bool metafile);

    // ---- anchoring and positioning (model/frameanchor.cpp) ----
    // The text position under the frame's top-left outer corner; 0 when there is none.
    int FindAnchorPosition(TCLine*& line, int& index, bool floating, int flagA, int flagB, int frameSearch);
    int InsertAnchorAtCaret(int skipFloatingAnchors);
    int SetAnchor(TCLine* line, int index);
    int RemoveAnchor();
    int IsAnchorStale();
    void UpdateRelativeOffset();
    void ApplyOffset();
    int GetAnchorOffset(int32_t& x, int32_t& y);
    int StoreAnchorOffset();
    int32_t GetAnchorLineOffsetY();
    void ClipAgainstHeader(TRect& r) const;

    // ---- drawing (view/framedraw.cpp) ----
    // Draws the frame: pass and switch tests, clip test, attributes, then the content by type.
    virtual void Draw(fw::DC* dc, TCDrawContext* ctx);
    // The shadow pass of the graphic attributes (and of a drawing object's content).
    virtual void DrawGraphic(fw::DC* dc, TCDrawContext* ctx, int extra);
    // Graphic attributes and the screen boundary; nothing for a rectangle at the device origin.
    virtual void DrawAttributes(fw::DC* dc, TCDrawContext* ctx, const TRect* deviceRect);
    // Stands in for an object that is not shown: a light outline, a small symbol and the text
    // (word-wrapped; format 0 ends it with an ellipsis). Device units.
    virtual void DrawPlaceholder(fw::DC* dc, const TRect* rect, const QString& text, uint32_t format);
    // What Draw puts on the device once the frame is to be drawn: attributes, record name and
    // content (on the tagging wrapper when the target is a metafile).
    void DrawBody(fw::DC* dc, TCDrawContext* ctx);

    // Record fields (the frame enforces no rule on them).
    int32_t m_page = 0; // page number; the stored page reference
    int32_t m_id = 0;
    int32_t m_ownerFrameId = 0;
    uint8_t m_type = 0;
    uint8_t m_textDirection = 0;
    uint8_t m_basis = 0;
    uint8_t m_reserved = 0;
    uint32_t m_flags = 0;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    TRect m_rect;
    TRect m_margins;
    TRect m_insets;
    TPoint m_corners[4];
    double m_angle = 0;

    // Working state, not stored.
    TPoint m_refPoint;
    void* m_tableCell = nullptr; // the cell that holds a cell frame (table model)
    TCLine* m_anchorLine = nullptr;
    uint16_t m_anchorIndex = 0;
    int32_t m_zOrder = kNoZOrder;
    int32_t m_work[3] = {0, 0, 0};
    int32_t m_anchorOffsetX = 0;
    int32_t m_anchorOffsetY = 0;
    int32_t m_composerFlag = 0;
    int32_t m_work4 = 0;
    int32_t m_predecessorId = 0;
    // Text drawing: the cell text clip (frame rectangle less the left inset) while it is drawn,
    // and whether a paragraph of the frame has a border (found by the shading pass).
    TRect m_cellClip;
    int32_t m_cellClipValid = 0;
    bool m_hasParaBorders = false;

private:
    friend class TCFrameList;
    void ReadFollowOns(fw::Archive& ar, bool presentation, bool recordInfo, bool content);
    void ResolvePage(fw::Archive& ar);

    TCFrame* m_next = this;
    TCFrame* m_prev = this;
    TCFrameList* m_ownerList = nullptr;
    TCPage* m_pagePtr = nullptr;
    std::unique_ptr<TCFrameContent> m_content;
    std::unique_ptr<TCGrapAtt> m_grapAtt;
    std::unique_ptr<TCModelAttachment> m_recordInfo;
    std::unique_ptr<TCModelAttachment> m_presentation;
};
