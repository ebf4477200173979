#pragma once

#include <QtGlobal>

// An amount of money in whole kopecks. Every price, total, discount and payment is one; a name of its
// own keeps money apart from ids and counts in the signatures that carry it.
using Kopecks = qint64;
