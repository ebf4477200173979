#include "core/base/form_validation.h"

#include "core/base/texts.h"

#include <QRegularExpression>

namespace formValidation {

QString sanitizeEmail(const QString &value)
{
    QString v = value;
    v.remove(QLatin1Char('\n'));
    v.remove(QLatin1Char('\r'));
    return v.trimmed();
}

QString required(const QString &value)
{
    if (value.isEmpty())
        return texts::forms::required();
    return {};
}

QString email(const QString &value)
{
    // ASCII only, as the usual e-mail field accepts: an address with Cyrillic letters in its domain
    // has to be typed in its punycode form.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
    if (value.isEmpty())
        return required(value);
    if (!value.contains(QLatin1Char('@')))
        return texts::forms::emailWithoutAt();
    if (!pattern.match(value).hasMatch())
        return texts::forms::emailIncomplete();
    return {};
}

QString minLength(const QString &value, int minimum)
{
    if (value.size() >= minimum)
        return {};
    return texts::forms::tooShort(minimum, int(value.size()));
}

} // namespace formValidation
