#include "core/storage/sql_dialect.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace sqlDialect {

namespace {

// The tables keyed by something other than an id column: an insert into them tells no id.
bool keyedWithoutId(const QString &table)
{
    static const QStringList tables { QStringLiteral("settings"), QStringLiteral("custom_field_values"),
        QStringLiteral("stock_totals"), QStringLiteral("stock_live"), QStringLiteral("schema_migrations"),
        QStringLiteral("count_lines"), QStringLiteral("count_unknown") };
    return tables.contains(table.toLower());
}

bool wordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The index of the parenthesis closing the one at `open`, skipping quoted texts; -1 when unbalanced.
qsizetype closing(const QString &s, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = s.indexOf(c, i + 1);
            if (end < 0)
                return -1;
            i = end;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

// The arguments of a call, split at the commas of its own level.
QStringList arguments(const QString &inner)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = inner.indexOf(c, i + 1);
            i = end < 0 ? inner.size() : end;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            parts.append(inner.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.append(inner.mid(start));
    return parts;
}

// The word that starts at `from` after any blanks, and where it ends; empty when none starts there.
QString nextWord(const QString &s, qsizetype from, qsizetype *end = nullptr)
{
    while (from < s.size() && s.at(from).isSpace())
        ++from;
    qsizetype stop = from;
    while (stop < s.size() && wordChar(s.at(stop)))
        ++stop;
    if (end)
        *end = stop;
    return s.mid(from, stop - from).toUpper();
}

// The last word or sign written so far, upper-cased.
QString lastToken(const QString &out)
{
    qsizetype end = out.size();
    while (end > 0 && out.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return {};
    if (!wordChar(out.at(end - 1)))
        return out.mid(end - 1, 1);
    qsizetype start = end;
    while (start > 0 && wordChar(out.at(start - 1)))
        --start;
    return out.mid(start, end - start).toUpper();
}

// A sign after one of these stands before its operand alone.
bool isUnary(const QString &token)
{
    static const QStringList before { QString(), QStringLiteral("("), QStringLiteral(","),
        QStringLiteral("WHERE"), QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("ON"),
        QStringLiteral("NOT"), QStringLiteral("SELECT"), QStringLiteral("BY") };
    return before.contains(token);
}

// What may follow a subquery in FROM when it has no alias.
bool endsFromItem(const QString &word)
{
    static const QStringList words { QString(), QStringLiteral("WHERE"), QStringLiteral("GROUP"),
        QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("UNION"), QStringLiteral("JOIN"),
        QStringLiteral("LEFT"), QStringLiteral("INNER"), QStringLiteral("CROSS"), QStringLiteral("HAVING"),
        QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("OFFSET"),
        QStringLiteral("WINDOW") };
    return words.contains(word);
}

class Rewriter {
public:
    QString rewrite(const QString &s);
    int parameters = 0;

private:
    // A call of one of the file's functions the server spells differently; empty when it is not one.
    QString call(const QString &name, const QStringList &args);
    QString timeCall(bool dateOnly, const QStringList &args);
    // The word at s[i..end) when the server spells it, or what follows it, otherwise; moves i past
    // what it took. False when the word is left as it is.
    bool special(const QString &s, const QString &word, qsizetype &i, qsizetype end, QString &out);
    int m_aliases = 0;
};

// datetime(x, modifiers...) and date(...): the time x ('now' for the statement's own) moved by the
// modifiers that are spans ('-3 days', '+1 hours'), and shown in local time when one of them is
// 'localtime'; the file's text form either way. Other modifiers are not the server's.
QString Rewriter::timeCall(bool dateOnly, const QStringList &args)
{
    if (args.isEmpty())
        return {};
    const QString base = args[0].trimmed().compare(u"'now'", Qt::CaseInsensitive) == 0
        ? QStringLiteral("qelbo_now()")
        : rewrite(args[0]);
    QString moment = QStringLiteral("(%1)::timestamp").arg(base);
    bool local = false;
    static const QRegularExpression span(
        QStringLiteral("^'[-+]?\\d+(\\.\\d+)? (second|minute|hour|day|month|year)s?'$"));
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString modifier = args[i].trimmed();
        if (modifier.compare(u"'localtime'", Qt::CaseInsensitive) == 0)
            local = true;
        else if (span.match(modifier).hasMatch())
            moment = QStringLiteral("(%1 + interval %2)").arg(moment, modifier);
        else
            return {};
    }
    if (local)
        moment += QStringLiteral(" AT TIME ZONE 'UTC'");
    return QStringLiteral("to_char(%1, '%2')")
        .arg(moment, dateOnly ? QStringLiteral("YYYY-MM-DD") : QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
}

QString Rewriter::call(const QString &name, const QStringList &args)
{
    const QString lower = name.toLower();
    const auto isText = [](const QString &arg, const char *text) {
        return arg.trimmed().compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
    };
    if (lower == u"datetime" && args.size() == 1 && isText(args[0], "'now'"))
        return QStringLiteral("qelbo_now()");
    if (lower == u"datetime" || lower == u"date")
        return timeCall(lower == u"date", args);
    if (lower == u"json_each" && args.size() == 1)
        return QStringLiteral("qelbo_json_ids(%1)").arg(rewrite(args[0]));
    if (lower == u"cast" && args.size() == 1) {
        static const QRegularExpression toInteger(
            QStringLiteral("^(.*)\\s+AS\\s+INTEGER\\s*$"), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = toInteger.match(args[0]);
        if (m.hasMatch())
            return QStringLiteral("qelbo_integer((%1)::text)").arg(rewrite(m.captured(1)));
    }
    if ((lower == u"max" || lower == u"min") && args.size() == 2)
        return QStringLiteral("%1(%2, %3)")
            .arg(lower == u"max" ? QStringLiteral("GREATEST") : QStringLiteral("LEAST"), rewrite(args[0]),
                rewrite(args[1]));
    return {};
}

bool Rewriter::special(const QString &s, const QString &word, qsizetype &i, qsizetype end, QString &out)
{
    const QString upper = word.toUpper();
    if (upper == u"FROM") {
        // A subquery in FROM needs a name on the server.
        qsizetype open = end;
        while (open < s.size() && s.at(open).isSpace())
            ++open;
        const qsizetype close = open < s.size() && s.at(open) == u'(' ? closing(s, open) : -1;
        if (close < 0)
            return false;
        out += word + QStringLiteral(" (") + rewrite(s.mid(open + 1, close - open - 1)) + u')';
        const QString after = nextWord(s, close + 1);
        const bool bare = endsFromItem(after) && !s.mid(close + 1).trimmed().startsWith(u'"');
        if (bare)
            out += QStringLiteral(" AS q%1").arg(++m_aliases);
        i = close;
        return true;
    }
    if (upper == u"IS") {
        // The file's IS compares any two values, nulls alike; the server's IS takes only its own words.
        static const QStringList own { QStringLiteral("NULL"), QStringLiteral("TRUE"),
            QStringLiteral("FALSE"), QStringLiteral("DISTINCT"), QStringLiteral("UNKNOWN") };
        qsizetype afterNot = 0;
        const QString next = nextWord(s, end, &afterNot);
        if (own.contains(next))
            return false;
        if (next == u"NOT") {
            if (own.contains(nextWord(s, afterNot)))
                return false;
            out += QStringLiteral("IS DISTINCT FROM");
            i = afterNot - 1;
            return true;
        }
        out += QStringLiteral("IS NOT DISTINCT FROM");
        i = end - 1;
        return true;
    }
    return false;
}

QString Rewriter::rewrite(const QString &s)
{
    QString out;
    out.reserve(s.size() + 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype end = s.indexOf(c, i + 1);
            end = end < 0 ? s.size() - 1 : end;
            out += QStringView(s).mid(i, end - i + 1);
            i = end;
        } else if (c == u'?') {
            // ?NNN names its parameter; a bare ? takes the one after the largest so far.
            qsizetype end = i + 1;
            while (end < s.size() && s.at(end).isDigit())
                ++end;
            const int number = end > i + 1 ? s.mid(i + 1, end - i - 1).toInt() : parameters + 1;
            parameters = std::max(parameters, number);
            out += u'$' + QString::number(number);
            i = end - 1;
        } else if (wordChar(c) && (i == 0 || !wordChar(s.at(i - 1)))) {
            qsizetype end = i;
            while (end < s.size() && wordChar(s.at(end)))
                ++end;
            const QString word = s.mid(i, end - i);
            qsizetype open = end;
            while (open < s.size() && s.at(open).isSpace())
                ++open;
            const qsizetype close = open < s.size() && s.at(open) == u'(' ? closing(s, open) : -1;
            const QString replaced
                = close > 0 ? call(word, arguments(s.mid(open + 1, close - open - 1))) : QString();
            if (!replaced.isEmpty()) {
                out += replaced;
                i = close;
                continue;
            }
            if (special(s, word, i, end, out))
                continue;
            if (word.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
                out += QStringLiteral("BIGINT");
            else if (word.compare(u"REAL", Qt::CaseInsensitive) == 0)
                out += QStringLiteral("DOUBLE PRECISION");
            else
                out += word;
            i = end - 1;
        } else if (c == u'+' && isUnary(lastToken(out))) {
            // A unary plus only keeps the file's planner off an index; the server has no such sign.
            continue;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

bool isPragma(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("PRAGMA"), Qt::CaseInsensitive);
}

ServerStatement toServer(const QString &sql)
{
    static const QRegularExpression begin(
        QStringLiteral("^\\s*BEGIN\\s+(IMMEDIATE|DEFERRED|EXCLUSIVE)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression orIgnore(
        QStringLiteral("^(\\s*INSERT)\\s+OR\\s+IGNORE\\s+"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression insertInto(
        QStringLiteral("^\\s*INSERT\\s+INTO\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression returning(
        QStringLiteral("\\bRETURNING\\b"), QRegularExpression::CaseInsensitiveOption);

    ServerStatement statement;
    if (begin.match(sql).hasMatch()) {
        statement.text = QStringLiteral("BEGIN");
        return statement;
    }
    Rewriter rewriter;
    QString text = rewriter.rewrite(sql).trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    const bool ignoring = orIgnore.match(text).hasMatch();
    if (ignoring) {
        text.replace(orIgnore, QStringLiteral("\\1 "));
        text += QStringLiteral(" ON CONFLICT DO NOTHING");
    }
    const QRegularExpressionMatch insert = insertInto.match(text);
    if (insert.hasMatch() && !keyedWithoutId(insert.captured(1)) && !returning.match(text).hasMatch()) {
        text += QStringLiteral(" RETURNING id");
        statement.returnsInsertedId = true;
    }
    statement.text = text;
    statement.parameters = rewriter.parameters;
    return statement;
}

} // namespace sqlDialect
