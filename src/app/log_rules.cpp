/*
 * Sets Qt's category filter when NDEBUG is defined, and otherwise does nothing.
 */
#include "app/log_rules.h"

#include <QLoggingCategory>

void quietInfoLinesInRelease()
{
#ifdef NDEBUG
    // Replaces rules from an earlier setFilterRules call; warnings match neither pattern.
    QLoggingCategory::setFilterRules(QStringLiteral("qelbo.*.info=false\nqelbo.*.debug=false"));
#endif
}
