/*
 * Runs a modeless find window on top of a search engine object that keeps the text, options and
 * history when the window goes. ReadControls copies the controls into the engine as the user
 * changes them, and UpdateControls copies the engine's state back. OnFindNext hands over the
 * search text and searches from the document's caret, a second time from the start when the
 * direction is All. The window and the engine point at each other, and Detach cuts that link
 * before either goes away. RunFindCommand prepares the engine, then ToggleFindDialog opens the
 * window or closes the open one.
 */
#include "dialogs/finddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

#include "caret/caret.h"
#include "caret/findreplace.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "view/zelview.h"

namespace {

// Labels of the window.
constexpr int kFindWhatText = 36901, kReplaceWithText = 36902, kFindNextText = 36903, kReplaceText = 36904,
              kReplaceAllText = 36905, kMatchCaseText = 36906, kWholeWordsText = 36907, kDirectionText = 36908,
              kUpText = 36909, kDownText = 36910, kAllText = 36911, kCaptionText = 36912;

// The decimal id as object name is what lets UpdateControls find a control for which the class
// keeps no pointer.
template <typename W>
W* Named(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

CFindReplaceDlg::CFindReplaceDlg(CZelView* view, TCFindReplace* engine)
    : QDialog(view ? view->window() : nullptr), m_view(view), m_engine(engine)
{
    setObjectName(QString::number(kTemplate));
    setModal(false);
    // ToggleFindDialog creates the window and keeps no pointer to it, so closing must delete it;
    // the destructor then clears the engine's pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(fw::LoadResourceString(kCaptionText));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(fw::LoadResourceString(kFindWhatText), this), 0, 0);
    m_combo = Named(new QComboBox(this), kSearchCombo);
    m_combo->setEditable(true);
    // The list shows the engine's history, so the combo box must not add entries of its own when
    // Enter is pressed.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->lineEdit()->setMaxLength(kEditLimit);
    grid->addWidget(m_combo, 0, 1);
    grid->addWidget(new QLabel(fw::LoadResourceString(kReplaceWithText), this), 1, 0);
    auto* replaceCombo = Named(new QComboBox(this), 1026);
    replaceCombo->setEditable(true);
    grid->addWidget(replaceCombo, 1, 1);
    m_case = Named(new QCheckBox(fw::LoadResourceString(kMatchCaseText), this), kMatchCase);
    m_words = Named(new QCheckBox(fw::LoadResourceString(kWholeWordsText), this), kWholeWords);
    grid->addWidget(m_case, 2, 0, 1, 2);
    grid->addWidget(m_words, 3, 0, 1, 2);
    auto* direction = new QGroupBox(fw::LoadResourceString(kDirectionText), this);
    auto* dirs = new QVBoxLayout(direction);
    m_up = Named(new QRadioButton(fw::LoadResourceString(kUpText), direction), kUp);
    m_down = Named(new QRadioButton(fw::LoadResourceString(kDownText), direction), kDown);
    m_all = Named(new QRadioButton(fw::LoadResourceString(kAllText), direction), kAll);
    dirs->addWidget(m_up);
    dirs->addWidget(m_down);
    dirs->addWidget(m_all);
    grid->addWidget(direction, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    m_findNext = Named(new QPushButton(fw::LoadResourceString(kFindNextText), this), kFindNext);
    m_findNext->setDefault(true);
    buttons->addWidget(m_findNext);
    buttons->addWidget(Named(new QPushButton(fw::LoadResourceString(kReplaceText), this), 110));
    buttons->addWidget(Named(new QPushButton(fw::LoadResourceString(kReplaceAllText), this), 111));
    for (int id : {105, 112, 113, 114, 117, 118})
        buttons->addWidget(Named(new QCheckBox(this), id));
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 5, 1);

    connect(m_findNext, &QPushButton::clicked, this, [this] { OnFindNext(); });
    connect(m_combo, &QComboBox::editTextChanged, this, [this] {
        ReadControls();
        UpdateControls();
    });
    // Picking the entry that is already in the field changes no text and so sends no
    // editTextChanged; reading the controls here covers that case.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        m_combo->setEditText(m_combo->itemText(index));
        ReadControls();
        UpdateControls();
    });
    // A change of direction arrives twice, once for the button turned off and once for the one
    // turned on. ReadControls reads all the buttons each time, so the last call leaves the engine
    // with the final state.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*> {m_case, m_words, m_up, m_down, m_all})
        connect(b, &QAbstractButton::toggled, this, [this] { ReadControls(); });

    // The dialog opens on the engine's text and history.
    if (m_engine && m_engine->GetSearchLength())
        m_searchText = m_engine->GetSearchText();
    // m_searchText must be set by now, as FillHistory puts it in the field. FillHistory also
    // blocks the combo's signals, so UpdateControls has to be called by hand to set the Find Next
    // button.
    FillHistory();
    UpdateControls();
    if (m_engine) {
        m_engine->m_dialog = this;
        // Called when the engine lets go of the window. m_engine is cleared before close(),
        // because closing runs Detach, which would otherwise write to the engine and clear this
        // callback while it is running.
        m_engine->m_releaseDialog = [this] {
            m_engine = nullptr;
            close();
        };
    }
}

CFindReplaceDlg::~CFindReplaceDlg() { Detach(); }

// Clears the engine's side just when it still points at this window, so a later window's link
// survives. May be called again: after the first time m_engine is null and nothing happens.
void CFindReplaceDlg::Detach()
{
    if (m_engine && m_engine->m_dialog == this) {
        m_engine->m_dialog = nullptr;
        m_engine->m_releaseDialog = nullptr;
    }
    m_engine = nullptr;
}

void CFindReplaceDlg::FillHistory()
{
    // Without the blocker, clear() would report an empty field, ReadControls would store that in
    // m_searchText, and the last line would put the wrong text back.
    const QSignalBlocker block(m_combo);
    m_combo->clear();
    if (m_engine)
        m_combo->addItems(m_engine->SearchHistory());
    m_combo->setEditText(m_searchText);
}

// Without an engine only the Find Next button is brought up to date, and the options keep what
// they show.
void CFindReplaceDlg::UpdateControls()
{
    m_findNext->setEnabled(!m_combo->currentText().isEmpty());
    if (!m_engine)
        return;
    // These buttons call ReadControls when toggled. With both options set in the engine and both
    // boxes empty, checking the first would read the second as still off and clear its option
    // before the next line shows it.
    const QSignalBlocker b1(m_case), b2(m_words), b3(m_up), b4(m_down), b5(m_all);
    m_case->setChecked(m_engine->m_options & TCFindReplace::kMatchCase);
    m_words->setChecked(m_engine->m_options & TCFindReplace::kWholeWords);
    switch (m_engine->GetDirection()) {
    case TCFindReplace::kDown: m_down->setChecked(true); break;
    case TCFindReplace::kUp: m_up->setChecked(true); break;
    default: m_all->setChecked(true); break;
    }
    // The replace controls are switched off on every update; an id with no widget is passed over.
    for (int id : kReplaceControls)
        if (QWidget* w = findChild<QWidget*>(QString::number(id)))
            w->setEnabled(false);
}

// The text goes into m_searchText alone; the engine gets it in OnFindNext, so typing does not
// disturb its current search. Options and direction reach the engine at once.
void CFindReplaceDlg::ReadControls()
{
    m_searchText = m_combo->currentText();
    if (!m_engine)
        return;
    uint32_t& o = m_engine->m_options;
    // Just the two option bits are replaced; the engine keeps its running state in the same word,
    // and that must survive.
    o = (o & ~(TCFindReplace::kMatchCase | TCFindReplace::kWholeWords)) | (m_case->isChecked() ? TCFindReplace::kMatchCase : 0) |
        (m_words->isChecked() ? TCFindReplace::kWholeWords : 0);
    // All is the fallback when neither Down nor Up is checked.
    m_engine->SetDirection(m_down->isChecked() ? TCFindReplace::kDown : m_up->isChecked() ? TCFindReplace::kUp : TCFindReplace::kAll);
}

void CFindReplaceDlg::OnFindNext()
{
    ReadControls();
    if (!m_engine)
        return;
    m_engine->SetSearchText(m_searchText);
    // The list is filled again after the text is handed over, so that it shows the engine's
    // history as it stands now.
    FillHistory();
    CZelDoc* doc = m_view ? m_view->GetDocument() : nullptr;
    TCCaret* caret = doc ? doc->m_caret : nullptr;
    if (!caret)
        return;
    const bool whole = m_engine->GetDirection() == TCFindReplace::kAll;
    // The second pass runs only for direction All. With the caret below the sole match, pass 0
    // finds nothing, the caret goes to the start of the document, and pass 1 finds it; if that
    // fails too, the message appears.
    for (int pass = 0; pass < 2; ++pass) {
        // Set up in each pass, because the caret has moved to the start of the document before the
        // second.
        m_engine->InitRangeFromCaret(caret);
        const bool quietCaret = m_engine->m_options & TCFindReplace::kAllRunning;
        if (!quietCaret)
            caret->HideCaret();
        const int r = m_engine->FindNext();
        if (r > 0) {
            if (!quietCaret)
                m_engine->SelectMatch(caret);
            caret->ShowCaret();
            // The window steps aside from the found text.
            if (m_view && caret->m_caretHeight) {
                const QPoint at = m_view->DocToClientPoint(caret->m_caretPos);
                // The area to keep free is the whole width of the view at the height of the
                // caret's line, so just the y of the caret's point is used.
                const QRect match(m_view->mapToGlobal(QPoint(0, at.y())), QSize(m_view->width(), caret->m_caretHeight));
                MoveClearOf(match);
            }
            break;
        }
        if (r == TCFindReplace::kStayedInScope)
            break;
        if (!quietCaret)
            caret->ShowCaret();
        // Stopped by the user: no second pass and no message.
        if (m_engine->WasStopped())
            break;
        if (whole && pass == 0) {
            // Nothing more below: once more from the start of the document.
            TCPosition start;
            if (start.SetPositionToStartOfDoc(doc))
                caret->SetPosition(start.GetLine(), start.GetIndex(), TCCaret::kText);
            m_engine->m_options &= ~TCFindReplace::kMatchSelected;
            continue;
        }
        // m_quiet holds back the message and nothing else; the views are still updated below.
        if (!m_engine->m_quiet)
            fw::Prompt(fw::LoadResourceString(kNotFoundMessage), fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONINFORMATION);
        break;
    }
    if (doc)
        doc->UpdateAllViews(nullptr);
    m_findNext->setFocus();
}

// Qt hands out the number on the first call, and the static keeps it, so whoever posts the event
// and the dialog that receives it agree on the type.
int EditUpdateEventType()
{
    static const int type = QEvent::registerEventType();
    return type;
}

bool CFindReplaceDlg::event(QEvent* e)
{
    if (e->type() == EditUpdateEventType()) {
        ReadControls();
        UpdateControls();
        return true;
    }
    return QDialog::event(e);
}

// Puts the window 8 pixels below the area, or above it when the screen ends too soon, keeping its
// left edge. On a screen 1080 high, a 300 high window and an area from 900 to 919 give 928 below,
// which would end at 1228, so it goes to 900 - 8 - 300 = 592. Should that lie above the screen,
// the screen's top is used. An empty area, or one the window does not cover, moves nothing.
void CFindReplaceDlg::MoveClearOf(const QRect& area)
{
    const QRect frame = frameGeometry();
    if (!area.isValid() || !frame.intersects(area))
        return;
    const QScreen* screen = this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    constexpr int kGap = 8;
    QPoint to(frame.left(), area.bottom() + 1 + kGap);
    if (room.isValid() && to.y() + frame.height() > room.bottom() + 1)
        to.setY(area.top() - kGap - frame.height());
    if (room.isValid() && to.y() < room.top())
        to.setY(room.top());
    move(to);
}

// Escape and close() both end here. The view and the engine are dropped first, so a late Find Next
// finds no document and returns.
void CFindReplaceDlg::reject()
{
    m_view = nullptr;
    Detach();
    // The dialog's own rejection takes the window off the screen. A close() here, called from
    // inside the close event that rejects, was refused, and the window stayed open.
    QDialog::reject();
}

void ToggleFindDialog(CZelView* view, TCFindReplace& engine)
{
    if (auto* open = static_cast<CFindReplaceDlg*>(engine.m_dialog)) {
        // Detaching before the close clears the engine's pointer at once, so the next call opens a
        // new window and does not take the closing one for open.
        open->Detach();
        open->close();
        return;
    }
    auto* dialog = new CFindReplaceDlg(view, &engine);
    dialog->show();
}

void RunFindCommand(CZelView* view)
{
    TCZelOp* op = view ? view->GetZelOp() : nullptr;
    CZelDoc* doc = view ? view->GetDocument() : nullptr;
    if (!op || !doc)
        return;
    TCFindReplace& engine = ProgramFindEngine(op);
    TCCaret* caret = doc->m_caret;
    if (caret && caret->m_mode == TCCaret::kBlock) {
        TCRange range(caret);
        char16_t buffer[131] = {};
        const int n = range.CopyText(buffer, 130, u' ', true, false, false, false, false);
        const QString text = QString::fromUtf16(buffer, std::clamp(n, 0, 130));
        // A short selection without spaces becomes the search text.
        if (!text.isEmpty() && !text.contains(QLatin1Char(' ')))
            engine.SetSearchText(QString());
    }
    engine.InitRangeFromCaret(caret);
    // The engine is made ready for a fresh search before the toggle, so this happens even when the
    // command closes an open window.
    engine.m_options &= ~TCFindReplace::kMatchSelected;
    engine.m_newSearch = true;
    ToggleFindDialog(view, engine);
}
