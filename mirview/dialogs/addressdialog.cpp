// The open-address dialog: an editable list of the web addresses visited before.
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/hyperhistory.h"
#include "dialogs/formfielddialogs.h"
#include "framework/ui/dialogrunner.h"

void RegisterAddressDialog()
{
    fw::ui::RegisterDialog<TCAddressDlg>(TCAddressDlg::kTemplateId, [](TCAddressDlg& r) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        QDialog d;
        d.setObjectName(QString::number(TCAddressDlg::kTemplateId));
        d.setWindowTitle(QStringLiteral("Open address"));
        auto* layout = new QVBoxLayout(&d);
        auto* combo = new QComboBox(&d);
        combo->setObjectName(QStringLiteral("1000"));
        combo->setEditable(true);
        combo->addItems(r.history);
        combo->setEditText(r.address);
        combo->setMinimumWidth(360);
        layout->addWidget(new QLabel(QStringLiteral("Address"), &d));
        layout->addWidget(combo);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
        QObject::connect(box, &QDialogButtonBox::accepted, &d, [&] {
            r.address = combo->currentText();
            d.accept();
        });
        QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        layout->addWidget(box);
        return d.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
