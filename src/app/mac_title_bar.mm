#include <QWidget>

#import <AppKit/AppKit.h>

// The page runs under a transparent title bar whose title is hidden; the window buttons float
// over the top-left corner.
void applyOverlayTitleBar(QWidget *window)
{
    window->winId();
    NSView *view = reinterpret_cast<NSView *>(window->winId());
    NSWindow *ns = [view window];
    if (!ns)
        return;
    ns.titlebarAppearsTransparent = YES;
    ns.titleVisibility = NSWindowTitleHidden;
    ns.styleMask |= NSWindowStyleMaskFullSizeContentView;
}
