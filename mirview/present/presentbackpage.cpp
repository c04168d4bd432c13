// The background page of the settings dialog (template 654): a gradient or a picture, for every
// page at once or for the page being edited, with thumbnails from the outside thumbnail library.
#include "present/presentdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "app/helperlib.h"
#include "drawing/drawhelpers.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "pathstore.h"
#include "pictures/imgstack.h"
#include "pictures/pictureinsert.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/presentwidgets.h"
#include "present/zelctrl.h"

namespace {

constexpr int kRandomText = 9589;
constexpr int kGradientText = 23203, kPictureText = 23204, kStartLabel = 23205, kEndLabel = 23206, kStyleLabel = 23207,
              kStretchText = 23208, kTileText = 23209, kShadowText = 23210, kAllPagesText = 23211, kBrowseText = 23194;
constexpr int kStyleCells = 24;
constexpr int kPlaceholderBitmap = 645;

using presentui::Buddy;
using presentui::Named;
using presentui::Text;
// A separator of either style marks a name that carries its own folder; FullPath puts the
// presentation folder in front of the others.
bool HasFolder(const QString& name) { return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')); }

// The outside thumbnail library's four calls. A thumbnail comes back as 32-bit pixels the caller
// frees with free(); the out value holds the width (low half) and height (high half).
using InitThumbnailFn = void* (*)(const char16_t* folder);
using ChangeThumbDirFn = void (*)(void* context, const char16_t* folder);
using GetThumbNailImageFn = void* (*)(void* context, const char16_t* path, uint64_t* size);
using FreeThumbnailFn = void (*)(void* context);

// The strip of the 24 gradient styles: cell 0 names the random style, cell n shows style n.
QImage StyleStrip()
{
    QImage strip = LoadResourceBitmap(503);
    // Without the bitmap, cells of 48 x 32 are drawn. Styles below 12 run from top to bottom, the
    // others along the top edge. For style 10, a is 0.25 and the cell starts at (2, 322), so the
    // gradient runs from (13, 322) to (34, 349).
    if (strip.isNull()) {
        const int w = 48, h = 32;
        strip = QImage(w, h * kStyleCells, QImage::Format_RGB32);
        strip.fill(Qt::white);
        QPainter p(&strip);
        for (int n = 1; n < kStyleCells; ++n) {
            const QRect cell(2, n * h + 2, w - 4, h - 4);
            QLinearGradient g;
            const double a = (n % 8) / 8.0;
            g.setStart(cell.left() + cell.width() * a, cell.top());
            g.setFinalStop(cell.right() - cell.width() * a, n < 12 ? cell.bottom() : cell.top());
            g.setColorAt(0, Qt::black);
            g.setColorAt(1, Qt::white);
            p.fillRect(cell, g);
        }
    }
    // The fallback's painter ended with its block, as an image takes one painter at a time. The
    // cell height comes from the strip, since the loaded bitmap need not use 32.
    QPainter p(&strip);
    const int h = strip.height() / kStyleCells;
    const QRect first(0, 0, strip.width(), h);
    p.fillRect(first, Qt::white);
    p.setPen(Qt::black);
    p.drawText(first, Qt::AlignCenter | Qt::TextSingleLine, Text(kRandomText));
    return strip;
}

} // namespace

// Edits the background of the whole show (m_obj) or of the current page; ShowWide picks the target
// afresh at each write. The controls write straight into those records, and ShowSettings loads
// them back into the controls. m_names and the rows of m_list run in parallel, so an insertion
// must use the same index in both.
class CPresentBackgroundPage : public CPresentDlgPage {
public:
    explicit CPresentBackgroundPage(CPresentSettingsDlg* dialog);
    ~CPresentBackgroundPage() override { CPresentBackgroundPage::Cleanup(); }
    void SetPage(int index) override;
    void Cleanup() override;
    void ShowSettings();
    int FindPicture(const QString& path) const;
    QString FullPath(const QString& name) const { return HasFolder(name) ? name : m_folder + QStringLiteral("/") + name; }

private:
    // Also true without a current page, which is why the page branches can use GetPageInfo()
    // without a null test.
    bool ShowWide() const { return (m_obj->m_flags & CPresentObj::kShowBackground) || !GetPageInfo(); }
    void SetGradient(bool gradient);
    void ApplyPicture(int index);
    void OnAllPages(bool on);
    void Fill(int index);
    QImage MakeThumbnail(const QString& name);
    void SetFlag(uint32_t bit, bool on) { m_obj->m_flags = on ? m_obj->m_flags | bit : m_obj->m_flags & ~bit; }

    QString m_folder;
    QStringList m_names;
    void* m_library = nullptr;
    void* m_context = nullptr;
    ChangeThumbDirFn m_changeDir = nullptr;
    GetThumbNailImageFn m_getThumb = nullptr;
    // Row to return to when the user goes from gradient back to picture with nothing selected;
    // starts at the first row.
    int m_lastPicture = 0;
    CZelCtrl* m_start = nullptr;
    CZelCtrl* m_end = nullptr;
    CZelCtrl* m_style = nullptr;
    QRadioButton* m_gradient = nullptr;
    QRadioButton* m_picture = nullptr;
    QRadioButton* m_stretch = nullptr;
    QRadioButton* m_tile = nullptr;
    QCheckBox* m_shadow = nullptr;
    QCheckBox* m_allPages = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_browse = nullptr;
};

CPresentDlgPage* CreatePresentBackgroundPage(CPresentSettingsDlg* dialog) { return new CPresentBackgroundPage(dialog); }

CPresentBackgroundPage::CPresentBackgroundPage(CPresentSettingsDlg* dialog) : CPresentDlgPage(dialog, 654)
{
    m_folder = QDir::cleanPath(TRegGetPresentPath(1));
    if ((m_library = LoadHelperLibrary(QStringLiteral("thumbsvc")))) {
        auto init = reinterpret_cast<InitThumbnailFn>(HelperLibrarySymbol(m_library, "InitThumbnail"));
        m_changeDir = reinterpret_cast<ChangeThumbDirFn>(HelperLibrarySymbol(m_library, "ChangeThumbDir"));
        m_getThumb = reinterpret_cast<GetThumbNailImageFn>(HelperLibrarySymbol(m_library, "GetThumbNailImage"));
        m_context = init ? init(reinterpret_cast<const char16_t*>(m_folder.utf16())) : nullptr;
        // With one function missing both pointers are cleared, so testing m_getThumb alone tells
        // whether thumbnails can be made. m_context is kept for Cleanup to free.
        if (!init || !m_changeDir || !m_getThumb)
            m_changeDir = nullptr, m_getThumb = nullptr;
    }

    auto* grid = new QGridLayout(this);
    m_gradient = Named(new QRadioButton(Text(kGradientText), this), 1360);
    m_picture = Named(new QRadioButton(Text(kPictureText), this), 1361);
    m_start = Named(new CZelCtrl(this), 1358);
    m_end = Named(new CZelCtrl(this), 1359);
    m_style = Named(new CZelCtrl(this), 1364);
    m_stretch = Named(new QRadioButton(Text(kStretchText), this), 1385);
    m_tile = Named(new QRadioButton(Text(kTileText), this), 1386);
    // Radio buttons under one parent exclude each other; without this group, choosing a layout
    // would uncheck the gradient or picture choice.
    auto* layoutGroup = new QButtonGroup(this);
    layoutGroup->addButton(m_stretch);
    layoutGroup->addButton(m_tile);
    m_shadow = Named(new QCheckBox(Text(kShadowText), this), 1548);
    m_allPages = Named(new QCheckBox(Text(kAllPagesText), this), 1436);
    m_list = Named(new QListWidget(this), 1437);
    m_list->setViewMode(QListView::IconMode);
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(false);
    m_list->setIconSize(QSize(80, 60));
    m_list->setGridSize(QSize(90, 80));
    m_list->setMinimumHeight(96);
    m_browse = Named(new QPushButton(Text(kBrowseText), this), 1366);

    grid->addWidget(m_gradient, 0, 0);
    grid->addWidget(Buddy(Text(kStartLabel), m_start, this), 1, 0);
    grid->addWidget(m_start, 1, 1);
    grid->addWidget(Buddy(Text(kEndLabel), m_end, this), 1, 2);
    grid->addWidget(m_end, 1, 3);
    grid->addWidget(Buddy(Text(kStyleLabel), m_style, this), 1, 4);
    grid->addWidget(m_style, 1, 5);
    grid->addWidget(m_picture, 2, 0);
    grid->addWidget(m_list, 3, 0, 1, 6);
    grid->addWidget(m_browse, 4, 5);
    grid->addWidget(m_stretch, 4, 0);
    grid->addWidget(m_tile, 4, 1);
    grid->addWidget(m_shadow, 5, 0, 1, 3);
    grid->addWidget(m_allPages, 5, 3, 1, 3);

    m_style->SetMenuBitmap(StyleStrip(), kStyleCells, 4);
    m_start->SetColorStyle(1);
    m_end->SetColorStyle(1);
    m_start->setToolTip(Text(kStartLabel));
    m_end->setToolTip(Text(kEndLabel));
    m_style->setToolTip(Text(kStyleLabel));
    m_list->setAccessibleName(Text(kPictureText));

    // The folder's pictures, sorted, kind by kind; pictures the document uses elsewhere first.
    const QDir folder(m_folder);
    // Each kind is sorted by itself, ignoring case, so wmf files precede jpg files, and those
    // precede gif files.
    for (const char* pattern : {"*.wmf", "*.jpg", "*.gif"}) {
        const QString p = QString::fromLatin1(pattern);
        QStringList found = folder.entryList({p, p.toUpper()}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        found.removeDuplicates();
        m_names += found;
    }
    // The counter keeps these pictures in page order at the front: the first new one goes to row
    // 0, the next to row 1. FindPicture keeps a picture used by several pages, or already found in
    // the folder, from being listed twice. Pages showing a gradient are passed over.
    int inserted = 0;
    for (const CPresentPage* info : m_pageInfos) {
        QString name;
        if (info->m_backgroundKind == 0 && info->m_pictureKey)
            m_obj->GetImageName(name, uint32_t(info->m_pictureKey));
        if (!name.isEmpty() && FindPicture(name) < 0)
            m_names.insert(inserted++, name);
    }
    QString common;
    if (m_obj->m_backgroundKey)
        m_obj->GetImageName(common, m_obj->m_backgroundKey);
    if (!common.isEmpty() && FindPicture(common) < 0)
        m_names.insert(0, common);
    // Filled in rising order once m_names is complete: Fill appends a row for an index past the
    // end, and a later insertion into the names alone would shift them away from their rows.
    for (int i = 0; i < m_names.size(); ++i)
        Fill(i);
    // MakeThumbnail moves the library to each picture's folder; this moves it back to the
    // presentation folder.
    if (m_changeDir)
        m_changeDir(m_context, reinterpret_cast<const char16_t*>(m_folder.utf16()));

    // setChecked does not emit clicked, so ShowSettings can set the buttons without anything being
    // written back.
    connect(m_gradient, &QRadioButton::clicked, this, [this] { SetGradient(true); });
    connect(m_picture, &QRadioButton::clicked, this, [this] { SetGradient(false); });
    m_start->onNotify = [this](int code, uint32_t v) {
        // The conditional yields the field itself and evaluates one side only, so a null page is
        // not touched when the show is the target.
        if (code == CZelCtrl::kClickNotification)
            (ShowWide() ? m_obj->m_startColour : GetPageInfo()->m_startColour) = v;
    };
    m_end->onNotify = [this](int code, uint32_t v) {
        if (code == CZelCtrl::kClickNotification)
            (ShowWide() ? m_obj->m_endColour : GetPageInfo()->m_endColour) = v;
    };
    m_style->onNotify = [this](int code, uint32_t v) {
        if (code == CZelCtrl::kClickNotification)
            (ShowWide() ? m_obj->m_gradientStyle : GetPageInfo()->m_gradientStyle) = int32_t(v);
    };
    // Layout 1 stretches and 0 tiles. The connections hold copies of this lambda, as the local one
    // ends with the constructor.
    auto setLayout = [this](int layout) {
        if (ShowWide())
            SetFlag(CPresentObj::kPictureLayout, layout == 1);
        else
            GetPageInfo()->m_pictureLayout = layout;
    };
    connect(m_stretch, &QRadioButton::clicked, this, [setLayout] { setLayout(1); });
    connect(m_tile, &QRadioButton::clicked, this, [setLayout] { setLayout(0); });
    connect(m_shadow, &QCheckBox::clicked, this, [this](bool on) {
        if (ShowWide())
            SetFlag(CPresentObj::kShowTextShadow, on);
        else if (CPresentPage* page = GetPageInfo())
            page->m_optionFlags = on ? page->m_optionFlags | CPresentPage::kTextShadow : page->m_optionFlags & ~CPresentPage::kTextShadow;
    });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { ApplyPicture(m_list->row(item)); });
    connect(m_browse, &QPushButton::clicked, this, [this] {
        TCImgFileDialogRecord record;
        record.mode = 0;
        if (fw::ui::RunDialog(TCImgFileDialogRecord::kTemplate, record) != fw::IDOK || record.paths.isEmpty())
            return;
        // Name and row go in at the same index before Fill, which then finds row 0 present and
        // does not append another.
        m_names.insert(0, record.paths.front());
        m_list->insertItem(0, QString());
        Fill(0);
        ApplyPicture(0);
    });
    connect(m_allPages, &QCheckBox::clicked, this, [this](bool on) { OnAllPages(on); });
    // Comes last because it sets the controls created above and looks the stored picture up in the
    // finished m_names.
    ShowSettings();
}

// The icon falls back from the thumbnail to the placeholder bitmap and then to a plain grey image
// of the list's icon size, so a row has an icon even without the thumbnail library.
void CPresentBackgroundPage::Fill(int index)
{
    if (index >= m_list->count())
        m_list->addItem(QString());
    QListWidgetItem* item = m_list->item(index);
    item->setToolTip(m_names[index]);
    QImage thumb = MakeThumbnail(m_names[index]);
    if (thumb.isNull())
        thumb = LoadResourceBitmap(kPlaceholderBitmap);
    if (thumb.isNull()) {
        thumb = QImage(80, 60, QImage::Format_RGB32);
        thumb.fill(Qt::lightGray);
    }
    item->setIcon(QIcon(QPixmap::fromImage(thumb)));
}

QImage CPresentBackgroundPage::MakeThumbnail(const QString& name)
{
    if (!m_getThumb)
        return {};
    const QString path = FullPath(name);
    // Listed pictures may lie outside the presentation folder, so the library is first pointed at
    // the picture's own. The temporary string lives until the call returns.
    m_changeDir(m_context, reinterpret_cast<const char16_t*>(QFileInfo(path).absolutePath().utf16()));
    uint64_t size = 0;
    void* pixels = m_getThumb(m_context, reinterpret_cast<const char16_t*>(path.utf16()), &size);
    if (!pixels)
        return {};
    // For example 0x0000003C00000050 gives width 80 and height 60.
    const int w = int(size & 0xFFFFFFFF), h = int(size >> 32);
    QImage image;
    // The image wraps the library's memory, so copy() must come before free(). A side above 4096
    // or not positive leaves the image null, and the pixels are still freed.
    if (w > 0 && h > 0 && w <= 4096 && h <= 4096)
        image = QImage(static_cast<const uchar*>(pixels), w, h, w * 4, QImage::Format_RGB32).copy();
    free(pixels);
    return image;
}

// Can be called again, as the destructor does: the first pass clears m_library and later ones
// return at once. The context is freed before the library, because FreeThumbnail lives in it.
// Afterwards MakeThumbnail returns null images and Fill uses its fallbacks.
void CPresentBackgroundPage::Cleanup()
{
    if (!m_library)
        return;
    if (auto freeThumb = reinterpret_cast<FreeThumbnailFn>(HelperLibrarySymbol(m_library, "FreeThumbnail")); freeThumb && m_context)
        freeThumb(m_context);
    FreeHelperLibrary(std::exchange(m_library, nullptr));
    m_context = nullptr;
    m_changeDir = nullptr;
    m_getThumb = nullptr;
}

// Compares a stored name with a listed full path, ignoring case and slash style. When that fails,
// a path through the SysClipart folder named below is also tried by its file name alone in the
// given folder, with a zero put into short names.
bool SameBackgroundPicture(const QString& path, const QString& full, const QString& folder)
{
    // Stored names may come from the older program with backslashes.
    const QString wanted = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString candidate = QString(full).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (candidate.compare(wanted, Qt::CaseInsensitive) == 0)
        return true;
    if (!wanted.contains(QStringLiteral("SharedData/SysClipart/Present"), Qt::CaseInsensitive))
        return false;
    QString file = wanted.mid(wanted.lastIndexOf(QLatin1Char('/')) + 1).toUpper();
    // BACK1.WMF has 9 characters and becomes BACK01.WMF, the zero going in at index 4. A
    // 10-character wmf name takes it at index 5, so PHOTO1.WMF becomes PHOTO01.WMF.
    if (file.size() == 9 && file.contains(QStringLiteral("BACK")))
        file.insert(4, QLatin1Char('0'));
    else if (file.size() == 10 && file.endsWith(QStringLiteral(".WMF")))
        file.insert(5, QLatin1Char('0'));
    return candidate.compare(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')) + QStringLiteral("/") + file, Qt::CaseInsensitive) == 0;
}

// Gives the first matching row or -1. Bare names are compared as complete paths, through FullPath.
int CPresentBackgroundPage::FindPicture(const QString& path) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (SameBackgroundPicture(path, FullPath(m_names[i]), m_folder))
            return i;
    return -1;
}

// The base class must take the new index before ShowSettings reads GetPageInfo(). With a show-wide
// background the controls hold the show's values, which do not depend on the page.
void CPresentBackgroundPage::SetPage(int index)
{
    CPresentDlgPage::SetPage(index);
    if (!(m_obj->m_flags & CPresentObj::kShowBackground))
        ShowSettings();
}

void CPresentBackgroundPage::ShowSettings()
{
    const bool wide = ShowWide();
    // May be null, but then wide is true, and page is read only on the other side of each choice.
    const CPresentPage* page = GetPageInfo();
    const bool gradient = wide ? (m_obj->m_flags & CPresentObj::kGradientBackground) != 0 : page->m_backgroundKind == 1;
    m_allPages->setChecked(m_obj->m_flags & CPresentObj::kShowBackground);
    m_shadow->setChecked(wide ? (m_obj->m_flags & CPresentObj::kShowTextShadow) != 0 : (page->m_optionFlags & CPresentPage::kTextShadow) != 0);
    m_gradient->setChecked(gradient);
    m_picture->setChecked(!gradient);
    m_start->SetValue(wide ? m_obj->m_startColour : page->m_startColour);
    m_end->SetValue(wide ? m_obj->m_endColour : page->m_endColour);
    m_style->SetValue(uint32_t(wide ? m_obj->m_gradientStyle : page->m_gradientStyle));
    QString name;
    m_obj->GetImageName(name, wide ? m_obj->m_backgroundKey : uint32_t(page->m_pictureKey));
    const int found = name.isEmpty() ? -1 : FindPicture(name);
    m_list->setCurrentRow(found);
    if (found < 0)
        m_list->clearSelection();
    const int layout = wide ? ((m_obj->m_flags & CPresentObj::kPictureLayout) ? 1 : 0) : page->m_pictureLayout;
    (layout == 1 ? m_stretch : m_tile)->setChecked(true);
    m_list->setEnabled(!gradient);
    m_browse->setEnabled(!gradient);
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_end, m_style})
        w->setEnabled(gradient);
    const bool metafile = found >= 0 && m_names[found].toLower().contains(QStringLiteral(".wmf"));
    m_stretch->setEnabled(gradient || !metafile);
    m_tile->setEnabled(gradient || !metafile);
}

void CPresentBackgroundPage::SetGradient(bool gradient)
{
    m_list->setEnabled(!gradient);
    m_browse->setEnabled(!gradient);
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_end, m_style})
        w->setEnabled(gradient);
    if (ShowWide())
        SetFlag(CPresentObj::kGradientBackground, gradient);
    else
        GetPageInfo()->m_backgroundKind = gradient ? 1 : 0;
    if (gradient) {
        m_stretch->setEnabled(false);
        m_tile->setEnabled(false);
        return;
    }
    // An existing selection is kept and merely scrolled to, without loading anything. With none,
    // the remembered row is selected and applied, provided the list still has it.
    if (m_list->selectedItems().isEmpty()) {
        if (m_lastPicture >= 0 && m_lastPicture < m_list->count()) {
            m_list->setCurrentRow(m_lastPicture);
            ApplyPicture(m_lastPicture);
        }
    } else {
        m_lastPicture = m_list->currentRow();
        m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtTop);
    }
}

// Selects a row and makes its picture the background of the current target. An index outside
// m_names, such as -1 for no row, is ignored. Without an image store the selection changes but no
// key does.
void CPresentBackgroundPage::ApplyPicture(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    const QString& name = m_names[index];
    const bool metafile = name.toLower().contains(QStringLiteral(".wmf"));
    m_stretch->setEnabled(!metafile);
    m_tile->setEnabled(!metafile);
    m_lastPicture = index;
    m_list->setCurrentRow(index);
    TCImgStack* store = m_obj->m_imageStore;
    if (!store)
        return;
    // The new key is stored before the old one is released, so the record does not keep a key that
    // has been given up.
    const int32_t key = store->LoadImage(FullPath(name), true);
    int32_t old;
    if (ShowWide()) {
        old = int32_t(m_obj->m_backgroundKey);
        m_obj->m_backgroundKey = uint32_t(key);
    } else {
        CPresentPage* page = GetPageInfo();
        old = page->m_pictureKey;
        page->m_pictureKey = key;
        // The page holds the image pointer beside the key, so both must change together; key 0
        // goes with a null pointer.
        page->m_backgroundPicture = key ? store->GetImage(key) : nullptr;
    }
    if (old)
        store->ReleaseImage(old, true, false);
}

// Carries what the controls show over to the new target: the show when switched on, the current
// page when switched off. The other pages keep their own settings.
void CPresentBackgroundPage::OnAllPages(bool on)
{
    // Must change first, because ShowWide reads this flag to pick the target of the writes below.
    // Without a current page they go to the show even after switching off.
    SetFlag(CPresentObj::kShowBackground, on);
    const bool gradient = m_gradient->isChecked();
    if (ShowWide())
        SetFlag(CPresentObj::kGradientBackground, gradient);
    else
        GetPageInfo()->m_backgroundKind = gradient ? 1 : 0;
    if (gradient) {
        (ShowWide() ? m_obj->m_startColour : GetPageInfo()->m_startColour) = m_start->GetValue();
        (ShowWide() ? m_obj->m_endColour : GetPageInfo()->m_endColour) = m_end->GetValue();
        (ShowWide() ? m_obj->m_gradientStyle : GetPageInfo()->m_gradientStyle) = int32_t(m_style->GetValue());
    } else {
        const int layout = m_stretch->isChecked() ? 1 : 0;
        if (ShowWide())
            SetFlag(CPresentObj::kPictureLayout, layout == 1);
        else
            GetPageInfo()->m_pictureLayout = layout;
        // Loads the picture again for the new target; ApplyPicture also releases the key that
        // target held before.
        if (!m_list->selectedItems().isEmpty())
            ApplyPicture(m_list->currentRow());
    }
    const bool shadow = m_shadow->isChecked();
    if (ShowWide())
        SetFlag(CPresentObj::kShowTextShadow, shadow);
    else if (CPresentPage* page = GetPageInfo())
        page->m_optionFlags = shadow ? page->m_optionFlags | CPresentPage::kTextShadow : page->m_optionFlags & ~CPresentPage::kTextShadow;
}
