#pragma once
// Small helpers the presentation dialogs' pages build their controls with.

#include <QLabel>
#include <QString>
#include <QWidget>

#include "framework/strings.h"

namespace presentui {

// Controls carry their template id as their object name, by which they are found again.
template <class W>
W* Named(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

inline QString Text(int id) { return fw::LoadResourceString(unsigned(id)); }

// A label naming its field.
inline QLabel* Buddy(const QString& text, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

} // namespace presentui
