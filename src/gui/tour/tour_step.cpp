/*
 * Builds the list of steps in the order they are shown, and the progress line. A step names its
 * control by the id that TourOverlay::findTarget() compares with the widgets' "tour" property, so
 * the two must match. Of the ten steps, six remain when owner is false.
 */
#include "gui/tour/tour_step.h"

#include "core/base/texts.h"

QList<TourStep> tourSteps(bool owner)
{
    namespace t = texts::tour;
    struct Entry {
        TourStep step;
        bool ownerOnly;
    };
    // An id that matches no visible control, or the empty one of the first step, gives a centred
    // popover without a hole.
    const QList<Entry> all {
        { { QString(), t::welcomeTitle(), t::welcome(), TourSide::Center, TourAlign::Center }, false },
        { { QStringLiteral("add-product"), t::addTitle(), t::add(), TourSide::Below, TourAlign::End }, true },
        { { QStringLiteral("receipt"), t::receiptTitle(), t::receipt(), TourSide::Below, TourAlign::End },
            true },
        { { QStringLiteral("search"), t::searchTitle(), t::search(), TourSide::Below, TourAlign::Start },
            false },
        { { QStringLiteral("filters"), t::filtersTitle(), t::filters(), TourSide::Below, TourAlign::End },
            false },
        { { QStringLiteral("list"), t::listTitle(), t::list(), TourSide::Above, TourAlign::Center }, false },
        { { QStringLiteral("nav-pos"), t::posTitle(), t::pos(), TourSide::Right, TourAlign::Start }, false },
        { { QStringLiteral("nav-history"), t::historyTitle(), t::history(), TourSide::Right,
              TourAlign::Start },
            false },
        { { QStringLiteral("nav-reports"), t::reportsTitle(), t::reports(), TourSide::Right,
              TourAlign::Start },
            true },
        { { QStringLiteral("nav-settings"), t::settingsTitle(), t::settings(), TourSide::Right,
              TourAlign::End },
            true },
    };
    QList<TourStep> steps;
    for (const Entry &e : all) {
        if (owner || !e.ownerOnly)
            steps << e.step;
    }
    return steps;
}

QString tourProgressText(int current, int total)
{
    // With 3 and 10, a text "{{current}} / {{total}}" becomes "3 / 10"; a marker missing from the
    // text is simply passed over.
    return texts::tour::progress()
        .replace(QLatin1String("{{current}}"), QString::number(current))
        .replace(QLatin1String("{{total}}"), QString::number(total));
}
