/*
 * Asks for the name of a merge field, typed or picked from a list, and hands it back through the
 * caller's record. One function builds the window and wires it to the record; the other registers
 * a runner that shows it modally and turns the outcome into IDOK or IDCANCEL. The record is
 * written when insert is clicked, so a cancelled dialog leaves it as it was.
 */
#include "dialogs/mergefielddialog.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "fields/mergeinsert.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

enum : unsigned {
    kTitle = 22761,
    kNameLabel = 22762,
    kInsertText = 22763,
    kCancelText = 22764,
};

} // namespace

// The returned window has no parent, so the caller owns it. The record is captured by reference
// and must outlive the window.
QDialog* CreateMergeFieldDialog(TCMergeFieldDlg& r)
{
    auto* d = new QDialog;
    d->setObjectName(QString::number(TCMergeFieldDlg::kTemplateId));
    d->setWindowTitle(fw::LoadResourceString(kTitle));
    auto* layout = new QVBoxLayout(d);
    auto* label = new QLabel(fw::LoadResourceString(kNameLabel), d);
    layout->addWidget(label);
    auto* names = new QComboBox(d);
    label->setBuddy(names);
    names->setObjectName(QStringLiteral("1549"));
    names->setEditable(true);
    // A typed name is used for this insertion without being added to the list.
    names->setInsertPolicy(QComboBox::NoInsert);
    names->addItems(r.names);
    // Adding items to an empty combo box selects the first one, which would show a name nobody
    // chose. Clearing the index first lets the record's own name, possibly empty, stand in the
    // box.
    names->setCurrentIndex(-1);
    names->setEditText(r.name);
    layout->addWidget(names);
    auto* row = new QHBoxLayout;
    auto* insert = new QPushButton(fw::LoadResourceString(kInsertText), d);
    insert->setObjectName(QStringLiteral("1302"));
    insert->setDefault(true);
    auto* cancel = new QPushButton(fw::LoadResourceString(kCancelText), d);
    cancel->setObjectName(QStringLiteral("2"));
    row->addStretch(1);
    row->addWidget(insert);
    row->addWidget(cancel);
    layout->addLayout(row);
    const auto enable = [names, insert] { insert->setEnabled(!names->currentText().isEmpty()); };
    QObject::connect(names, &QComboBox::editTextChanged, d, enable);
    QObject::connect(names, &QComboBox::currentIndexChanged, d, enable);
    // Neither signal has fired since it was connected, so the starting state is set by hand.
    enable();
    QObject::connect(insert, &QPushButton::clicked, d, [d, names, &r] {
        r.name = names->currentText();
        if (!r.name.isEmpty())
            d->accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    return d;
}

void RegisterMergeFieldDialog()
{
    fw::ui::RegisterDialog<TCMergeFieldDlg>(TCMergeFieldDlg::kTemplateId, [](TCMergeFieldDlg& r) {
        // Without a screen the dialog counts as cancelled, and the record's name is untouched.
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        std::unique_ptr<QDialog> d(CreateMergeFieldDialog(r));
        return d->exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
