// The go-to dialog (view command 4103, template 462): modeless and one at a time. The kind list
// 10046, the number or name edit 10011, the second list 10047 (bookmarks, field kinds), go 1 and
// previous 1001, the kind's description 201 and the status line 205.
#pragma once

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TCZelOp;

class GoToDialog : public QDialog {
public:
    static constexpr int kTemplateId = 462;
    explicit GoToDialog(TCZelOp* op, QWidget* parent = nullptr);
    ~GoToDialog() override;

    // Command 4103: activates the open dialog, or makes one for the operation object.
    static GoToDialog* Open(TCZelOp* op, QWidget* parent = nullptr);
    static GoToDialog* Current();
    // The kind chosen when the last dialog closed (0 at start).
    static int& LastKind();

    int Kind() const { return m_kind; }
    void OnGo();
    void OnPrevious();

private:
    void OnKindChanged(int kind);
    void OnTextEdited();
    void RefreshStatus();
    void Failed();

    TCZelOp* m_op;
    int m_kind = -1;
    QListWidget* m_kinds = nullptr;
    QLineEdit* m_text = nullptr;
    QListWidget* m_names = nullptr;
    QPushButton* m_go = nullptr;
    QPushButton* m_previous = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_static203 = nullptr;
    QLabel* m_status = nullptr;
};
