/*
 * Decides from a stored setting whether the tour is still due, and launches it. Launching queues
 * the write of that mark and goes straight on to the overlay, so a database that cannot be opened
 * or written costs a log line, not the tour.
 */
#include "gui/tour/tour.h"

#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/tour/tour_overlay.h"
#include "gui/tour/tour_step.h"

#include <QLoggingCategory>
#include <QWidget>

Q_LOGGING_CATEGORY(lcTour, "qelbo.tour")

bool shouldShowTour(Database &db)
{
    // Only the exact text "1" counts as done; any other value lets the tour be offered.
    return getSetting(db, QString::fromLatin1(kTourDoneKey)) != QStringLiteral("1");
}

TourOverlay *startTour(Storage &storage, QWidget *window, bool owner)
{
    storage.post([](Database *db, const QString &openError) {
        if (!db) {
            qCWarning(lcTour) << "could not mark the tour as shown:" << openError;
            return;
        }
        try {
            setSetting(*db, QString::fromLatin1(kTourDoneKey), QStringLiteral("1"));
        } catch (const std::exception &e) {
            // The tour still runs; at worst it is offered once more on the next start.
            qCWarning(lcTour) << "could not mark the tour as shown:" << e.what();
        }
    });
    // window() climbs to the top-level window, so the veil covers all of it.
    auto *overlay = new TourOverlay(window->window(), tourSteps(owner));
    QObject::connect(overlay, &TourOverlay::finished, overlay, [overlay] {
        qCInfo(lcTour) << "tour ended at step" << overlay->currentIndex() + 1 << "of" << overlay->stepCount();
    });
    overlay->start();
    qCInfo(lcTour) << "tour started," << overlay->stepCount() << "steps";
    return overlay;
}
