#include "dialogs/hyperlinkdialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/filedialog.h"
#include "app/hyperhistory.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "fields/bookmark.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/typeset.h"
#include "pictures/pictureinsert.h"

namespace {

enum : unsigned {
    kDocumentLabel = 9649,
    kBookmarkLabel = 9650,
    kWebLabel = 9651,
    kHistoryLabel = 9652,
    kMailLabel = 9653,
    kTitle = 22767,
    kKindDocument = 22768,
    kKindWeb = 22769,
    kKindMail = 22770,
    kShownLabel = 22771,
    kPictureLabel = 22772,
    kQuickTitle = 22773,
    kAddressLabel = 22774,
    kHistoryTitle = 24503,
};

QString Text(unsigned id) { return fw::LoadResourceString(id); }

// Bookmarks whose names begin with "_" are the program's own.
bool IsUserBookmark(const QString& name) { return !name.isEmpty() && !name.startsWith(u'_'); }

} // namespace

// ---- the link dialog ----------------------------------------------------------------------

HyperlinkDialog::HyperlinkDialog(CZelDoc* doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(Text(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* kinds = new QHBoxLayout;
    const struct {
        int id;
        unsigned text;
    } radios[] = {{1007, kKindDocument}, {1008, kKindWeb}, {1012, kKindMail}};
    for (int i = 0; i < 3; ++i) {
        m_kinds[i] = new QRadioButton(Text(radios[i].text), this);
        m_kinds[i]->setObjectName(QString::number(radios[i].id));
        kinds->addWidget(m_kinds[i]);
        connect(m_kinds[i], &QRadioButton::clicked, this, [this, i] {
            if (kind != i + 1)
                SetKind(i + 1);
        });
    }
    layout->addLayout(kinds);
    auto* grid = new QGridLayout;
    auto* shownLabel = new QLabel(Text(kShownLabel), this);
    grid->addWidget(shownLabel, 0, 0);
    m_shown = new QLineEdit(this);
    m_shown->setObjectName(QStringLiteral("10011"));
    shownLabel->setBuddy(m_shown);
    grid->addWidget(m_shown, 0, 1, 1, 2);
    auto* pictureLabel = new QLabel(Text(kPictureLabel), this);
    grid->addWidget(pictureLabel, 1, 0);
    m_picture = new QLineEdit(this);
    m_picture->setObjectName(QStringLiteral("10012"));
    pictureLabel->setBuddy(m_picture);
    grid->addWidget(m_picture, 1, 1);
    m_pick = new QPushButton(QStringLiteral("..."), this);
    m_pick->setObjectName(QStringLiteral("1001"));
    grid->addWidget(m_pick, 1, 2);
    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("1014"));
    grid->addWidget(m_label1, 2, 0);
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("10013"));
    grid->addWidget(m_address, 2, 1);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("1002"));
    grid->addWidget(m_browse, 2, 2);
    m_label2 = new QLabel(this);
    m_label2->setObjectName(QStringLiteral("1024"));
    grid->addWidget(m_label2, 3, 0);
    m_bookmarks = new QComboBox(this);
    m_bookmarks->setObjectName(QStringLiteral("1010"));
    grid->addWidget(m_bookmarks, 3, 1, 1, 2);
    // The history list and the mail edit share one place.
    m_history = new QListWidget(this);
    m_history->setObjectName(QStringLiteral("1011"));
    grid->addWidget(m_history, 4, 0, 1, 3);
    m_mail = new QLineEdit(this);
    m_mail->setObjectName(QStringLiteral("10014"));
    grid->addWidget(m_mail, 4, 0, 1, 3, Qt::AlignTop);
    m_mail->hide();
    layout->addLayout(grid);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(box, &QDialogButtonBox::accepted, this, &HyperlinkDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    connect(m_history, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (kind == kDocument) {
            m_documentPath = item->text();
            m_address->setText(m_documentPath);
            BuildBookmarkList();
        } else {
            m_webAddress = item->text();
            m_address->setText(m_webAddress);
        }
    });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QStringList files = PromptFileNames(8, {}, this);
        if (files.isEmpty())
            return;
        m_documentPath = files.first();
        m_address->setText(m_documentPath);
        BuildBookmarkList();
    });
    connect(m_pick, &QPushButton::clicked, this, [this] {
        // The picture open dialog, through the runner (Cancel until it is registered).
        TCImgFileDialogRecord r;
        r.mode = 3;
        if (fw::ui::RunDialog(TCImgFileDialogRecord::kTemplate, r) == fw::IDOK && !r.paths.isEmpty()) {
            picturePath = r.paths.first();
            m_picture->setText(picturePath);
        }
    });
}

int HyperlinkDialog::exec()
{
    showEvent(nullptr);
    return QDialog::exec();
}

void HyperlinkDialog::showEvent(QShowEvent* event)
{
    if (!m_prepared) {
        m_prepared = true;
        m_historyRect = m_history->geometry();
        switch (kind) {
        case kWeb: m_webAddress = address; break;
        case kMail: m_mailAddress = address; break;
        default: kind = kDocument; m_documentPath = address; break;
        }
        m_shown->setText(shownText);
        m_picture->setText(picturePath);
        SetUpControls();
        if (kind == kDocument && !m_listed) {
            BuildBookmarkList();
            m_listed = true;
        }
    }
    if (event)
        QDialog::showEvent(event);
}

void HyperlinkDialog::SetUpControls()
{
    const bool mail = kind == kMail;
    m_history->setVisible(!mail);
    m_mail->setVisible(mail);
    switch (kind) {
    case kWeb:
        m_address->setText(m_webAddress);
        m_label1->setText(Text(kWebLabel));
        m_label2->setText(Text(kHistoryLabel));
        m_label1->setBuddy(m_address);
        m_label2->setBuddy(m_history);
        m_address->setEnabled(true);
        m_browse->setEnabled(false);
        m_bookmarks->setEnabled(false);
        break;
    case kMail:
        m_mail->setText(m_mailAddress);
        m_address->clear();
        m_address->setEnabled(false);
        m_label1->setText(Text(kMailLabel));
        m_label1->setBuddy(m_mail);
        m_browse->setEnabled(false);
        m_bookmarks->setEnabled(false);
        break;
    default:
        m_address->setText(m_documentPath.isEmpty() ? Text(kIdsCurrentDocument) : m_documentPath);
        m_label1->setText(Text(kDocumentLabel));
        m_label2->setText(Text(kBookmarkLabel));
        m_label1->setBuddy(m_address);
        m_label2->setBuddy(m_bookmarks);
        m_address->setEnabled(true);
        m_browse->setEnabled(true);
        m_bookmarks->setEnabled(true);
        break;
    }
    m_kinds[kind - 1]->setChecked(true);
    if (!mail) {
        m_history->clear();
        if (const HyperlinkHistory* history = AppHyperlinkHistory())
            m_history->addItems(history->FillList(uint8_t(kind)));
    }
}

void HyperlinkDialog::StoreCurrentKind()
{
    switch (kind) {
    case kWeb:
        m_webAddress = m_address->text();
        address = m_webAddress;
        break;
    case kMail:
        m_mailAddress = m_mail->text();
        address = m_mailAddress;
        break;
    default:
        m_documentPath = m_address->text();
        address = m_documentPath == Text(kIdsCurrentDocument) ? QString() : m_documentPath;
        if (m_bookmarks->currentIndex() >= 0)
            bookmark = m_bookmarks->currentText().left(260);
        break;
    }
}

void HyperlinkDialog::SetKind(int newKind)
{
    StoreCurrentKind();
    kind = newKind;
    SetUpControls();
    if (kind == kDocument)
        BuildBookmarkList();
}

QStringList HyperlinkDialog::ListedBookmarks() const
{
    QStringList out;
    for (int i = 0; i < m_bookmarks->count(); ++i)
        out << m_bookmarks->itemText(i);
    return out;
}

void HyperlinkDialog::BuildBookmarkList()
{
    m_bookmarks->clear();
    QString path = m_documentPath;
    const bool current = path.isEmpty() || path == Text(kIdsCurrentDocument);
    if (!current && QFileInfo(path).suffix().compare(u"mrt", Qt::CaseInsensitive) != 0)
        return;
    m_lastListed = path;
    CZelDoc* listed = current ? m_doc : nullptr;
    CZelDoc* opened = nullptr;
    if (!current) {
        CZelApp* app = &TheApp();
        listed = app->FindDocumentByPathName(path);
        if (!listed && m_doc && HyperlinkHistory::ResolveRelativePath(m_doc->GetPathName(), path))
            listed = app->FindDocumentByPathName(path);
        if (!listed) {
            opened = openForListing ? openForListing(path) : app->OpenThroughTemplate(path);
            listed = opened;
        }
    }
    if (listed && listed->GetTypesetInfo()) {
        TCBkMkArray& marks = listed->GetTypesetInfo()->GetBookmarks();
        for (int i = 0; i < marks.GetSize(); ++i) {
            const TCBookmark* b = marks.GetAt(i);
            if (b && IsUserBookmark(b->m_name))
                m_bookmarks->addItem(b->m_name);
        }
        m_bookmarks->setCurrentIndex(m_bookmarks->findText(bookmark));
    }
    if (opened) {
        if (closeAfterListing)
            closeAfterListing(opened);
        else if (TheApp().GetDocTemplate())
            TheApp().GetDocTemplate()->CloseDocument(opened);
    }
}

void HyperlinkDialog::accept()
{
    shownText = m_shown->text();
    picturePath = m_picture->text();
    bookmark.clear();
    QString heldAddress = address;
    QString splitBookmark;
    if (kind == kDocument && !address.isEmpty()) {
        // "path [bookmark]": the bookmark written in the held address is split off.
        const qsizetype open = address.indexOf(u'['), close = address.indexOf(u']');
        if (open >= 0 && close > open) {
            splitBookmark = address.mid(open + 1, close - open - 1);
            heldAddress = address.left(std::max<qsizetype>(0, open - 1));
        }
    }
    if (shownText.isEmpty() && picturePath.isEmpty()) {
        ShowResourceMessage(kIdsNothingShown, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
        return;
    }
    const QString edited = m_address->text();
    StoreCurrentKind();
    if (kind == kDocument && !splitBookmark.isEmpty()) {
        // The edit still shows the held address: the path without its bookmark is meant.
        if (edited == address || edited == m_documentPath)
            address = edited.contains(u'[') ? heldAddress : address;
        if (bookmark.isEmpty())
            bookmark = splitBookmark;
    }
    QDialog::accept();
}

// ---- the quick link dialog ---------------------------------------------------------------------

// ---- the recent web addresses ----------------------------------------------------------------

LinkHistoryDialog::LinkHistoryDialog(const QStringList& history, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(Text(kHistoryTitle));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1019"));
    layout->addWidget(m_list);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    connect(box, &QDialogButtonBox::accepted, this, &LinkHistoryDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &LinkHistoryDialog::accept);
    layout->addWidget(box);
    // The newest address first.
    for (const QString& a : history)
        m_list->insertItem(0, a);
    auto* label = new QLabel(Text(kHistoryLabel), this);
    label->setBuddy(m_list);
    layout->insertWidget(0, label);
}

void LinkHistoryDialog::accept()
{
    if (const QListWidgetItem* item = m_list->currentItem())
        address = item->text();
    QDialog::accept();
}

void RegisterLinkHistoryDialog()
{
    fw::ui::RegisterDialog<TCLinkHistoryDlg>(TCLinkHistoryDlg::kTemplateId, [](TCLinkHistoryDlg& r) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        LinkHistoryDialog d(r.history);
        if (d.exec() != QDialog::Accepted)
            return int(fw::IDCANCEL);
        r.address = d.address;
        return int(fw::IDOK);
    });
}

QuickLinkDialog::QuickLinkDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(Text(kQuickTitle));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_shown = new QLineEdit(this);
    m_shown->setObjectName(QStringLiteral("10012"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("1452"));
    form->addRow(Text(kShownLabel), m_shown);
    form->addRow(Text(kAddressLabel), m_address);
    layout->addLayout(form);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    connect(box, &QDialogButtonBox::accepted, this, &QuickLinkDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void QuickLinkDialog::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    m_address->setText(address);
    if (!shownText.isEmpty()) {
        m_shown->setText(shownText);
        m_address->setFocus();
    } else {
        m_shown->setText(Text(kIdsProposedText));
        m_shown->selectAll();
        m_shown->setFocus();
    }
}

int QuickLinkDialog::exec()
{
    Prepare();
    return QDialog::exec();
}

void QuickLinkDialog::accept()
{
    if (m_shown->text().isEmpty()) {
        ShowResourceMessage(kIdsNoText, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
        return;
    }
    shownText = m_shown->text();
    address = m_address->text();
    QDialog::accept();
}

// ---- the tip ------------------------------------------------------------------------------

LinkTipWindow::LinkTipWindow() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QString::number(kTemplateId));
    title = Text(kIdsUntitled);
    address = title;
    setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    resize(260, 70);
}

void LinkTipWindow::Place(const QRect& screen)
{
    // The address, word-wrapped in the client area less 5 pixels a side, sets the height.
    const QRect inner = rect().adjusted(5, kBand, -5, 0);
    const QRect measured = fontMetrics().boundingRect(inner, Qt::TextWordWrap, address);
    const int height = std::min(screen.height(), std::max(this->height(), measured.height() + kBand + 10));
    const int width = std::min(screen.width(), this->width());
    int left = point.x() - width / 2;
    int top = point.y() + 5;
    if (left < screen.left())
        left = screen.left() + 10;
    if (top < screen.top())
        top = screen.top() + 10;
    // Never past the right or bottom edge: it ends 10 pixels before it.
    if (left + width > screen.right() + 1)
        left = screen.right() + 1 - 10 - width;
    if (top + height > screen.bottom() + 1)
        top = screen.bottom() + 1 - 10 - height;
    setGeometry(left, top, width, height);
}

void LinkTipWindow::Run()
{
    QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    Place(screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
    show();
    setFocus();
    grabMouse();
    grabKeyboard();
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    setAttribute(Qt::WA_DeleteOnClose, false);
    while (isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

void LinkTipWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(0xFF, 0xFF, 0x99));
    const auto raised = [&p](const QRect& box) {
        p.setPen(Qt::white);
        p.drawLine(box.topLeft(), box.topRight());
        p.drawLine(box.topLeft(), box.bottomLeft());
        p.setPen(Qt::black);
        p.drawLine(box.bottomLeft(), box.bottomRight());
        p.drawLine(box.topRight(), box.bottomRight());
    };
    raised(r);
    const QRect band(r.left(), r.top(), r.width(), kBand);
    raised(band);
    const QImage glyph = LoadResourceBitmap(kGlyphBitmap);
    if (!glyph.isNull())
        p.drawImage(1, 1, glyph);
    p.setPen(Qt::black);
    p.drawText(band.adjusted(20, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
    p.drawText(r.adjusted(5, kBand + 5, -5, -5), Qt::TextWordWrap, address);
}

void LinkTipWindow::mousePressEvent(QMouseEvent*)
{
    close();
}

void LinkTipWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Control)
        close();
}

void LinkTipWindow::closeEvent(QCloseEvent* event)
{
    releaseMouse();
    releaseKeyboard();
    QWidget::closeEvent(event);
}
