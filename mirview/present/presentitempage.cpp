// The item effects page of the settings dialog (template 633) and its frame preview.
#include "present/presentdlg.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "drawing/drawobj.h"
#include "editing/frameorder.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "tableedit/tablechain.h"
#include "present/pagepictures.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/presentwidgets.h"
#include "view/zelview.h"

// The flag picks the button: true gives the play button, false the stop button.
QPushButton* MakeSoundButton(bool play, QWidget* parent);

namespace {

// The effect names are consecutive strings, so effect n has the string 22017 + n, up to 22060 for
// effect 43. The combo row is the effect number kept in the item; a new effect must therefore go
// at the end of both.
constexpr int kEffectNames = 22017, kEffectCount = 44;
constexpr int kAnimatedLabel = 23196, kOtherLabel = 23197, kAddText = 23198, kRemoveText = 23199, kEffectLabel = 23200,
              kDelayLabel = 23201, kSoundLabel = 23202, kBrowseText = 23194;

using presentui::Buddy;
using presentui::Named;
using presentui::Text;

// Null when the frame has no presentation or one of another kind. SetPage sorts the frames into
// the two lists by this test alone.
CPresentFrame* ItemOf(TCFrame* frame) { return dynamic_cast<CPresentFrame*>(frame->GetPresentation()); }

// The list name of a frame by its type.
QString FrameName(TCFrame* frame)
{
    // Unlisted types, and shapes whose content is not a drawing object, fall back to the general
    // name 9542. Types 5 and 6 test the picture flag first, so such a frame is named as a picture
    // whatever its corner radius.
    switch (frame->m_type) {
    case 1: return Text(9526);
    case 3: return Text(9527);
    case 4: return Text(9528);
    case 5:
    case 6:
        // Pictures are rectangles that carry the picture flag.
        if (frame->m_flags & TCFrame::kFlagPicture)
            return Text(9544);
        if (const auto* shape = dynamic_cast<const TCDrawObj*>(frame->PeekContent()))
            return Text(shape->GetCornerRadius() != 0 ? 9530 : 9529);
        return Text(9542);
    case 7: return Text(9531);
    case 8:
        // Curved or straight, closed or open.
        if (const auto* shape = dynamic_cast<const TCDrawObj*>(frame->PeekContent())) {
            // Flag B tells curved from straight and flag A closed from open: with B set and A
            // clear the name is 9540.
            const bool curved = shape->GetFlagB() != 0, closed = shape->GetFlagA() != 0;
            return Text(curved ? (closed ? 9539 : 9540) : (closed ? 9538 : 9541));
        }
        return Text(9542);
    case 9: return Text(9532);
    case 10: return Text(9533);
    case 11:
    case 13: return Text(9544);
    case 14: return Text(9534);
    case 15: return Text(9535);
    case 17: return Text(9536);
    case 21: return Text(9537);
    default: return Text(9542);
    }
}

// The mark of frames placed in the text like a character: icon 658, or a small drawn one (a
// box standing on a text line) when the program has none.
QIcon InTextIcon()
{
    const QImage stored = LoadResourceBitmap(658);
    if (!stored.isNull())
        return QIcon(QPixmap::fromImage(stored.scaled(16, 16)));
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined contents, so it is cleared before the box is drawn.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the icon; a pixmap
        // should not be copied while it is still being painted on.
        QPainter p(&pixmap);
        p.setPen(QColor(0, 0, 128));
        p.setBrush(QColor(160, 190, 255));
        p.drawRect(5, 3, 6, 8);
        p.drawLine(1, 12, 14, 12);
    }
    return QIcon(pixmap);
}

// Only type 15 can qualify. One neighbouring piece on either side is enough, so the first, middle
// and last pieces of a split table are all recognised.
bool ContinuedTable(CZelDoc* doc, TCFrame* frame)
{
    if (frame->m_type != 15)
        return false;
    auto* table = dynamic_cast<CTable*>(frame->GetContent());
    return table && (GetPrevTablePiece(doc, table) || GetNextTablePiece(doc, table));
}

} // namespace

// The selected frame drawn fitted into the window.
class CFramePreviewWnd : public QWidget {
public:
    CFramePreviewWnd(CZelDoc* doc, QWidget* parent) : QWidget(parent), m_doc(doc)
    {
        setObjectName(QStringLiteral("11410"));
        setWindowTitle(QStringLiteral("Frame Preview"));
        setMinimumSize(140, 110);
    }
    // Only a change of frame triggers a repaint. The pointer is not owned, so the page must pass
    // null before the frame it shows can go away.
    void SetFrame(TCFrame* frame)
    {
        if (frame == m_frame)
            return;
        m_frame = frame;
        update();
    }
    TCFrame* Frame() const { return m_frame; }

    // The zoom that fits the frame (device pixels at 96 dpi) into the target, and the target
    // narrowed to the frame's proportions.
    static int FitRect(const QRect& frame, QRect& target)
    {
        // Sizes below 1 are raised to 1 because they serve as divisors. The local fw does not get
        // in the way of fw::MulDiv, since a name before :: is looked up only among namespaces and
        // types.
        const int fh = std::max(1, frame.height()), fw = std::max(1, frame.width());
        const int th = std::max(1, target.height());
        int zoom;
        // The proportions are compared in thousandths to stay in integers. The side that runs out
        // first sets the zoom, and the other is centred. A frame of 200 x 100 in a target of 132 x
        // 102 gives 2000 against 1294, so the width decides: zoom 66, height 66, and the top moves
        // down by 18.
        if (fw * 1000 / fh < target.width() * 1000 / th) {
            zoom = fw::MulDiv(target.height(), 100, fh);
            const int w = fw::MulDiv(fw, zoom, 100);
            target = QRect(target.left() + (target.width() - w) / 2, target.top(), w, target.height());
        } else {
            zoom = fw::MulDiv(target.width(), 100, fw);
            const int h = fw::MulDiv(fh, zoom, 100);
            target = QRect(target.left(), target.top() + (target.height() - h) / 2, target.width(), h);
        }
        return zoom;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        if (!m_frame || !m_doc)
            return;
        // Drawing takes two passes over the context: at zoom 100 the frame is only measured, then
        // FitRect yields the zoom at which it is really drawn.
        QRect target = rect().adjusted(4, 4, -4, -4);
        TCDrawContext ctx;
        ctx.dpiX = ctx.dpiY = 96;
        ctx.zoom = 100;
        ctx.doc = m_doc;
        ctx.options.SetOutputDefaults();
        const TRect fr = m_frame->m_rect;
        // A QRect built from two points includes both corners, hence the - 1: edges at 10 and 110
        // give a width of 100, not 101.
        const QRect device(QPoint(ctx.ToDeviceX(fr.left), ctx.ToDeviceY(fr.top)),
                           QPoint(ctx.ToDeviceX(fr.right) - 1, ctx.ToDeviceY(fr.bottom) - 1));
        const int zoom = FitRect(device, target);
        // A very large frame can bring the zoom down to 0, so it is held at 1 or more. It must be
        // set before the origin below, which is the frame's corner in device pixels at this zoom.
        ctx.zoom = std::max(1, zoom);
        // The frame is drawn into an image of the target's size, with its top left corner moved to
        // the image's origin, and the image is then copied to the centred target.
        fw::ImageDC dc(target.width(), target.height(), 0xFFFFFF);
        ctx.originX = -ctx.ToDeviceX(fr.left, false);
        ctx.originY = -ctx.ToDeviceY(fr.top, false);
        // These flags outlive this paint, so the page number is put back afterwards. While
        // drawing, it is the number of the frame's own page, if it has one.
        const int savedPage = RunDrawFlags().currentPageNumber;
        if (const TCPage* page = m_frame->GetPage())
            RunDrawFlags().currentPageNumber = page->m_pageNumber;
        RunDrawFlags().slideShowRendering = true;
        m_frame->Draw(&dc, &ctx);
        RunDrawFlags().slideShowRendering = false;
        RunDrawFlags().currentPageNumber = savedPage;
        p.drawImage(target.topLeft(), dc.image());
    }

private:
    CZelDoc* m_doc;
    TCFrame* m_frame = nullptr;
};

// Splits the frames of one page into those with a presentation item and those without, and edits
// the items of the selected ones. Row i of each list widget stands for entry i of its vector, so
// every insertion, removal and swap must be made in both. Changes go straight into the frames'
// items and the sound table, so Cleanup has nothing to store. SetPage fills the page; the handlers
// then change lists or items and mostly end in UpdateControls, which brings buttons and fields in
// line with the selection.
class CPresentItemPage : public CPresentDlgPage {
public:
    explicit CPresentItemPage(CPresentSettingsDlg* dialog);
    void SetPage(int index) override;
    void Cleanup() override {}
    void UpdateControls();

private:
    std::vector<CPresentFrame*> SelectedItems() const;
    void OnAnimatedSelected();
    void OnOtherSelected();
    void OnAdd();
    void OnRemove();
    void OnMove(int step);
    void OnSoundChanged(int index);
    void Renumber();
    QListWidgetItem* MakeItem(TCFrame* frame) const;

    // In playing order: an entry's position is its item's m_order once Renumber has run.
    std::vector<TCFrame*> m_animated;
    std::vector<TCFrame*> m_others;
    // Entry i belongs to row i of the sound combo. Row 0 stands for no sound.
    QStringList m_soundPaths;
    QListWidget* m_animatedList = nullptr;
    QListWidget* m_otherList = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QComboBox* m_effect = nullptr;
    QSpinBox* m_delay = nullptr;
    QComboBox* m_sound = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_stop = nullptr;
    CFramePreviewWnd* m_preview = nullptr;
    // Set while the code itself changes lists or the delay field, so that the handlers of those
    // signals return at once instead of acting on half-updated lists or writing values back.
    bool m_filling = false;
};

CPresentDlgPage* CreatePresentItemPage(CPresentSettingsDlg* dialog) { return new CPresentItemPage(dialog); }

CPresentItemPage::CPresentItemPage(CPresentSettingsDlg* dialog) : CPresentDlgPage(dialog, 633)
{
    auto* grid = new QGridLayout(this);
    m_animatedList = Named(new QListWidget(this), 1349);
    m_otherList = Named(new QListWidget(this), 1449);
    for (QListWidget* list : {m_animatedList, m_otherList})
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_add = Named(new QPushButton(Text(kAddText), this), 1448);
    m_remove = Named(new QPushButton(Text(kRemoveText), this), 1447);
    m_up = Named(new QPushButton(QStringLiteral("\u25B2"), this), 1352);
    m_down = Named(new QPushButton(QStringLiteral("\u25BC"), this), 1353);
    m_effect = Named(new QComboBox(this), 4689);
    for (int n = 0; n < kEffectCount; ++n)
        m_effect->addItem(Text(kEffectNames + n));
    m_effect->view()->setMinimumWidth(260);
    m_delay = Named(new QSpinBox(this), 1372);
    // The range is wider than the 1 to 100 an item may hold. The lowest value, 0, is kept for the
    // blank shown when the selected items differ. The special text must be a space, as Qt takes an
    // empty string to mean that there is none.
    m_delay->setRange(0, 9999);
    m_delay->setSpecialValueText(QStringLiteral(" "));
    m_sound = Named(new QComboBox(this), 1346);
    m_browse = Named(new QPushButton(Text(kBrowseText), this), 1367);
    m_play = Named(MakeSoundButton(true, this), 1440);
    m_stop = Named(MakeSoundButton(false, this), 1443);
    m_preview = new CFramePreviewWnd(m_view->GetDocument(), this);

    grid->addWidget(Buddy(Text(kAnimatedLabel), m_animatedList, this), 0, 0);
    grid->addWidget(Buddy(Text(kOtherLabel), m_otherList, this), 0, 2);
    grid->addWidget(m_animatedList, 1, 0, 4, 1);
    grid->addWidget(m_add, 1, 1);
    grid->addWidget(m_remove, 2, 1);
    grid->addWidget(m_up, 3, 1);
    grid->addWidget(m_down, 4, 1);
    grid->addWidget(m_otherList, 1, 2, 4, 1);
    grid->addWidget(m_preview, 1, 3, 4, 1);
    grid->addWidget(Buddy(Text(kEffectLabel), m_effect, this), 5, 0);
    grid->addWidget(m_effect, 5, 1, 1, 2);
    grid->addWidget(Buddy(Text(kDelayLabel), m_delay, this), 6, 0);
    grid->addWidget(m_delay, 6, 1);
    grid->addWidget(Buddy(Text(kSoundLabel), m_sound, this), 7, 0);
    grid->addWidget(m_sound, 7, 1, 1, 2);
    grid->addWidget(m_browse, 7, 3);
    grid->addWidget(m_play, 8, 1);
    grid->addWidget(m_stop, 8, 2);

    // The document's own sounds are merged in before the combo is filled, so that rows and paths
    // match and a sound whose file is not in the list can still be shown.
    ListSoundFiles(m_soundPaths);
    m_obj->MergeSoundNames(m_soundPaths);
    for (const QString& entry : m_soundPaths)
        m_sound->addItem(m_sound->count() == 0 ? entry : SoundDisplayName(entry));

    connect(m_animatedList, &QListWidget::itemSelectionChanged, this, [this] { OnAnimatedSelected(); });
    connect(m_otherList, &QListWidget::itemSelectionChanged, this, [this] { OnOtherSelected(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMove(1); });
    // The activated signal comes only from the user's choice, not from setCurrentIndex, so
    // UpdateControls can set this combo and the sound combo without writing to the items.
    connect(m_effect, &QComboBox::activated, this, [this](int n) {
        for (CPresentFrame* item : SelectedItems())
            item->m_effect = n;
    });
    // Unlike activated, valueChanged is also sent for a value set by code, hence the check of
    // m_filling.
    connect(m_delay, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_filling)
            return;
        const int clamped = std::clamp(value, 1, 100);
        if (clamped != value) {
            // This sends the signal again, and the nested call stores the value. Typing 250 sets
            // the field to 100, and the second call writes 100 into the items.
            m_delay->setValue(clamped);
            return;
        }
        for (CPresentFrame* item : SelectedItems())
            item->m_delay = clamped;
    });
    connect(m_sound, &QComboBox::activated, this, [this](int i) { OnSoundChanged(i); });
    // A row set by code does not send activated, so the new sound is passed on by hand once the
    // file dialog was confirmed.
    connect(m_browse, &QPushButton::clicked, this, [this] {
        if (BrowseSoundFile(m_sound, m_soundPaths, this) == fw::IDOK)
            OnSoundChanged(m_sound->currentIndex());
    });
    connect(m_play, &QPushButton::clicked, this, [this] {
        // With several items selected, the topmost one is heard. Its sound comes from the table in
        // the document, so the file need not exist any more.
        const auto items = SelectedItems();
        if (!items.empty()) {
            PlayStoredSound(m_obj->m_sounds.GetData(uint32_t(items.front()->m_soundId)));
            return;
        }
        // No item selected: the file chosen in the combo, from disk.
        const int i = m_sound->currentIndex();
        // Row 0 is no sound and -1 no choice; both just silence what is playing.
        if (i <= 0 || i >= m_soundPaths.size())
            return StopAllSounds();
        QFile file(CPresentObj::SoundFullPath(m_soundPaths[i]));
        // The size is checked before reading, so that a file above 64 MB (67,108,864 bytes) is
        // never loaded into memory.
        if (!file.open(QIODevice::ReadOnly) || file.size() > (64 << 20))
            return StopAllSounds();
        const QByteArray bytes = file.readAll();
        const std::vector<uint8_t> data(bytes.begin(), bytes.end());
        PlayStoredSound(&data);
    });
    connect(m_stop, &QPushButton::clicked, this, [] { StopAllSounds(); });
}

// The item is made without a list; the caller's addItem hands it over to the list widget, which
// then owns it.
QListWidgetItem* CPresentItemPage::MakeItem(TCFrame* frame) const
{
    auto* item = new QListWidgetItem(FrameName(frame));
    if (frame->m_flags & TCFrame::kFlagPlacementMask)
        item->setIcon(InTextIcon());
    item->setData(Qt::UserRole, frame->m_id);
    return item;
}

// Rebuilds both lists for the page with this index, counted from 0. An index outside the document,
// or no document, leaves the lists empty and the item controls disabled.
void CPresentItemPage::SetPage(int index)
{
    CPresentDlgPage::SetPage(index);
    // Clearing the lists can send selection signals, and the vectors are already empty by then.
    m_filling = true;
    m_animated.clear();
    m_others.clear();
    m_animatedList->clear();
    m_otherList->clear();
    // Drops the old page's frame, which the preview would otherwise go on drawing.
    m_preview->SetFrame(nullptr);
    CZelDoc* doc = m_view->GetDocument();
    TCPageArray* body = doc ? doc->GetBodyPages() : nullptr;
    TCPage* page = body && index >= 0 && index < body->GetSize() ? body->GetAt(index) : nullptr;
    if (page) {
        std::vector<TCFrame*> frames;
        CollectPageFrames(frames, &page->GetBodyFrames(), index + 1, false);
        // The two lists can be one and the same; collecting it twice would show each frame twice.
        if (page->GetAnchoredFrameList() != &page->GetBodyFrames())
            CollectPageFrames(frames, page->GetAnchoredFrameList(), index + 1, false);
        for (TCFrame* frame : frames) {
            // The page's text flow is no item; neither is a table continued over a page break.
            if (frame->m_type == TCFrame::kBodyText || ContinuedTable(doc, frame))
                continue;
            (ItemOf(frame) ? m_animated : m_others).push_back(frame);
        }
        // Frames with equal order numbers keep the order in which they were collected.
        std::stable_sort(m_animated.begin(), m_animated.end(),
                         [](TCFrame* a, TCFrame* b) { return ItemOf(a)->m_order < ItemOf(b)->m_order; });
        // Closes gaps and separates equal numbers: 0, 3, 3, 7 become 0, 1, 2, 3. This writes to
        // the items even when the page is only being shown.
        Renumber();
        for (TCFrame* f : m_animated)
            m_animatedList->addItem(MakeItem(f));
        for (TCFrame* f : m_others)
            m_otherList->addItem(MakeItem(f));
    }
    // Must come before UpdateControls, which sets and clears the flag itself.
    m_filling = false;
    UpdateControls();
}

// Makes the list position the playing order. Every frame in m_animated must already have its item,
// since the result of ItemOf is used unchecked. OnRemove does not call this: the numbers then have
// a gap but still sort correctly, and the next call closes it.
void CPresentItemPage::Renumber()
{
    for (size_t i = 0; i < m_animated.size(); ++i)
        ItemOf(m_animated[i])->m_order = int32_t(i);
}

// Goes by row and not by the order of clicking, so the first entry is the topmost selected item.
// UpdateControls and the play button rely on it not being null.
std::vector<CPresentFrame*> CPresentItemPage::SelectedItems() const
{
    std::vector<CPresentFrame*> items;
    for (int i = 0; i < m_animatedList->count() && size_t(i) < m_animated.size(); ++i)
        if (m_animatedList->item(i)->isSelected())
            items.push_back(ItemOf(m_animated[size_t(i)]));
    return items;
}

// Only one list has a selection at a time: choosing here clears the other list, under m_filling so
// that its handler does not run in turn. The topmost selected frame goes to the preview and is
// selected in the document as well.
void CPresentItemPage::OnAnimatedSelected()
{
    if (m_filling)
        return;
    m_filling = true;
    if (!m_animatedList->selectedItems().isEmpty())
        m_otherList->clearSelection();
    m_filling = false;
    TCFrame* first = nullptr;
    for (int i = 0; i < m_animatedList->count(); ++i)
        if (m_animatedList->item(i)->isSelected()) {
            first = m_animated[size_t(i)];
            break;
        }
    m_preview->SetFrame(first);
    UpdateControls();
    // Page numbers count from 1 here, hence the + 1. Without a selected row the document's
    // selection stays as it is.
    if (first)
        if (TCZelOp* op = m_view->GetZelOp())
            SelectFrameById(*op, m_current + 1, first->m_id);
}

// The counterpart of OnAnimatedSelected. Since the animated list loses its selection,
// UpdateControls turns the effect, delay and sound controls off and leaves Add available.
void CPresentItemPage::OnOtherSelected()
{
    if (m_filling)
        return;
    m_filling = true;
    if (!m_otherList->selectedItems().isEmpty())
        m_animatedList->clearSelection();
    m_filling = false;
    TCFrame* first = nullptr;
    for (int i = 0; i < m_otherList->count(); ++i)
        if (m_otherList->item(i)->isSelected()) {
            first = m_others[size_t(i)];
            break;
        }
    m_preview->SetFrame(first);
    if (first)
        if (TCZelOp* op = m_view->GetZelOp())
            SelectFrameById(*op, m_current + 1, first->m_id);
    UpdateControls();
}

// Gives each selected frame a new item and moves it to the end of the animated list. The new rows
// stay selected, so that effect and sound can be set for them at once.
void CPresentItemPage::OnAdd()
{
    std::vector<int> rows;
    for (int i = 0; i < m_otherList->count(); ++i)
        if (m_otherList->item(i)->isSelected())
            rows.push_back(i);
    if (rows.empty())
        return;
    m_filling = true;
    m_animatedList->clearSelection();
    for (int row : rows) {
        TCFrame* frame = m_others[size_t(row)];
        auto info = std::make_unique<CPresentFrameInfo>();
        info->SetFrameId(frame->m_id);
        // The frame takes over the item here; from now on ItemOf finds it, as Renumber below
        // needs.
        frame->SetPresentation(std::move(info));
        m_animated.push_back(frame);
        QListWidgetItem* item = MakeItem(frame);
        m_animatedList->addItem(item);
        item->setSelected(true);
    }
    // Removal runs from the last row to the first so that the remaining row numbers stay valid.
    // With rows 1 and 3, taking 1 first would turn row 3 into row 2. A taken item no longer
    // belongs to the list and must be deleted.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_others.erase(m_others.begin() + *it);
        delete m_otherList->takeItem(*it);
    }
    m_filling = false;
    Renumber();
    UpdateControls();
}

// The reverse of OnAdd: the items are dropped with their effect, delay and sound, and the frames
// go to the end of the other list, selected.
void CPresentItemPage::OnRemove()
{
    std::vector<int> rows;
    for (int i = 0; i < m_animatedList->count(); ++i)
        if (m_animatedList->item(i)->isSelected())
            rows.push_back(i);
    if (rows.empty())
        return;
    m_filling = true;
    m_otherList->clearSelection();
    for (int row : rows) {
        TCFrame* frame = m_animated[size_t(row)];
        // The sound's reference must be returned before the item goes, because the item holds the
        // only note of its key.
        if (CPresentFrame* item = ItemOf(frame); item && item->m_soundId)
            m_obj->m_sounds.Release(uint32_t(item->m_soundId));
        frame->SetPresentation(nullptr);
        m_others.push_back(frame);
        QListWidgetItem* item = MakeItem(frame);
        m_otherList->addItem(item);
        item->setSelected(true);
    }
    // From the last row to the first, as in OnAdd.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        m_animated.erase(m_animated.begin() + *it);
        delete m_animatedList->takeItem(*it);
    }
    m_filling = false;
    UpdateControls();
}

// Swaps the current row with its neighbour; step is -1 for up and 1 for down. A move past either
// end does nothing.
void CPresentItemPage::OnMove(int step)
{
    const int row = m_animatedList->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= int(m_animated.size()))
        return;
    std::swap(m_animated[size_t(row)], m_animated[size_t(to)]);
    m_filling = true;
    // Taking the row out first makes the same target right both ways. Moving row 2 to 3, the old
    // row 3 slides to 2 and the item lands behind it. The item is put back, so it is not deleted.
    QListWidgetItem* item = m_animatedList->takeItem(row);
    m_animatedList->insertItem(to, item);
    m_animatedList->clearSelection();
    m_animatedList->setCurrentRow(to);
    item->setSelected(true);
    m_filling = false;
    Renumber();
    UpdateControls();
}

// Every item holds its own reference to its sound. With three items selected and a new file, the
// first call to AddSoundFile stores it, and the next two find it by name and add a reference. A
// file that cannot be read gives key 0, which leaves the item without a sound.
void CPresentItemPage::OnSoundChanged(int index)
{
    if (index < 0 || index >= m_soundPaths.size())
        return;
    for (CPresentFrame* item : SelectedItems()) {
        if (item->m_soundId)
            m_obj->m_sounds.Release(uint32_t(item->m_soundId));
        item->m_soundId = index == 0 ? 0 : int32_t(m_obj->AddSoundFile(m_soundPaths[index]));
    }
}

// Brings buttons and fields in line with the selection and changes no item. Moving needs exactly
// one selected item, and the delay can be edited only when the show runs by itself.
void CPresentItemPage::UpdateControls()
{
    m_remove->setEnabled(!m_animatedList->selectedItems().isEmpty());
    m_add->setEnabled(!m_otherList->selectedItems().isEmpty());
    const std::vector<CPresentFrame*> items = SelectedItems();
    const int row = m_animatedList->currentRow();
    const bool one = items.size() == 1;
    m_up->setEnabled(one && row > 0);
    m_down->setEnabled(one && row >= 0 && row + 1 < int(m_animated.size()));
    const bool any = !items.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{m_sound, m_effect, m_browse, m_play, m_stop})
        w->setEnabled(any);
    m_delay->setEnabled(any && (m_obj->m_flags & CPresentObj::kAutoRun));
    // The fields keep their last values, now disabled. Leaving before m_filling is set keeps the
    // flag from staying on.
    if (!any)
        return;
    m_filling = true;
    // True when all selected items have the same value in the given member.
    auto common = [&](auto member) {
        for (CPresentFrame* item : items)
            if (item->*member != items.front()->*member)
                return false;
        return true;
    };
    // An empty field (the spin's lowest value) when the delays differ.
    m_delay->setValue(common(&CPresentFrame::m_delay) ? std::clamp(items.front()->m_delay, 1, 100) : 0);
    const int effect = items.front()->m_effect;
    // Row -1 leaves the combo blank, for differing effects as well as for a number outside the
    // list.
    m_effect->setCurrentIndex(common(&CPresentFrame::m_effect) && effect >= 0 && effect < kEffectCount ? effect : -1);
    const int sound = items.front()->m_soundId;
    // Keys outside 0 to 999 show as blank. Others are looked up by the stored name, because a key
    // says nothing about the row.
    if (!common(&CPresentFrame::m_soundId) || sound < 0 || sound > 999)
        m_sound->setCurrentIndex(-1);
    else
        m_sound->setCurrentIndex(sound == 0 ? 0 : FindSoundInList(m_obj->m_sounds.GetName(uint32_t(sound)), m_soundPaths));
    m_filling = false;
}
