/*
 * Builds three modal dialogs, each on top of a plain record, and translates between the record's
 * values and the rows and numbers the user sees. DoModal hands the record to the dialog runner
 * under its template id, and the runner reaches the Show function registered for that id, so
 * registration has to come first. A Show function copies the record into its controls, runs the
 * dialog and writes back only after OK; a cancelled dialog or a missing screen leaves the record
 * as it was.
 */
#include "dialogs/framealigndialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStringList>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

constexpr int kPosTitle = 22641, kPosHorizontal = 22642, kPosVertical = 22643;
constexpr int kSizeTitle = 22644, kSizeWidth = 22645, kSizeHeight = 22646;
constexpr int kGridTitle = 22647, kGridColumns = 22648, kGridRows = 22649, kGridBoxes = 22650;

// Both tables are indexed by the row in the combo box, so their order must follow the items in the
// resource strings. The two sets of bits don't overlap, which lets a pair be joined into one code.
constexpr uint32_t kHorizontal[5] = {0, 0x0100, 0x0200, 0x0400, 0x0800};
constexpr uint32_t kVertical[5] = {0, 1, 2, 4, 8};

// A string of the form "Label|first item|second item|…".
QStringList Parts(int id) { return fw::LoadResourceString(unsigned(id)).split(QLatin1Char('|')); }

// The first part becomes the row's label and the rest become the items. The index is clamped to
// the items present; with no items at all the box stays at index -1, which FramePosCode turns into
// 0.
QComboBox* Choices(QDialog& dialog, QFormLayout& form, int id, int current)
{
    QStringList parts = Parts(id);
    const QString label = parts.isEmpty() ? QString() : parts.takeFirst();
    auto* box = new QComboBox(&dialog);
    box->addItems(parts);
    box->setCurrentIndex(std::clamp(current, 0, std::max(0, int(box->count()) - 1)));
    form.addRow(label, box);
    return box;
}

// Twips shown as millimetres.
double Mm(int32_t twips) { return double(twips) * 25.4 / 1440.0; }
// The cast cuts off the fraction, so adding 0.5 rounds to the nearest unit: 1 mm is 56.69 and
// becomes 57. This holds for positive values, and the spin boxes start at 0.1.
int32_t Twips(double mm) { return int32_t(mm * 1440.0 / 25.4 + 0.5); }

// Adds the buttons last, so callers must have filled the layout before calling. Closing the window
// counts as a rejection.
bool Run(QDialog& dialog, QVBoxLayout& layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
    return dialog.exec() == QDialog::Accepted;
}

int ShowPosDialog(TCFramePosDlg& d)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(TCFramePosDlg::kTemplateId));
    dialog.setWindowTitle(fw::LoadResourceString(kPosTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    int h = 0, v = 0;
    FramePosChoices(d.m_code, h, v);
    QComboBox* horizontal = Choices(dialog, *form, kPosHorizontal, h);
    QComboBox* vertical = Choices(dialog, *form, kPosVertical, v);
    if (!Run(dialog, *layout))
        return fw::IDCANCEL;
    // Row 2 across and row 1 down give 0x0200 | 1 = 0x0201.
    d.m_code = FramePosCode(horizontal->currentIndex(), vertical->currentIndex());
    return fw::IDOK;
}

int ShowSizeDialog(TCFrameSizeDlg& d)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(TCFrameSizeDlg::kTemplateId));
    dialog.setWindowTitle(fw::LoadResourceString(kSizeTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Makes the mode box and value box for one direction and returns both, so width and height
    // follow the same rules.
    const auto axis = [&](int id, int mode, int32_t value, int32_t limit) {
        QComboBox* modes = Choices(dialog, *form, id, mode);
        // Smallest and largest need more than one frame.
        if (!d.m_several)
            for (int i : {1, 2})
                if (auto* model = qobject_cast<QStandardItemModel*>(modes->model()))
                    if (QStandardItem* item = model->item(i))
                        item->setEnabled(false);
        auto* spin = new QDoubleSpinBox(&dialog);
        // The value belongs to the last choice ("this width"), which names it.
        spin->setAccessibleName(Parts(id).value(4));
        spin->setDecimals(1);
        // Without a limit the maximum is 1440 * 40 units, or 1016 mm; the outer max keeps the
        // range from turning over for tiny limits. The range must be set before the value, because
        // a new spin box ends at 99.99 and setValue clamps.
        spin->setRange(0.1, std::max(0.1, Mm(limit > 0 ? limit : 1440 * 40)));
        spin->setValue(Mm(value));
        // Only mode 3 uses the number. This sets the starting state; the connection below keeps it
        // right when the mode changes.
        spin->setEnabled(modes->currentIndex() == 3);
        QObject::connect(modes, &QComboBox::currentIndexChanged, spin, [spin](int i) { spin->setEnabled(i == 3); });
        form->addRow(QString(), spin);
        return std::make_pair(modes, spin);
    };
    const auto [widthModes, width] = axis(kSizeWidth, d.m_widthMode, d.m_width, d.m_maxWidth);
    const auto [heightModes, height] = axis(kSizeHeight, d.m_heightMode, d.m_height, d.m_maxHeight);
    if (!Run(dialog, *layout))
        return fw::IDCANCEL;
    d.m_widthMode = widthModes->currentIndex();
    d.m_heightMode = heightModes->currentIndex();
    // The sizes are written back in every mode, so m_widthMode and m_heightMode tell whether they
    // count. They come from a box with one decimal: 1000 units show as 17.6 mm and return as 998.
    d.m_width = Twips(width->value());
    d.m_height = Twips(height->value());
    return fw::IDOK;
}

int ShowGridDialog(TCGridDivideDlg& d)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog;
    dialog.setObjectName(QString::number(TCGridDivideDlg::kTemplateId));
    dialog.setWindowTitle(fw::LoadResourceString(kGridTitle));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* columns = new QSpinBox(&dialog);
    columns->setRange(1, 100);
    // Columns and rows stay within 1 to 100 whatever the record brings in, so OK can't return an
    // empty grid.
    columns->setValue(std::clamp(d.m_columns, 1, 100));
    form->addRow(fw::LoadResourceString(kGridColumns), columns);
    auto* rows = new QSpinBox(&dialog);
    rows->setRange(1, 100);
    rows->setValue(std::clamp(d.m_rows, 1, 100));
    form->addRow(fw::LoadResourceString(kGridRows), rows);
    auto* boxes = new QCheckBox(fw::LoadResourceString(kGridBoxes), &dialog);
    boxes->setChecked(d.m_textBoxes);
    layout->addWidget(boxes);
    if (!Run(dialog, *layout))
        return fw::IDCANCEL;
    d.m_columns = columns->value();
    d.m_rows = rows->value();
    d.m_textBoxes = boxes->isChecked();
    return fw::IDOK;
}

} // namespace

// A row outside 0 to 4, such as the -1 of an empty box, counts as no alignment in that direction.
uint32_t FramePosCode(int horizontal, int vertical)
{
    const uint32_t h = horizontal >= 0 && horizontal < 5 ? kHorizontal[horizontal] : 0;
    const uint32_t v = vertical >= 0 && vertical < 5 ? kVertical[vertical] : 0;
    return h | v;
}

// Each byte is compared as a whole: 0x0402 gives 3 and 2, while a mix such as 0x0300 matches no
// entry and leaves 0. Bits above the low two bytes are ignored.
void FramePosChoices(uint32_t code, int& horizontal, int& vertical)
{
    horizontal = vertical = 0;
    for (int i = 1; i < 5; ++i) {
        if ((code & 0xFF00) == kHorizontal[i])
            horizontal = i;
        if ((code & 0xFF) == kVertical[i])
            vertical = i;
    }
}

// The record passes itself, so the values changed by the dialog or a script are in the caller's
// object when this returns.
int TCFramePosDlg::DoModal() { return fw::ui::RunDialog<TCFramePosDlg>(kTemplateId, *this); }
int TCFrameSizeDlg::DoModal() { return fw::ui::RunDialog<TCFrameSizeDlg>(kTemplateId, *this); }
int TCGridDivideDlg::DoModal() { return fw::ui::RunDialog<TCGridDivideDlg>(kTemplateId, *this); }

void RegisterFrameAlignDialogs()
{
    fw::ui::RegisterDialog<TCFramePosDlg>(TCFramePosDlg::kTemplateId, ShowPosDialog);
    fw::ui::RegisterDialog<TCFrameSizeDlg>(TCFrameSizeDlg::kTemplateId, ShowSizeDialog);
    fw::ui::RegisterDialog<TCGridDivideDlg>(TCGridDivideDlg::kTemplateId, ShowGridDialog);
}
