// Hyperlinks and HTML containers in the text. Following a link, its picture frame and the import's
// closing of a link come with the editing engine and the view; here are the records and data.
#pragma once

#include <array>
#include <functional>

#include <QPoint>

#include "fields/field.h"

// What following a link needs of the application; unset, no link opens (a beep).
struct TCHyperlinkServices {
    // Opens the target of a document, web or mail link (kinds 1, 2, 4) from the document, goes
    // to the bookmark and notes the visit in the link history; false when nothing opened.
    std::function<bool(CZelDoc* from, const QString& address, uint32_t kind, const QString& target)> navigate;
    // Shows a note link's text and author beside the screen point, modal.
    std::function<void(const QString& note, const QString& author, QPoint at)> showNote;
};
TCHyperlinkServices& HyperlinkServices();

// Frame target names, in the order the HTML interchange indexes them.
extern const std::array<const char*, 4> kHyperFrameTargets;

// A link. Remains: the picture frame (LoadPicture, the picture half of ReplaceResult), closing an
// imported link.
class TCField_Hyper : public TCField {
public:
    static constexpr uint32_t kFixedSize = 16;
    static constexpr int kReadFailedMessage = 9689;
    enum LinkKind : uint32_t { kDocument = 1, kWeb = 2, kNote = 3, kMail = 4, kPageTop = 5 };

    explicit TCField_Hyper(CZelDoc* doc = nullptr);
    TCField_Hyper(CZelDoc* doc, uint32_t kind, const QString& shown, const QString& address,
                  const QString& picturePath, const QString& target);
    // Stores the link (file addresses of kinds other than web and note as local paths; a note's
    // target is its author, the user's login name in brackets) and computes the result.
    bool Set(uint32_t kind, const QString& shown, const QString& address, const QString& picturePath,
             const QString& target);
    // Writes the picture frame id and path only when the archive's document holds that frame.
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    bool WantsMarkFlag80() const override { return true; }
    uint32_t GetShadeColor() const override { return kNoFieldColor; }
    uint32_t GetTextColor() const override { return FieldColorOptions().hyperlink; }
    int GetStorageSize() const override;
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;
    // The caret entered the link: follows it in mouse mode 0, or in text mode (1) while Ctrl is
    // held; in text mode without Ctrl the answer is the forced flag.
    int OnActivate(TCViewInterface* view, TCCaret* caret, int force) override;
    // Runs no script.
    int OnDeActivate(TCViewInterface*) override
    {
        ClearActivations();
        return 1;
    }
    // The HTML import closes the link it opened with InsertImportedField: the end mark goes in at
    // (line, index) and the text back to the start mark becomes the link's result and shown text.
    bool FinishImport(CZelDoc* doc, TCLine* line, int index);
    // Opens the target (a note shows at the point); beeps and answers false when nothing opened.
    bool FollowLink(CZelDoc* doc, QPoint at);
    // The result becomes the shown text.
    void Compute();

    uint32_t m_linkKind = kDocument;
    uint32_t m_pictureFrameId = 0; // 0: no picture
    QString m_shownText;
    QString m_picturePath;
    QString m_address; // file, web or mail address, or the note's text
    QString m_target;  // bookmark to go to, or "[author]" of a note

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};

// Whether HTML containers show; program-wide, on at start.
bool& HTMLContainersVisible();

// A piece of HTML text shown or hidden as a whole. Remains: Update in the text.
class TCField_HTMLContainer : public TCField {
public:
    static constexpr uint32_t kFixedSize = 8;
    static constexpr int kReadFailedMessage = 9690;
    static constexpr uint16_t kShowAlways = 0x1;
    static constexpr uint16_t kHideAlways = 0x2;
    static constexpr uint16_t kNoLeadingText = 0x4;

    explicit TCField_HTMLContainer(CZelDoc* doc = nullptr);
    void SerializeElement(fw::Archive& ar, tagELEMENTHEADER* e) override;
    int GetStorageSize() const override;
    int Update(TCZelOp* op, TCLine* line, int index, int undo) override;

    // Stores the three and computes the result.
    void Set(const QString& html, const QString& leading, uint16_t flags);
    // The result from the flags and the program-wide switch.
    void Compute();

    uint16_t m_flags = 0;
    QString m_html;
    QString m_leading;

protected:
    int ReadFailedMessage() const override { return kReadFailedMessage; }
};
