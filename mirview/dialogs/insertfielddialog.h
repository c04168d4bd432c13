// The insert-field dialog (view command 4125, template 500): category list 10046, item list
// 10047, help text 1077, options button 3 and OK, over the engine in fields/insertfield.h.
#pragma once

#include <memory>

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;
class TCCaret;
class TCFieldArray;
class TCInsertField;
class TCZelOp;

class InsertFieldDialog : public QDialog {
public:
    InsertFieldDialog(TCFieldArray* fields, TCCaret* caret, QWidget* parent = nullptr);
    ~InsertFieldDialog() override;

    TCInsertField& Engine() { return *m_engine; }
    void accept() override;

private:
    void OnCategoryChanged();
    void OnItemChanged();

    std::unique_ptr<TCInsertField> m_engine;
    QListWidget* m_categories = nullptr;
    QListWidget* m_items = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_options = nullptr;
};

// View command 4125: the table manager set up, the dialog run over the document's fields and the
// view's caret.
void RunInsertFieldDialog(TCZelOp* op);
