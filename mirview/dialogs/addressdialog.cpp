// The open-address dialog: an editable list of the web addresses visited before.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/hyperhistory.h"
#include "dialogs/formfielddialogs.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

// String ids of the title and the label.
constexpr unsigned kTitle = 22334;
constexpr unsigned kAddressLabel = 22349;
constexpr unsigned kOpenAsDocument = 24175;
constexpr unsigned kLoadPictures = 24176;

} // namespace

// Ties the record type to its template id. When that dialog is run, the handler builds the widgets
// from the record, blocks until the user answers, and writes the answers back on OK only.
void RegisterAddressDialog()
{
    fw::ui::RegisterDialog<TCAddressDlg>(TCAddressDlg::kTemplateId, [](TCAddressDlg& r) {
        // Without a screen the answer is Cancel and the record stays as the caller filled it.
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        QDialog d;
        d.setObjectName(QString::number(TCAddressDlg::kTemplateId));
        d.setWindowTitle(fw::LoadResourceString(kTitle));
        auto* layout = new QVBoxLayout(&d);
        auto* combo = new QComboBox(&d);
        combo->setObjectName(QStringLiteral("1000"));
        combo->setEditable(true);
        combo->addItems(r.history);
        // Has to follow addItems: filling an empty combo box selects its first entry, which would
        // overwrite this text.
        combo->setEditText(r.address);
        combo->setMinimumWidth(360);
        auto* label = new QLabel(fw::LoadResourceString(kAddressLabel), &d);
        label->setBuddy(combo);
        layout->addWidget(label);
        layout->addWidget(combo);
        auto* asDocument = new QCheckBox(fw::LoadResourceString(kOpenAsDocument), &d);
        asDocument->setObjectName(QStringLiteral("1018"));
        asDocument->setChecked(r.openAsDocument);
        layout->addWidget(asDocument);
        auto* pictures = new QCheckBox(fw::LoadResourceString(kLoadPictures), &d);
        pictures->setObjectName(QStringLiteral("1022"));
        pictures->setChecked(r.loadPictures);
        // toggled fires only on a change, so the starting state must be set by hand before the
        // connection takes over.
        pictures->setEnabled(asDocument->isChecked());
        QObject::connect(asDocument, &QCheckBox::toggled, pictures, &QWidget::setEnabled);
        layout->addWidget(pictures);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
        // The only place that writes to the record, so Cancel changes nothing. The pictures choice
        // is stored even while its box is disabled. Capturing locals by reference works because
        // exec below returns before they go out of scope.
        QObject::connect(box, &QDialogButtonBox::accepted, &d, [&] {
            r.address = combo->currentText();
            r.openAsDocument = asDocument->isChecked();
            r.loadPictures = pictures->isChecked();
            d.accept();
        });
        QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        layout->addWidget(box);
        return d.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
