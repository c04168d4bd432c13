/*
 * Runs the presentation settings dialog, from filling its record to putting the view back on its
 * earlier page. ShowPresentationDialog passes the record to the dialog runner, whose registered
 * handler builds CPresentSettingsDlg. The constructor first gives the document a show object and
 * each body page a settings record, then builds four tabs that borrow pointers to them, so that
 * order must stay. The dialog's SetPage hands the chosen page index to the tabs and moves the view
 * along. Closing reads the monitor choice on OK and deletes the tabs while the dialog they point
 * to is still whole.
 */
#include "present/presentdlg.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>

#include "app/displayinfo.h"
#include "app/filedialog.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/presentwidgets.h"
#include "present/presentstyles.h"
#include "present/viewerfile.h"
#include "present/zelctrl.h"
#include "view/zelview.h"

// Makers of the second and fourth tabs. Just the base type is seen here, which is why
// SaveAsDefault looks up the item tab's controls by object name.
CPresentDlgPage* CreatePresentBackgroundPage(CPresentSettingsDlg* dialog);
CPresentDlgPage* CreatePresentItemPage(CPresentSettingsDlg* dialog);

namespace {

// Profile section that SaveAsDefault writes to.
constexpr char kDefaults[] = "Present Default";
constexpr int kMonitorText = 22183;
constexpr int kSaveDefaultsQuestion = 144;
// Tab titles in tab order.
constexpr int kTabTitles[4] = {9590, 9595, 23215, 9592};
// Labels of the dialog and the show options page.
constexpr int kPageLabel = 23170, kMonitorLabel = 23171, kShowButton = 23172, kRehearsalButton = 23173,
              kExportButton = 23174, kDefaultsButton = 23175, kPointerLabel = 23176, kPenLabel = 23177,
              kInvertBlackText = 23178, kInvertAllText = 23179, kFromLabel = 23180, kToLabel = 23181,
              kAutoRunText = 23182, kRepeatRunText = 23183, kOpenRunText = 23184, kTableColourText = 23185,
              kCaption = 23186, kPairButton1 = 23187, kPairButton2 = 23188;

using presentui::Buddy;
using presentui::Named;
using presentui::Text;

// The lowest byte is red and the top byte is ignored: 0x004080FF gives red 255, green 128, blue
// 64.
QColor FromColorRef(uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A small picture of a show cursor kind (the shapes the show window uses).
QIcon CursorIcon(bool pen, int kind)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    static const int pointerShapes[] = {0, 1, 2, 3, 4, 5};
    // Pen kinds number the shapes differently from pointer kinds: pen 0 is the cross and pen 1 the
    // arrow, while pointer 0 is the arrow and pointer 1 the cross.
    static const int penShapes[] = {1, 0, 2, 3};
    // The clamp keeps the index inside its table, so pen kind 7 draws as kind 3.
    const int shape = pen ? penShapes[std::clamp(kind, 0, 3)] : pointerShapes[std::clamp(kind, 0, 5)];
    switch (shape) {
    case 0: { // arrow
        const QPointF a[] = {{5, 2}, {5, 16}, {9, 12}, {12, 18}, {14, 17}, {11, 11}, {16, 11}};
        p.setBrush(Qt::white);
        p.drawPolygon(a, 7);
        break;
    }
    case 1: // cross
        p.drawLine(10, 2, 10, 18);
        p.drawLine(2, 10, 18, 10);
        break;
    case 2: // hand
        p.drawRoundedRect(6, 8, 9, 10, 2, 2);
        p.drawLine(8, 8, 8, 2);
        break;
    case 3: // up arrow
        p.drawLine(10, 2, 10, 18);
        p.drawLine(10, 2, 5, 8);
        p.drawLine(10, 2, 15, 8);
        break;
    case 4: // text beam
        p.drawLine(10, 3, 10, 17);
        p.drawLine(7, 3, 13, 3);
        p.drawLine(7, 17, 13, 17);
        break;
    // Reached by pointer kind 5 alone, as the pen table holds no shape above 3.
    default: // question
        p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    return QIcon(pm);
}

// Colour pairs: the "from" and "to" colours side by side, 10 pixels apart from the middle.
class PairDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect.adjusted(2, 2, -2, -2);
        // Filled before the colours and over the whole row, so the highlight stays visible in the
        // 2-pixel border and in the gap between the two bars.
        if (option.state & QStyle::State_Selected)
            p->fillRect(option.rect, option.palette.highlight());
        // Both corners of these rectangles are inclusive. In a row covering x 0 to 99, r covers 2
        // to 97 and mid is 49, so the bars cover 2 to 39 and 59 to 97.
        const int mid = r.center().x();
        p->fillRect(QRect(QPoint(r.left(), r.top()), QPoint(mid - 10, r.bottom())),
                    FromColorRef(index.data(Qt::UserRole).toUInt()));
        p->fillRect(QRect(QPoint(mid + 10, r.top()), QPoint(r.right(), r.bottom())),
                    FromColorRef(index.data(Qt::UserRole + 1).toUInt()));
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        // The items carry no text, so the row height comes from the font: its height plus 6
        // pixels.
        return {60, option.fontMetrics.height() + 6};
    }
};

} // namespace

// ---- the pages' base ----

CPresentDlgPage::CPresentDlgPage(CPresentSettingsDlg* dialog, int templateId)
    : QWidget(dialog), m_dialog(dialog), m_view(dialog->View()), m_obj(dialog->Obj()), m_pageInfos(dialog->PageInfos())
{
    setObjectName(QString::number(templateId));
}

// Null before the first SetPage, when m_current is -1, and also in a document without body pages,
// where the dialog still selects index 0. Callers have to check for it.
CPresentPage* CPresentDlgPage::GetPageInfo() const
{
    return m_current >= 0 && m_current < int(m_pageInfos.size()) ? m_pageInfos[size_t(m_current)] : nullptr;
}

// ---- show options (635) ----

CPresentShowPage::CPresentShowPage(CPresentSettingsDlg* dialog) : CPresentDlgPage(dialog, 635)
{
    auto* grid = new QGridLayout(this);
    m_pointer = Named(new QComboBox(this), 1381);
    m_pen = Named(new QComboBox(this), 1382);
    // Row n stands for kind n, so the handlers below store the row index itself. The item data
    // runs on from 4200 to 4205 here and from 4206 to 4209 for the pens.
    for (int n = 0; n < 6; ++n)
        m_pointer->addItem(CursorIcon(false, n), QString(), 4200 + n);
    for (int n = 0; n < 4; ++n)
        m_pen->addItem(CursorIcon(true, n), QString(), 4206 + n);
    m_invertBlack = Named(new QCheckBox(Text(kInvertBlackText), this), 1014);
    m_invertAll = Named(new QCheckBox(Text(kInvertAllText), this), 1015);
    m_from = Named(new CZelCtrl(this), 1373);
    m_to = Named(new CZelCtrl(this), 1374);
    m_pairs = Named(new QListWidget(this), 1445);
    m_pairs->setItemDelegate(new PairDelegate(m_pairs));
    m_pairs->setAccessibleName(Text(kPairButton2));
    m_pairButtons[0] = Named(new QPushButton(Text(kPairButton1), this), 201);
    m_pairButtons[1] = Named(new QPushButton(Text(kPairButton2), this), 203);
    auto* autoRun = Named(new QCheckBox(Text(kAutoRunText), this), 1379);
    auto* repeatRun = Named(new QCheckBox(Text(kRepeatRunText), this), 1380);
    auto* openRun = Named(new QCheckBox(Text(kOpenRunText), this), 1453);
    auto* tableColour = Named(new QCheckBox(Text(kTableColourText), this), 1575);

    grid->addWidget(Buddy(Text(kPointerLabel), m_pointer, this), 0, 0);
    grid->addWidget(m_pointer, 0, 1);
    grid->addWidget(Buddy(Text(kPenLabel), m_pen, this), 0, 2);
    grid->addWidget(m_pen, 0, 3);
    grid->addWidget(m_invertBlack, 1, 0, 1, 2);
    grid->addWidget(m_invertAll, 1, 2, 1, 2);
    grid->addWidget(Buddy(Text(kFromLabel), m_from, this), 2, 0);
    grid->addWidget(m_from, 2, 1);
    grid->addWidget(Buddy(Text(kToLabel), m_to, this), 2, 2);
    grid->addWidget(m_to, 2, 3);
    grid->addWidget(m_pairs, 3, 0, 2, 3);
    grid->addWidget(m_pairButtons[0], 3, 3);
    grid->addWidget(m_pairButtons[1], 4, 3);
    grid->addWidget(autoRun, 5, 0, 1, 2);
    grid->addWidget(repeatRun, 5, 2, 1, 2);
    grid->addWidget(openRun, 6, 0, 1, 2);
    grid->addWidget(tableColour, 6, 2, 1, 2);

    // The stored settings.
    m_pointer->setCurrentIndex(std::clamp(m_obj->m_pointerKind, 0, 5));
    // The change handlers are connected further down, so the clamp affects just the display: a
    // stored kind of 6 shows as 3 and stays 6 until the user picks another.
    m_pen->setCurrentIndex(std::clamp(m_obj->m_penKind, 0, 3));
    m_from->SetColorStyle(1);
    m_to->SetColorStyle(1);
    m_from->setToolTip(Text(kFromLabel));
    m_to->setToolTip(Text(kToLabel));
    // The two lists belong together by index, and entries beyond the shorter one get no row. Row i
    // of m_pairs stands for entry i of both lists, which the handlers below rely on.
    const size_t pairs = std::min(m_obj->m_fromColours.size(), m_obj->m_toColours.size());
    for (size_t i = 0; i < pairs; ++i)
        AddPairItem(int(i));
    const uint32_t flags = m_obj->m_flags;
    m_invertBlack->setChecked(flags & CPresentObj::kInvertBlack);
    m_invertAll->setChecked(flags & CPresentObj::kInvertAll);
    autoRun->setChecked(flags & CPresentObj::kAutoRun);
    repeatRun->setChecked(flags & CPresentObj::kRepeatRun);
    openRun->setChecked(flags & CPresentObj::kOpenRun);
    tableColour->setChecked(flags & CPresentObj::kTableColourFromText);
    // setChecked sends no clicked signal, so the handler is called by hand to disable the pair
    // controls. If both bits are stored, black wins and the call clears the other bit.
    if (flags & CPresentObj::kInvertBlack)
        OnInvertClicked(true);
    else if (flags & CPresentObj::kInvertAll)
        OnInvertClicked(false);

    connect(m_pointer, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_obj->m_pointerKind = i;
    });
    connect(m_pen, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            m_obj->m_penKind = i;
    });
    // Connected to clicked, not to toggled, so that unticking the other box inside OnInvertClicked
    // does not call the handler again.
    connect(m_invertBlack, &QCheckBox::clicked, this, [this] { OnInvertClicked(true); });
    connect(m_invertAll, &QCheckBox::clicked, this, [this] { OnInvertClicked(false); });
    m_from->onNotify = [this](int code, uint32_t value) {
        if (code == CZelCtrl::kClickNotification)
            OnFromPicked(value);
    };
    m_to->onNotify = [this](int code, uint32_t value) {
        if (code == CZelCtrl::kClickNotification)
            OnToPicked(value);
    };
    connect(m_pairs, &QListWidget::currentRowChanged, this, [this](int row) { OnPairSelected(row); });
    // Auto run also makes every tab show its settings again, while the other three switches just
    // change their bit.
    connect(autoRun, &QCheckBox::clicked, this, [this](bool on) {
        SetFlag(CPresentObj::kAutoRun, on);
        m_dialog->RefreshPages();
    });
    connect(repeatRun, &QCheckBox::clicked, this, [this](bool on) { SetFlag(CPresentObj::kRepeatRun, on); });
    connect(openRun, &QCheckBox::clicked, this, [this](bool on) { SetFlag(CPresentObj::kOpenRun, on); });
    connect(tableColour, &QCheckBox::clicked, this, [this](bool on) { SetFlag(CPresentObj::kTableColourFromText, on); });
}

void CPresentShowPage::SetFlag(uint32_t bit, bool on)
{
    m_obj->m_flags = on ? m_obj->m_flags | bit : m_obj->m_flags & ~bit;
}

// Keeps the two inversions exclusive: turning one on unticks the other box and clears its bit. The
// pair controls and the other box are disabled while it is on, but the clicked box stays enabled
// so that it can be turned off again.
void CPresentShowPage::OnInvertClicked(bool black)
{
    QCheckBox* box = black ? m_invertBlack : m_invertAll;
    QCheckBox* other = black ? m_invertAll : m_invertBlack;
    const bool on = box->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_from, m_to, m_pairs, m_pairButtons[0], m_pairButtons[1], other})
        w->setEnabled(!on);
    if (on)
        other->setChecked(false);
    // The bits are set here explicitly because changing the other box from code sends no clicked
    // signal.
    SetFlag(black ? CPresentObj::kInvertBlack : CPresentObj::kInvertAll, on);
    if (on)
        SetFlag(black ? CPresentObj::kInvertAll : CPresentObj::kInvertBlack, false);
}

// Appends the row at the end of the list, so the index must be that of the next row and must exist
// in both colour lists.
void CPresentShowPage::AddPairItem(int index)
{
    auto* item = new QListWidgetItem(m_pairs);
    item->setData(Qt::UserRole, m_obj->m_fromColours[size_t(index)]);
    item->setData(Qt::UserRole + 1, m_obj->m_toColours[size_t(index)]);
}

// Shows the first pair that starts from the picked colour. A colour without a pair changes nothing
// here; OnToPicked then adds one for it.
void CPresentShowPage::OnFromPicked(uint32_t colour)
{
    auto& from = m_obj->m_fromColours;
    for (size_t i = 0; i < from.size() && i < m_obj->m_toColours.size(); ++i)
        if (from[i] == colour) {
            // Set directly because setCurrentRow sends no signal when row i is already current,
            // and OnPairSelected would then not run.
            m_to->SetValue(m_obj->m_toColours[i]);
            m_pairs->setCurrentRow(int(i));
            return;
        }
}

// Stores the replacement for the colour in m_from. With the pair red to blue and red in m_from,
// picking green changes the pair to red to green, and picking red removes it. With white in m_from
// and no pair for it, picking black appends white to black.
void CPresentShowPage::OnToPicked(uint32_t colour)
{
    auto& from = m_obj->m_fromColours;
    auto& to = m_obj->m_toColours;
    const uint32_t f = m_from->GetValue();
    for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
        if (from[i] != f)
            continue;
        // A colour replaced by itself needs no pair, so this choice serves as the delete command.
        if (colour == f) {
            from.erase(from.begin() + ptrdiff_t(i));
            to.erase(to.begin() + ptrdiff_t(i));
            // takeItem hands the item over to the caller, who must delete it. The later rows move
            // up just as the later list entries did, so rows and indexes still match.
            delete m_pairs->takeItem(int(i));
        } else {
            to[i] = colour;
            // The delegate paints from the item's data, not from the colour lists, so both have to
            // change.
            m_pairs->item(int(i))->setData(Qt::UserRole + 1, colour);
            m_pairs->setCurrentRow(int(i));
        }
        return;
    }
    // No pair exists for this colour and none is needed.
    if (colour == f)
        return;
    from.push_back(f);
    to.push_back(colour);
    AddPairItem(int(from.size()) - 1);
    m_pairs->setCurrentRow(m_pairs->count() - 1);
}

void CPresentShowPage::OnPairSelected(int row)
{
    // The row is -1 when the list has no current item, for example after its last pair is removed.
    if (row < 0 || size_t(row) >= m_obj->m_fromColours.size() || size_t(row) >= m_obj->m_toColours.size())
        return;
    m_from->SetValue(m_obj->m_fromColours[size_t(row)]);
    m_to->SetValue(m_obj->m_toColours[size_t(row)]);
}

// ---- the dialog ----

CPresentSettingsDlg::CPresentSettingsDlg(TCPresentSettingsRecord& record, QWidget* parent)
    : fw::ui::CFPropertySheet(unsigned(kCaption), parent, record.initialTab), m_record(record), m_view(record.view)
{
    setObjectName(QString::number(TCPresentSettingsRecord::kTemplateId));
    CZelDoc* doc = m_view->GetDocument();
    TCPageArray* body = doc->GetBodyPages();
    // Without a body array the count is 0: no records are collected and the page selector offers
    // just page 1.
    const int count = body ? body->GetSize() : 0;
    // Every body page gets its record (with the user's defaults) when it has none.
    for (int i = 0; i < count; ++i) {
        TCPage* page = body->GetAt(i);
        // The cast gives null for an empty slot and also for settings of another type, so either
        // is replaced by a new record.
        auto* info = dynamic_cast<CPresentPage*>(page->m_showSettings.get());
        if (!info) {
            auto made = std::make_unique<CPresentPageInfo>();
            info = made.get();
            page->m_showSettings = std::move(made);
        }
        // These are borrowed pointers, and the pages stay the owners. One entry per body page is
        // added in order, so index i is page number i + 1.
        m_pageInfos.push_back(info);
    }
    // Has to happen before the tabs are made, because their base constructor copies the object's
    // pointer once. The document takes ownership.
    if (!doc->GetPresentObj())
        doc->SetPresentObj(std::make_unique<CPresentObj>());
    m_obj = doc->GetPresentObj();

    // The row over the tabs: page, monitor and the four buttons.
    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    m_spin = Named(new QSpinBox(top), 1351);
    m_spin->setRange(1, std::max(1, count));
    TCZelOp* op = m_view->GetZelOp();
    m_spin->setValue(op ? op->GetCurrentPageNumber(false) : 1);
    m_monitors = Named(new QComboBox(top), 1687);
    row->addWidget(Buddy(Text(kPageLabel), m_spin, top));
    row->addWidget(m_spin);
    row->addWidget(Buddy(Text(kMonitorLabel), m_monitors, top));
    row->addWidget(m_monitors);
    row->addStretch();
    const std::pair<int, int> buttons[] = {
        {1003, kShowButton}, {1378, kRehearsalButton}, {1435, kExportButton}, {1446, kDefaultsButton}};
    for (auto [id, text] : buttons) {
        auto* b = Named(new QPushButton(Text(text), top), id);
        // Keeps Enter in the dialog from pressing one of these buttons.
        b->setAutoDefault(false);
        row->addWidget(b);
        // The id is copied by an init capture because C++17 does not let a lambda capture a
        // structured binding by name.
        connect(b, &QPushButton::clicked, this, [this, id = id] {
            switch (id) {
            case 1003:
            case 1378:
                m_obj->StartShow(m_view, id == 1378);
                break;
            case 1435: {
                CZelDoc* d = m_view->GetDocument();
                QString initial = d->GetPathName().toLower();
                // Cuts the extension only if the dot belongs to the file name: "/docs/show.mrt"
                // becomes "/docs/show", while "/a.b/show" stays whole. An empty path gives -1 on
                // both sides and is left alone.
                if (const int dot = initial.lastIndexOf('.'); dot > initial.lastIndexOf('/'))
                    initial.truncate(dot);
                CFileDialogEx save(false, QStringLiteral("vod"), initial, 0,
                                   QStringLiteral("Zelmirth 프리젠테이션 뷰어문서(*.vod)|*.vod||"), this);
                if (save.DoModal() == fw::IDOK && !save.GetPathName().isEmpty())
                    ExportPresentationViewerFile(*m_view, this, save.GetPathName());
                break;
            }
            default:
                SaveAsDefault();
                break;
            }
        });
    }
    // Index 0 puts the row above what the sheet has already laid out.
    if (auto* box = qobject_cast<QBoxLayout*>(layout()))
        box->insertWidget(0, top);
    GetTabControl()->setObjectName(QStringLiteral("1384"));

    // The pages in tab order, each shown on its tab.
    m_pages.push_back(new CPresentShowPage(this));
    // The order is fixed: kTabTitles follows it, changeEvent expects the transition tab at index 2
    // and SaveAsDefault the item tab at index 3.
    m_pages.push_back(CreatePresentBackgroundPage(this));
    m_pages.push_back(new CPresentTransitionPage(this));
    m_pages.push_back(CreatePresentItemPage(this));
    for (size_t i = 0; i < m_pages.size(); ++i)
        AddPage(m_pages[i], Text(kTabTitles[i]));
    SetActivePage(std::clamp(record.initialTab, 0, 3));
    // Called by hand once all the tabs exist, since the selector's signal is connected only
    // afterwards. m_index is still -1, so this first call is not taken for a repeat and each tab
    // gets its page.
    SetPage(m_spin->value());
    FillMonitors();
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) { SetPage(value); });
}

CPresentSettingsDlg::~CPresentSettingsDlg() = default;

void CPresentSettingsDlg::FillMonitors()
{
    const QString format = Text(kMonitorText);
    const int count = int(Displays().Monitors().size());
    for (int n = 1; n <= count; ++n)
        m_monitors->addItem(format + QStringLiteral(" ") + QString::number(n));
    // The stored index counts from 0 and the names from 1, so index 1 looks for the name ending in
    // 2. If that monitor is gone, the first one is selected and the record goes back to 0; with no
    // monitors at all, nothing is selected.
    int found = m_monitors->findText(format + QStringLiteral(" ") + QString::number(m_record.monitorIndex + 1));
    if (found < 0) {
        found = m_monitors->count() > 0 ? 0 : -1;
        m_record.monitorIndex = 0;
    }
    m_monitors->setCurrentIndex(found);
}

void CPresentSettingsDlg::SetPage(int number)
{
    if (number < m_spin->minimum() || number > m_spin->maximum())
        return;
    const int index = number - m_spin->minimum();
    // Stops repeated work for the page already shown. RefreshPages therefore calls the tabs
    // directly, as going through here would do nothing.
    if (index == m_index)
        return;
    m_index = index;
    for (CPresentDlgPage* page : m_pages)
        page->SetPage(index);
    // Indexes count from 0 and view pages from 1, so selecting page 3 stores index 2 and sends the
    // view to page 3. The view is left alone if it is already there.
    if (TCZelOp* op = m_view->GetZelOp(); op && op->GetCurrentPageNumber(false) != index + 1)
        op->GoToPage(uint16_t(index + 1));
}

void CPresentSettingsDlg::RefreshPages()
{
    // Each tab gets its own current index back, so its page stays the same and its controls are
    // filled anew.
    for (CPresentDlgPage* page : m_pages)
        page->SetPage(page->CurrentPage());
}

// After a Yes, saves the show-wide choices, then the background, effect and delay of the page now
// selected, then the item tab's values. The colour pairs and the table colour switch are not among
// them.
void CPresentSettingsDlg::SaveAsDefault()
{
    if (AppMessageBox(Text(kSaveDefaultsQuestion), fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    const uint32_t flags = m_obj->m_flags;
    fw::WriteProfileInt(kDefaults, "indicator", m_obj->m_pointerKind);
    fw::WriteProfileInt(kDefaults, "pencil", m_obj->m_penKind);
    fw::WriteProfileInt(kDefaults, "invert black", (flags & CPresentObj::kInvertBlack) ? 1 : 0);
    fw::WriteProfileInt(kDefaults, "invert all", (flags & CPresentObj::kInvertAll) ? 1 : 0);
    fw::WriteProfileInt(kDefaults, "auto run", (flags & CPresentObj::kAutoRun) ? 1 : 0);
    fw::WriteProfileInt(kDefaults, "repeat run", (flags & CPresentObj::kRepeatRun) ? 1 : 0);
    fw::WriteProfileInt(kDefaults, "open run", (flags & CPresentObj::kOpenRun) ? 1 : 0);
    // Not met in a document without body pages, where the page defaults keep their earlier values.
    if (m_index >= 0 && m_index < int(m_pageInfos.size())) {
        const CPresentPage* page = m_pageInfos[size_t(m_index)];
        fw::WriteProfileInt(kDefaults, "color dir", page->m_gradientStyle);
        fw::WriteProfileInt(kDefaults, "start color", int(page->m_startColour));
        fw::WriteProfileInt(kDefaults, "end color", int(page->m_endColour));
        fw::WriteProfileInt(kDefaults, "page effect", page->m_transition);
        fw::WriteProfileInt(kDefaults, "page delay", page->m_delay);
    }
    // These values come from the controls themselves, found by their ids. A disabled control is
    // skipped, so the default saved earlier stays.
    if (CPresentDlgPage* items = Page(3)) {
        if (auto* delay = items->findChild<QSpinBox*>(QStringLiteral("1372")); delay && delay->isEnabled())
            fw::WriteProfileInt(kDefaults, "frame delay", delay->value());
        if (auto* effect = items->findChild<QComboBox*>(QStringLiteral("4689")); effect && effect->isEnabled())
            fw::WriteProfileInt(kDefaults, "frame type", effect->currentIndex());
    }
}

void CPresentSettingsDlg::Cleanup()
{
    // The exchange empties m_pages before the first tab is deleted. Page() then returns null to
    // events that arrive meanwhile, and a second call finds nothing to delete.
    for (CPresentDlgPage* page : std::exchange(m_pages, {})) {
        page->Cleanup();
        delete page;
    }
}

void CPresentSettingsDlg::done(int result)
{
    // A show started here keeps running: its window stays with the settings, so its end still
    // reaches the document.
    if (result == QDialog::Accepted) {
        // Read before the base class closes the dialog, and on OK alone, so Cancel leaves the
        // record's monitor as it was. No selection, or an index above 128, becomes 0.
        const int selected = m_monitors->currentIndex();
        m_record.monitorIndex = selected < 0 || selected > 128 ? 0 : selected;
    }
    // Runs on OK and Cancel alike. The tabs hold a reference to m_pageInfos, so they are deleted
    // here, before the dialog's own members are destroyed.
    Cleanup();
    fw::ui::CFPropertySheet::done(result);
}

void CPresentSettingsDlg::changeEvent(QEvent* event)
{
    fw::ui::CFPropertySheet::changeEvent(event);
    // Refreshes the transition tab's delay when the dialog becomes the active window again. Before
    // the tabs exist and after Cleanup, Page(2) is null, the cast gives null and nothing happens.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        if (auto* transitions = dynamic_cast<CPresentTransitionPage*>(Page(2)))
            transitions->RefreshDelay();
}

int ShowPresentationDialog(CZelView* view, int initialTab)
{
    CZelDoc* doc = view ? view->GetDocument() : nullptr;
    if (!doc)
        return fw::IDCANCEL;
    TCPresentSettingsRecord record;
    record.view = view;
    record.initialTab = initialTab;
    record.monitorIndex = CPresentObj::ShowMonitor();
    // Covers a show object that already exists. One made by the dialog's constructor gets its
    // image store in the registered handler.
    if (CPresentObj* obj = doc->GetPresentObj())
        obj->m_imageStore = doc->GetImgStack();
    TCZelOp* op = view->GetZelOp();
    const int before = op ? op->GetCurrentPageNumber(false) : 0;
    const int result = fw::ui::RunDialog(TCPresentSettingsRecord::kTemplateId, record);
    // Takes the view back after OK and Cancel alike, since choosing a page in the dialog moves it.
    // The number is 0 when there was no operation object at the start, and then nothing is
    // restored.
    if (op && op->GetCurrentPageNumber(false) != before && before > 0)
        op->GoToPage(uint16_t(before));
    if (result == fw::IDOK) {
        // ShowMonitor returns a reference, so this assignment keeps the choice for the next time
        // the dialog opens.
        CPresentObj::ShowMonitor() = record.monitorIndex;
        doc->SetModifiedMark(true);
    }
    return result;
}

void RegisterPresentationDialogs()
{
    RegisterPresentTemplateDialogs();
    fw::ui::RegisterDialog<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [](TCPresentSettingsRecord& r) {
        // The cast to int matters: a lambda without a declared return type needs the same type
        // from each return, and the other one gives DoModal's result.
        if (!r.view || !r.view->GetDocument())
            return int(fw::IDCANCEL);
        CPresentSettingsDlg dialog(r, r.view->window());
        // Only the program's window waits: a show started from the dialog takes its own input.
        dialog.setWindowModality(Qt::WindowModal);
        // Done after construction, because by then the constructor has made sure that the document
        // has a show object.
        if (CPresentObj* obj = r.view->GetDocument()->GetPresentObj())
            obj->m_imageStore = r.view->GetDocument()->GetImgStack();
        return dialog.DoModal();
    });
}
