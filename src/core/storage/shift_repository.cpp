/*
 * Opens, closes and lists cash shifts, and records cash put into or taken out of the drawer. A
 * shift's figures are summed from its documents at each read; only the expected cash is stored, at
 * closing. Each write checks its amount, opens a savepoint and carries its precondition inside the
 * SQL, so zero affected rows is the refusal. Errors are thrown before the release, and a shift is
 * read back through the common select while the savepoint is still open.
 */
#include "core/storage/shift_repository.h"

#include "core/base/app_error.h"
#include "core/base/exact_amounts.h"
#include "core/base/formatting.h"
#include "core/base/texts.h"

#include "core/storage/local_day_bounds.h"
#include "core/storage/row_values.h"
#include "core/storage/savepoint.h"
#include "core/storage/settings_repository.h"

namespace {

// A shift's row with every figure, each summed from the documents that name the shift.
const char *const kShiftSelect
    = "SELECT sh.id, sh.till, datetime(sh.opened_at, 'localtime') AS opened_at, ou.display_name AS "
      "opened_by, datetime(sh.closed_at, 'localtime') AS closed_at, cu.display_name AS closed_by, "
      "sh.counted_cash, sh.expected_cash, sh.opening_cash, "
      "(SELECT COUNT(*) FROM sales s WHERE s.shift_id = sh.id) AS sales, "
      "(SELECT COALESCE(SUM(s.total), 0) FROM sales s WHERE s.shift_id = sh.id) AS sales_total, "
      "(SELECT COALESCE(SUM(p.amount_kopecks), 0) FROM sales s JOIN sale_payments p ON p.sale_id = s.id "
      " WHERE s.shift_id = sh.id AND p.method = 'cash') AS sales_cash, "
      "(SELECT COALESCE(SUM(p.amount_kopecks), 0) FROM sales s JOIN sale_payments p ON p.sale_id = s.id "
      " WHERE s.shift_id = sh.id AND p.method = 'card') AS sales_card, "
      "(SELECT COUNT(*) FROM returns r WHERE r.shift_id = sh.id) AS returns, "
      "(SELECT COALESCE(SUM(r.refund_cash), 0) FROM returns r WHERE r.shift_id = sh.id) AS returns_cash, "
      "(SELECT COALESCE(SUM(r.refund_card), 0) FROM returns r WHERE r.shift_id = sh.id) AS returns_card, "
      "(SELECT COALESCE(SUM(c.amount), 0) FROM cash_moves c WHERE c.shift_id = sh.id AND c.kind = 'in') "
      " AS cash_in, "
      "(SELECT COALESCE(SUM(c.amount), 0) FROM cash_moves c WHERE c.shift_id = sh.id AND c.kind = 'out') "
      " AS cash_out "
      "FROM shifts sh LEFT JOIN users ou ON ou.id = sh.opened_by LEFT JOIN users cu ON cu.id = sh.closed_by ";

// Keeps NULL apart from 0: a counted_cash of 0 is a drawer counted empty, while no value means
// nothing was counted. ShiftRow::difference() relies on that distinction.
std::optional<Kopecks> optionalAmount(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional<Kopecks>(value.toLongLong());
}

// Reads columns by the aliases kShiftSelect gives them, so an alias changed there must change here
// too.
ShiftRow shiftFromRow(const Row &row)
{
    ShiftRow s;
    s.id = row.value(u"id").toLongLong();
    s.till = row.value(u"till").toLongLong();
    s.opened_at = row.value(u"opened_at").toString();
    // These are display names from the LEFT JOINs, not user ids; a shift without a matching user
    // still gives a row.
    s.opened_by = optionalText(row.value(u"opened_by"));
    s.closed_at = optionalText(row.value(u"closed_at"));
    s.closed_by = optionalText(row.value(u"closed_by"));
    s.counted_cash = optionalAmount(row.value(u"counted_cash"));
    s.expected_cash = optionalAmount(row.value(u"expected_cash"));
    ShiftFigures &f = s.figures;
    f.opening_cash = row.value(u"opening_cash").toLongLong();
    f.sales = row.value(u"sales").toLongLong();
    f.sales_total = row.value(u"sales_total").toLongLong();
    f.sales_cash = row.value(u"sales_cash").toLongLong();
    f.sales_card = row.value(u"sales_card").toLongLong();
    f.returns = row.value(u"returns").toLongLong();
    f.returns_cash = row.value(u"returns_cash").toLongLong();
    f.returns_card = row.value(u"returns_card").toLongLong();
    f.cash_in = row.value(u"cash_in").toLongLong();
    f.cash_out = row.value(u"cash_out").toLongLong();
    return s;
}

// The condition is pasted straight after the select, so it must be SQL text starting with WHERE,
// with outside values passed in params. No order is added: a condition matching several rows would
// give an arbitrary one.
std::optional<ShiftRow> firstShift(Database &db, const QString &where, const Params &params)
{
    const QList<Row> rows = db.select(QLatin1String(kShiftSelect) + where, params);
    return rows.isEmpty() ? std::nullopt : std::optional<ShiftRow>(shiftFromRow(rows.first()));
}

// Accepts amounts up to and including kMaxGrossKopecks. Zero passes for opening and counted cash,
// since a drawer may be empty, but not for a cash move.
void requireAmount(Kopecks amount, bool zeroAllowed)
{
    if (amount < 0)
        throw AppError(texts::shift::amountNegative());
    if (!zeroAllowed && amount == 0)
        throw AppError(texts::shift::amountNotPositive());
    if (amount > kMaxGrossKopecks)
        throw AppError(texts::errors::saleTooLarge());
}

} // namespace

std::optional<Kopecks> ShiftRow::difference() const
{
    // Negative means cash is missing: 9500 counted against 10000 expected gives -500.
    if (!counted_cash || !expected_cash)
        return std::nullopt;
    return *counted_cash - *expected_cash;
}

std::optional<ShiftRow> openShiftOfTill(Database &db)
{
    return firstShift(
        db, QStringLiteral("WHERE sh.till = %1 AND sh.closed_at IS NULL").arg(tillNumberSql()), {});
}

std::optional<ShiftRow> shiftById(Database &db, qint64 shiftId)
{
    return firstShift(db, QStringLiteral("WHERE sh.id = ?"), { shiftId });
}

ShiftRow openShift(Database &db, Kopecks openingCash, std::optional<qint64> userId)
{
    requireAmount(openingCash, true);
    Savepoint document(db);
    // The insert is the document's first statement and finds the till itself: a second open shift
    // of the till is simply not inserted.
    const ExecResult made = db.execute(
        QStringLiteral("INSERT INTO shifts (till, opened_by, opening_cash) SELECT t.till, ?, ? FROM "
                       "(SELECT %1 AS till) t WHERE NOT EXISTS (SELECT 1 FROM shifts WHERE till = t.till "
                       "AND closed_at IS NULL)")
            .arg(tillNumberSql()),
        { nullable(userId), openingCash });
    // No row inserted means the NOT EXISTS condition failed.
    if (made.rowsAffected == 0)
        throw AppError(texts::shift::alreadyOpen());
    // The insert does not name opened_at, so the stored row is read back to return it, along with
    // the user's display name.
    std::optional<ShiftRow> shift = shiftById(db, made.lastInsertId);
    document.release();
    return *shift;
}

qint64 addCashMove(
    Database &db, CashMoveKind kind, Kopecks amount, const QString &note, std::optional<qint64> userId)
{
    requireAmount(amount, false);
    const QString trimmed = note.trimmed();
    Savepoint document(db);
    // The shift id comes from the till's open shift within the insert itself, so the move cannot
    // land on a shift found by an earlier read. A note of blanks only is stored as NULL.
    const ExecResult made = db.execute(
        QStringLiteral("INSERT INTO cash_moves (shift_id, kind, amount, note, user_id) SELECT id, ?, ?, ?, ? "
                       "FROM shifts WHERE till = %1 AND closed_at IS NULL")
            .arg(tillNumberSql()),
        { kind == CashMoveKind::In ? QStringLiteral("in") : QStringLiteral("out"), amount,
            trimmed.isEmpty() ? QVariant() : QVariant(trimmed), nullable(userId) });
    if (made.rowsAffected == 0)
        throw AppError(texts::shift::noOpenShift());
    // Only a withdrawal can bring the drawer below zero, so cash put in skips the check.
    if (kind == CashMoveKind::Out) {
        // Checked with the move in place: the drawer cannot give more than it holds.
        const std::optional<ShiftRow> shift = openShiftOfTill(db);
        // The figures already include this move, so adding the amount back gives what the drawer
        // held before it. With 3000 held and 5000 asked for, the expected cash is -2000 and the
        // message shows 3000.
        if (shift->figures.expectedCash() < 0)
            throw AppError(texts::shift::notEnoughCash(formatMoney(shift->figures.expectedCash() + amount)));
    }
    document.release();
    return made.lastInsertId;
}

// Stores the count and the expectation together. Opening 1000, cash sales 5000, cash refunds 700,
// 200 in and 1500 out give 4000 expected; card amounts play no part. These sums mirror the cash
// figures in kShiftSelect, so a change to one belongs in the other.
ShiftRow closeShift(Database &db, qint64 shiftId, Kopecks countedCash, std::optional<qint64> userId)
{
    requireAmount(countedCash, true);
    Savepoint document(db);
    // The expected cash is summed by the closing statement itself, so nothing sold in between the
    // report and the close is left out of it.
    const ExecResult closed = db.execute(
        QStringLiteral("UPDATE shifts SET closed_at = datetime('now'), closed_by = ?, counted_cash = ?, "
                       "expected_cash = opening_cash "
                       "+ (SELECT COALESCE(SUM(p.amount_kopecks), 0) FROM sales s JOIN sale_payments p "
                       "ON p.sale_id = s.id WHERE s.shift_id = shifts.id AND p.method = 'cash') "
                       "- (SELECT COALESCE(SUM(refund_cash), 0) FROM returns WHERE shift_id = shifts.id) "
                       "+ (SELECT COALESCE(SUM(amount), 0) FROM cash_moves WHERE shift_id = shifts.id "
                       "AND kind = 'in') "
                       "- (SELECT COALESCE(SUM(amount), 0) FROM cash_moves WHERE shift_id = shifts.id "
                       "AND kind = 'out') "
                       "WHERE id = ? AND closed_at IS NULL"),
        { nullable(userId), countedCash, shiftId });
    // Covers both an unknown id and a shift already closed, so a second close cannot overwrite the
    // first count.
    if (closed.rowsAffected == 0)
        throw AppError(texts::shift::notOpen());
    std::optional<ShiftRow> shift = shiftById(db, shiftId);
    document.release();
    return *shift;
}

// Lists the shifts of all tills, newest first; the days are local ones and both bounds are
// inclusive.
QList<ShiftRow> listShifts(Database &db, const QString &from, const QString &to)
{
    Params params;
    // Each bound appends its parameter: built one after the other, so they come in the order named.
    const QString after = onOrAfterLocalDay(QStringLiteral("sh.opened_at"), from, params);
    // An empty end day leaves the range open: the constant condition keeps the AND valid and adds
    // no parameter.
    const QString before = to.isEmpty() ? QStringLiteral("1 = 1")
                                        : onOrBeforeLocalDay(QStringLiteral("sh.opened_at"), to, params);
    const QString where = QStringLiteral("WHERE ") + after + QStringLiteral(" AND ") + before;
    QList<ShiftRow> shifts;
    // The id settles the order of shifts opened at the same moment.
    for (const Row &row : db.select(
             QLatin1String(kShiftSelect) + where + QStringLiteral(" ORDER BY sh.opened_at DESC, sh.id DESC"),
             params))
        shifts.append(shiftFromRow(row));
    return shifts;
}
