#pragma once

#include "core/storage/database.h"

#include <QString>

#include <functional>

// A whole shop copied between the file of one till and a database on the server, in either
// direction. The copy is one transaction on the receiving side, table by table in the order their
// references need, with every id kept. The kept stock totals and live stock rows are made again by
// the receiving side's own triggers from the ledger, or, on a server whose tables this session owns,
// copied with those triggers set aside inside the transaction (many times faster); either way they
// are then held against the receiving side's ledger and against the source's totals. Nothing is
// committed unless every table has as many rows as at the source, every total agrees and the
// documents' money sums are the same, so a copy that fails leaves the receiving side as it was.
namespace shopTransfer {

// How far a copy is: rows copied so far of all, and the table now being copied (its code name).
// Called on the copying thread, often (after every batch): keep it cheap.
using Progress = std::function<void(qint64 done, qint64 total, const QString &table)>;

struct Summary {
    qint64 rows = 0; // rows copied in all
    qint64 variants = 0; // variants whose totals were checked
    qint64 milliseconds = 0;
    // The totals and live stock rows were copied (with the receiving side's triggers set aside for
    // the copy) rather than made by those triggers; checked the same way either way.
    bool keptCopied = false;
};

// The tables copied, in the order their references need; the totals and the live stock rows are
// made from them.
const QStringList &copiedTables();

// Copies the shop in fileDb into serverDb, a migrated server database that holds no shop yet (no
// user, product, document or ledger row). Refuses a server that holds one, or whose migrations are
// not those of the file, with AppError in Russian; any failure on the way rolls the server back.
Summary moveShopToServer(Database &fileDb, Database &serverDb, const Progress &progress = {});

// Writes the shop on the server into a new file at path (with every migration of this program),
// made under a temporary name and put in place only once it passed every check. Refuses a path
// that exists.
Summary exportServerToFile(Database &serverDb, const QString &path, const Progress &progress = {});

// Checks a shop on its own, as a restored copy is checked before it replaces anything: it has only
// the tables this program knows, exactly this program's migrations, and every kept total equals
// its ledger. Throws AppError in Russian.
void checkShop(Database &db);

// Every step of a copy between two opened handles, either direction: `to` must hold no shop.
Summary copyShop(Database &from, Database &to, const Progress &progress = {});

} // namespace shopTransfer
