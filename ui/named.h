#pragma once

#include <QString>

namespace ui {

/// Gives a control the name the program's documentation uses, so tests and accessibility tools
/// find it by objectName.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace ui
