// The windows of the form fields' property dialogs (templates 106, 9973, 9974, 102).
#pragma once

#include <functional>

#include <QDialog>

struct TCListFieldDlg;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// The list dialog: items edited in place in the record; OK refuses an empty list.
class CListFieldWindow : public QDialog {
public:
    explicit CListFieldWindow(TCListFieldDlg& record, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Edit(const std::function<void()>& change, bool focusText = true);
    void Refill(bool focusText);
    void ShowSelected();
    void UpdateButtons();

    TCListFieldDlg& m_record;
    QListWidget* m_list = nullptr;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_enter = nullptr;
    QComboBox* m_leave = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_ok = nullptr;
};

// Registers the four dialogs with the dialog runner (start-up).
void RegisterFormFieldDialogs();
// The open-address dialog of the link commands (template 384).
void RegisterAddressDialog();
