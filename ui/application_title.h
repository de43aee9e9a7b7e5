#pragma once

namespace ui {

/// The program's title: taskbar text and caption of every message box.
inline constexpr const char* kApplicationTitle = "Tarnwick - Whitelist generieren";

}  // namespace ui
