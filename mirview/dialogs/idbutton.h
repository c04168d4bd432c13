// A push button named by its control id, as the dialogs' scripted tests find their controls.
#pragma once

#include <QPushButton>
#include <QString>

inline QPushButton* IdButton(QWidget* parent, const QString& text, int id)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}
