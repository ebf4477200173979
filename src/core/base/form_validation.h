#pragma once

#include <QString>

// Checks a form makes before it sends anything, with the messages shown under the field. Each gives
// an empty text when the value passes.
namespace formValidation {

// An e-mail field's value as it is checked and sent: line breaks and surrounding white space dropped,
// as e-mail fields have always done.
QString sanitizeEmail(const QString &value);

QString required(const QString &value);
// local@domain, where the domain is dot-separated labels of letters, digits and inner hyphens.
QString email(const QString &value);
QString minLength(const QString &value, int minimum);

} // namespace formValidation
