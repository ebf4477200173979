#pragma once

// On macOS the title bar is transparent and drawn over the content, so the window buttons float over
// the top-left corner and the layout has to leave room for them. Elsewhere the system frame stays and
// nothing overlaps.
#ifdef Q_OS_MACOS
inline constexpr bool kOverlayTitleBar = true;
#else
inline constexpr bool kOverlayTitleBar = false;
#endif

// Space above a drawer's head, clear of the window buttons where the title bar is overlaid.
inline constexpr int kDrawerHeadTopInset = kOverlayTitleBar ? 32 : 14;
