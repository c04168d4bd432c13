// The hyperlink windows: the link dialog (template 376) that edits a link's kind, shown text,
// picture, address and bookmark; the quick link dialog (659); the recent web addresses (657);
// and the tip (9972) that shows a link's title and address near the mouse. They gather and show
// values; the callers make and follow the links.
#pragma once

#include <functional>

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QWidget>

class CZelDoc;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class HyperlinkDialog : public QDialog {
public:
    static constexpr int kTemplateId = 376;
    enum Kind { kDocument = 1, kWeb = 2, kMail = 3 };
    static constexpr unsigned kIdsCurrentDocument = 9648;
    static constexpr unsigned kIdsNothingShown = 9654;
    // The dialog's kind 3 is the field's mail link, which the field numbers 4 (its 3 is a note).
    static uint32_t LinkKindOf(int dialogKind) { return dialogKind == kMail ? 4u : uint32_t(dialogKind); }
    static int DialogKindOf(uint32_t linkKind) { return linkKind == 4 ? int(kMail) : linkKind == 2 ? int(kWeb) : int(kDocument); }

    // doc is the active document (the one an empty path or string 9648 means).
    explicit HyperlinkDialog(CZelDoc* doc, QWidget* parent = nullptr);

    // Set before running, read after OK.
    int kind = kDocument;
    QString shownText;
    QString picturePath;
    QString address;
    QString bookmark;

    // How another document is opened for listing its bookmarks (and closed again); unset, through
    // the application's own unseen open.
    std::function<CZelDoc*(const QString& path)> openForListing;
    std::function<void(CZelDoc*)> closeAfterListing;

    int exec() override;
    void accept() override;
    void SetKind(int newKind);
    // The bookmark names listed (tests).
    QStringList ListedBookmarks() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetUpControls();
    void StoreCurrentKind();
    void BuildBookmarkList();

    CZelDoc* m_doc;
    QString m_documentPath, m_webAddress, m_mailAddress;
    QString m_lastListed = QStringLiteral("|");
    bool m_listed = false;
    bool m_prepared = false;
    QRect m_historyRect;
    QRadioButton* m_kinds[3] = {};
    QLineEdit* m_shown = nullptr;
    QLineEdit* m_picture = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_mail = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_pick = nullptr;
    QComboBox* m_bookmarks = nullptr;
    QListWidget* m_history = nullptr;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
};

class QuickLinkDialog : public QDialog {
public:
    static constexpr int kTemplateId = 659;
    static constexpr unsigned kIdsNoText = 9656;
    static constexpr unsigned kIdsProposedText = 9743;
    explicit QuickLinkDialog(QWidget* parent = nullptr);
    QString shownText;
    QString address;
    int exec() override;
    void accept() override;
    void Prepare();

private:
    QLineEdit* m_shown = nullptr;
    QLineEdit* m_address = nullptr;
    bool m_prepared = false;
};

// The recent web addresses of the link history (given oldest first), newest first; after OK the
// one chosen.
class LinkHistoryDialog : public QDialog {
public:
    static constexpr int kTemplateId = 657;
    explicit LinkHistoryDialog(const QStringList& history, QWidget* parent = nullptr);
    QString address;
    void accept() override;

private:
    QListWidget* m_list = nullptr;
};
// Template 657 through the dialog runner (start-up).
void RegisterLinkHistoryDialog();

// The link tip: a yellow popup below a point that grabs the mouse and closes on a click or on
// any key but Ctrl.
class LinkTipWindow : public QWidget {
public:
    static constexpr int kTemplateId = 9972;
    static constexpr unsigned kIdsUntitled = 9655;
    static constexpr int kBand = 22;
    // The glyph at the head of the band.
    static constexpr unsigned kGlyphBitmap = 724;
    LinkTipWindow();
    QPoint point;
    QString title;
    QString address;
    // Sizes and places the window for the point within the screen's available area.
    void Place(const QRect& screen);
    // Shows it, grabs the mouse and waits until it closes.
    void Run();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
