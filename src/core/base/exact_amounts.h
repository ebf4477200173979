#pragma once

// The two roundings that every screen, document and report shares, so that the same quantity and
// price give the same kopecks everywhere and the same movements give the same stock in any order.

#include "core/base/kopecks.h"

#include <QtGlobal>

// Above 2^53 kopecks a double no longer holds every whole kopeck; no shop reaches it.
inline constexpr Kopecks kMaxGrossKopecks = Kopecks(1) << 53;

// A line's gross: the quantity at the precision it is shown with (formatQty's three decimals) times
// the unit price, in exact integer arithmetic, to the nearest kopeck with halves upward (towards plus
// infinity): 0.141 × 12 500 gives 1 763, 0.7 × 45 gives 32, -0.5 × 1 gives 0. NaN gives 0; the
// result is held within ±kMaxGrossKopecks.
Kopecks grossKopecks(double qty, Kopecks unitPrice);

// A stock total, kept or summed, at 6 decimal places: quantities carry at most 3, so this removes
// exactly the binary crumbs that the order of summing leaves (0.1 + 0.2 - 0.3 is 0 here). Gives the
// double nearest to that decimal, as the engine's round(x, 6) does, and never -0.
double roundStockQty(double total);
