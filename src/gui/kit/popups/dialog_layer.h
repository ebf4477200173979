#pragma once

class QObject;
class QWidget;

// Overlays (dialogs, drawers) and popovers are marked as dialog layers: what lies in one keeps its own
// keys, and the page beneath them does not hear them.

// The nearest dialog layer that holds widget (or widget itself); nullptr on the page itself.
QWidget *dialogLayer(QWidget *widget);
bool insideDialog(const QWidget *widget);

// Whether a key press that has reached watched was pressed on page's window, on no dialog layer and
// with no popup open, while page is shown: the page's own keys then apply. An ignored press travels
// up through the parents, out of a popover to the window itself, so the focused widget tells where it
// was pressed, not the widget it has reached.
bool pressedOnPage(const QWidget *page, QObject *watched);
