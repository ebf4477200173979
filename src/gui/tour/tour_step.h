#pragma once

#include <QList>
#include <QString>

// Where a step's popover stands relative to its target.
enum class TourSide { Center, Below, Above, Right };
// Which edges line up: the popover's start with the target's start, the centres, or the ends.
enum class TourAlign { Start, Center, End };

struct TourStep {
    QString target; // tour id of the control pointed at; empty for a step in the middle of the window
    QString title;
    QString text;
    TourSide side = TourSide::Center;
    TourAlign align = TourAlign::Center;
};

// The steps of one run: ten for an owner, six for a cashier (who has no adding, receiving, reports
// or settings to be shown).
QList<TourStep> tourSteps(bool owner);

// "Шаг 3 из 10"; current counts from 1.
QString tourProgressText(int current, int total);
