#pragma once

#include "core/base/kopecks.h"

#include "core/storage/database.h"

#include <optional>

// The cash shift of a till: opened with the change in the drawer, cash put in and taken out during
// it, its figures at any moment (the X-report) and its closing with the drawer counted (Z). A shift
// belongs to the till, not to a user: it stays open across restarts and sign-outs, and every user may
// sell in it. Nothing of a shift is ever deleted.

enum class CashMoveKind { In, Out };

// What a shift has taken and given so far. Sales and returns count the documents that name the shift.
struct ShiftFigures {
    Kopecks opening_cash = 0;
    qint64 sales = 0;
    Kopecks sales_total = 0;
    Kopecks sales_cash = 0;
    Kopecks sales_card = 0;
    qint64 returns = 0;
    Kopecks returns_cash = 0;
    Kopecks returns_card = 0;
    Kopecks cash_in = 0;
    Kopecks cash_out = 0;

    Kopecks returnsTotal() const { return returns_cash + returns_card; }
    // Sales less returns.
    Kopecks revenue() const { return sales_total - returnsTotal(); }
    // The cash that should be in the drawer now.
    Kopecks expectedCash() const { return opening_cash + sales_cash - returns_cash + cash_in - cash_out; }
    bool operator==(const ShiftFigures &) const = default;
};

struct ShiftRow {
    qint64 id = 0;
    qint64 till = 1;
    QString opened_at; // local "YYYY-MM-DD HH:MM:SS"
    std::optional<QString> opened_by; // the user's name
    std::optional<QString> closed_at; // local; none while open
    std::optional<QString> closed_by;
    std::optional<Kopecks> counted_cash; // what the drawer held at the close
    std::optional<Kopecks> expected_cash; // what should have been there, recorded at the close
    ShiftFigures figures;

    bool isOpen() const { return !closed_at.has_value(); }
    // The local day the shift was opened on ("YYYY-MM-DD").
    QString openedDay() const { return opened_at.left(10); }
    // Counted less expected: below zero the drawer is short. None while open.
    std::optional<Kopecks> difference() const;
};

// The open shift of this till (tillNumber), with its figures; none when no shift is open.
std::optional<ShiftRow> openShiftOfTill(Database &db);
// A shift with its figures; none when there is no such shift.
std::optional<ShiftRow> shiftById(Database &db, qint64 shiftId);

// Opens a shift on this till with the cash in the drawer. Refused (AppError) when the till already
// has an open shift or the amount is negative or too large.
ShiftRow openShift(Database &db, Kopecks openingCash, std::optional<qint64> userId);

// Puts cash into the drawer of the till's open shift or takes it out, with an optional note. Refused
// without an open shift, for an amount of 0 or less, and for taking out more than should be there.
qint64 addCashMove(
    Database &db, CashMoveKind kind, Kopecks amount, const QString &note, std::optional<qint64> userId);

// Closes the shift with the cash counted in the drawer: the counted and the expected cash are both
// recorded in the same statement that closes it. Refused when the shift is not open or the amount is
// negative. Returns the closed shift with its figures.
ShiftRow closeShift(Database &db, qint64 shiftId, Kopecks countedCash, std::optional<qint64> userId);

// Every shift of every till opened on the local days from..to (either may be empty: open end), the
// latest first.
QList<ShiftRow> listShifts(Database &db, const QString &from = {}, const QString &to = {});
