#pragma once

// A catalogue for the screen benchmarks, written straight through the sqlite3 C API so that 120 000
// variants take seconds to set up: Cyrillic titles and authors, three categories, one or two variants
// a product, 13-digit barcodes, a receipt for every variant and a sale for every other one (the
// totals follow by the ledger's trigger).

#include "core/storage/host_database.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace sample {

inline void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

inline QString barcodeOf(qint64 variantId)
{
    return QString::number(4600000000000LL + variantId * 7);
}

inline void buildStock(const QString &path, int variantCount)
{
    using namespace Qt::StringLiterals;
    const QStringList adjectives { u"Тихий"_s, u"Красная"_s, u"Старый"_s, u"Морская"_s, u"Зимний"_s,
        u"Весёлая"_s, u"Забытый"_s, u"Снежная"_s, u"Лесной"_s, u"Ёлочная"_s, u"Северный"_s, u"Золотая"_s };
    const QStringList nouns { u"сад"_s, u"книга"_s, u"город"_s, u"сказка"_s, u"берег"_s, u"дорога"_s,
        u"ветер"_s, u"история"_s, u"остров"_s, u"песня"_s, u"дом"_s, u"звезда"_s, u"мост"_s, u"повесть"_s };
    const QStringList authors { u"Пушкин"_s, u"Толстой"_s, u"Чехов"_s, u"Ахматова"_s, u"Булгаков"_s,
        u"Гоголь"_s, u"Цветаева"_s, u"Тургенев"_s, u"Лермонтов"_s, u"Бунин"_s, u"Есенин"_s, u"Платонов"_s };

    HostDatabase::open(path); // schema and migrations
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    auto exec = [db](const char *sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); };
    auto prepare = [db](const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, sql);
        return stmt;
    };
    auto bindText = [](sqlite3_stmt *stmt, int i, const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    };
    exec("PRAGMA synchronous = OFF");
    exec("BEGIN");
    exec("INSERT INTO categories (name) VALUES ('Проза'), ('Поэзия'), ('Детям')");
    sqlite3_stmt *product
        = prepare("INSERT INTO products (title, author, category_id, min_stock) VALUES (?, ?, ?, ?)");
    sqlite3_stmt *variant = prepare("INSERT INTO variants (product_id, name, sku, barcode, purchase_price, "
                                    "sale_price) VALUES (?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *move = prepare("INSERT INTO stock_movements (variant_id, delta, kind) VALUES (?, ?, ?)");
    QRandomGenerator random { quint32(variantCount) };
    qint64 made = 0;
    while (made < variantCount) {
        bindText(product, 1,
            adjectives.at(random.bounded(adjectives.size())) + u' ' + nouns.at(random.bounded(nouns.size()))
                + u' ' + QString::number(random.bounded(1000)));
        if (random.bounded(8) == 0)
            sqlite3_bind_null(product, 2);
        else
            bindText(product, 2, authors.at(random.bounded(authors.size())));
        sqlite3_bind_int64(product, 3, 1 + random.bounded(3));
        sqlite3_bind_double(product, 4, double(random.bounded(4)));
        check(sqlite3_step(product), db, "product");
        sqlite3_reset(product);
        const qint64 productId = sqlite3_last_insert_rowid(db);
        const int count = random.bounded(5) == 0 ? 2 : 1;
        for (int v = 0; v < count && made < variantCount; ++v) {
            ++made;
            const qint64 price = 100 + random.bounded(300000);
            sqlite3_bind_int64(variant, 1, productId);
            bindText(variant, 2, v == 0 ? u"Основной"_s : u"Мягкая обложка"_s);
            bindText(variant, 3, u"ART-%1"_s.arg(made));
            bindText(variant, 4, barcodeOf(made));
            sqlite3_bind_int64(variant, 5, price);
            sqlite3_bind_int64(variant, 6, price * 3 / 2);
            check(sqlite3_step(variant), db, "variant");
            sqlite3_reset(variant);
            for (int m = 0; m < (made % 2 == 0 ? 2 : 1); ++m) {
                sqlite3_bind_int64(move, 1, made);
                sqlite3_bind_double(move, 2, m == 0 ? double(random.bounded(12)) : -1.0);
                sqlite3_bind_text(move, 3, m == 0 ? "receipt" : "sale", -1, SQLITE_STATIC);
                check(sqlite3_step(move), db, "movement");
                sqlite3_reset(move);
            }
        }
    }
    sqlite3_finalize(product);
    sqlite3_finalize(variant);
    sqlite3_finalize(move);
    exec("COMMIT");
    exec("ANALYZE");
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
    sqlite3_close(db);
}

} // namespace sample
