// The preview pane of the open dialog: for a chosen file it reads the document's summary
// information and preview picture and paints the picture fitted into the pane, or a line of text
// (the version's name, or why nothing could be read). The open dialog reads the summary texts
// for its own fields. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QFrame>
#include <QImage>
#include <QString>

class QScrollBar;

class CPropViewCtrl : public QFrame {
public:
    // The summary texts, in order.
    enum SummaryText {
        kTitle,
        kSubject,
        kAuthor,
        kKeywords,
        kComments,
        kTemplate,
        kLastAuthor,
        kRevision,
        kEditTime,
        kLastPrinted,
        kCreated,
        kLastSaved,
        kPageCount,
        kWordCount,
        kCharCount,
        kSummaryCount
    };
    // Scroll codes of the vertical bar.
    enum ScrollCode { kLineUp, kLineDown, kPageUp, kPageDown, kThumbPosition, kThumbTrack, kTop, kBottom };

    explicit CPropViewCtrl(QWidget* parent = nullptr);

    // Reads the file's version, summary and picture, and repaints. A path with a double quote
    // in it is ignored.
    void LoadFile(const QString& path);
    // Paints the picture fitted into the rectangle, or the message centred.
    virtual void Draw(QPainter& painter, const QRect& rect);
    void OnVScroll(int code, int thumb);

    // The version name of the file, or the reason nothing was read; the string id it came from
    // (0 for a version name, or nothing).
    const QString& Message() const { return m_message; }
    int MessageId() const { return m_messageId; }
    const QString& Summary(SummaryText which) const { return m_summary[which]; }
    const QString& AppName() const { return m_appName; }
    const QString& SecurityText() const { return m_security; }
    bool HasPicture() const { return !m_picture.empty(); }
    // The picture's place in the rectangle (empty without a picture or bounds).
    QRect PicturePlace(const QRect& rect) const;
    int ScrollPosition() const { return m_scrollPos; }
    QScrollBar* ScrollBar() const { return m_scrollBar; }

    // The old-format preview of versions 5 and 6: the comment text and (version 6) the picture
    // bytes, each read only where the file holds them.
    static bool ReadOldFormatPreview(const QString& path, int version, std::vector<uint8_t>* picture, QString* comments);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetMessage(int stringId);
    // A message was set (a string id counts even while its text is empty).
    bool HasMessage() const { return m_messageId != 0 || !m_message.isEmpty(); }

    int m_scrollPos = 0;
    QImage m_cache;
    bool m_cacheValid = false;
    QString m_message;
    int m_messageId = 0;
    QString m_summary[kSummaryCount];
    std::vector<uint8_t> m_picture;
    QString m_appName;
    QString m_security;
    QScrollBar* m_scrollBar = nullptr;
};

// Scales the rectangle to fit the bounds (the smaller ratio, at least 1 x 1) and centres it there.
void FitRectangle(const QRect& bounds, QRect& rect);
