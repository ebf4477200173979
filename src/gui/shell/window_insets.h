#pragma once

// On macOS the title bar is transparent and drawn over the content, so the window buttons float over
// the top-left corner and the layout has to leave room for them. Elsewhere the system frame stays and
// nothing overlaps.
#ifdef Q_OS_MACOS
inline constexpr bool kOverlayTitleBar = true;
#else
inline constexpr bool kOverlayTitleBar = false;
#endif

// Space above the first line of the sidebar, of the page area and of a drawer's head.
inline constexpr int kSidebarTopInset = kOverlayTitleBar ? 40 : 14;
inline constexpr int kPageTopInset = kOverlayTitleBar ? 34 : 24;
inline constexpr int kDrawerHeadTopInset = kOverlayTitleBar ? 32 : 14;

// The strip along the top edge that moves the window where the title bar is overlaid.
inline constexpr int kDragStripHeight = 28;
