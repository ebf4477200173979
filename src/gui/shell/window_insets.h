#pragma once

#include "gui/kit/style/window_insets.h"

// Space above the first line of the sidebar and of the page area.
inline constexpr int kSidebarTopInset = kOverlayTitleBar ? 40 : 14;
inline constexpr int kPageTopInset = kOverlayTitleBar ? 34 : 24;

// The strip along the top edge that moves the window where the title bar is overlaid.
inline constexpr int kDragStripHeight = 28;
