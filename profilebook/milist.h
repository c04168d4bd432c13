// CMIList: the user information in one list to view and edit in place: a header over a two-column
// list (labels and values), each row editing one value of the store with the editor its kind
// needs (a line of text, a date with solar or lunar form, an address or postal-code line with a
// search button). Values are read when the list is made; ApplyChanges writes them all. One list
// at a time (the row table is the library's). User-interface thread.
#pragma once

#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <vector>

class CDayCtrl;

// One row of the row table.
struct tagMIDATA {
    QString label;
    int valueIndex = 0;
    int kind = 1;  // 1 text, 2 date, 3 address with search, 4 second address line, 5 postal code with search
    int maxLength = 32;
    // The row's value while the list lives.
    QString text;
    double date = 0.0;
    int lunar = 0;
};

namespace profilebook {
// The row table chosen for the language: the Korean one (dates, searches) for 1042, the plain one
// (every row text) otherwise; labels from the satellite's strings 1007 to 1036.
std::vector<tagMIDATA> RowTable(unsigned short language);
}

class CMIEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void(int)> command;

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class CMISearchButton : public QPushButton {
public:
    explicit CMISearchButton(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage m_bitmap, m_mask;
};

class CMIItemList : public QListWidget {
public:
    explicit CMIItemList(QWidget* parent, std::vector<tagMIDATA>& rows);
    void SetLabelWidth(int width);
    int LabelWidth() const { return m_labelWidth; }
    void BeginEdit(int row);
    void EndEdit(int row);
    void OnCommand(int code);
    void PostalCodeSearch();
    int CurrentRow() const { return m_current; }
    bool Editing() const { return m_editing; }
    CMIEdit* TextEditor() const { return m_edit; }
    CDayCtrl* DateEditor() const { return m_dateEdit; }
    CMISearchButton* SearchButton() const { return m_search; }
    QString ValueText(int row) const;

protected:
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class MIDelegate;
    std::vector<tagMIDATA>& m_rows;
    int m_current = -1;
    bool m_editing = false;
    int m_labelWidth = 120;
    CMIEdit* m_edit;
    CDayCtrl* m_dateEdit;
    CMISearchButton* m_search;
};

class CMIList : public QFrame {
public:
    CMIList();
    ~CMIList() override;
    // Makes the list as a child of parent over rect, in font (or the parent's).
    bool Create(const QRect& rect, QWidget* parent, int id, const QFont* font);
    void ApplyChanges();

    QHeaderView* Header() const { return m_header; }
    CMIItemList* Items() const { return m_items; }
    const std::vector<tagMIDATA>& Rows() const { return m_rows; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void FillList();
    void OnHeaderWidthChange(int width);

    bool m_created = false;
    int m_headerHeight = 16;
    std::vector<tagMIDATA> m_rows;
    QHeaderView* m_header = nullptr;
    CMIItemList* m_items = nullptr;
};
