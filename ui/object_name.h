#pragma once

#include <QString>

namespace ui {

/// Gives a control the name the program's documentation uses, so tests and accessibility tools
/// find it by objectName. Members are named by their role (runButton_, logBox_); the mapping
/// from role to object name ("btsave", "Protokoll", "Memo1", ...) is made only where each window
/// creates its controls with Named: main/main_window.cpp and editor/list_editor_window.cpp.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace ui
