#pragma once

class QWidget;

// Where the keyboard belongs on a screen when nothing else claims it: after the tour, after a new
// screen opens, after signing in. A screen marks its main input (the search field of the stock list,
// the scan field of the point of sale); the shell marks its page area as the place of last resort.
// Focus given this way is handed over by the program, so it draws no keyboard focus ring.
namespace pageFocus {

// The screen's main input.
void markMainInput(QWidget *widget);
// Taken only when no main input is shown.
void markFallback(QWidget *widget);

// The visible, enabled widget under root marked above (a main input before a fallback), leaving out
// anything inside an open dialog or drawer; nullptr when there is none.
QWidget *target(QWidget *root);

// Focuses target(root); false when there is none.
bool give(QWidget *root);

// Takes the focus away when it is inside root, before root (or part of it) hides: hiding the focused
// widget would make Qt hand the focus on as if Tab had been pressed, with a keyboard ring on whatever
// comes next.
void release(QWidget *root);

} // namespace pageFocus
