// Posts documents into a database file as fast as it can, until it is killed.
#include "core/storage/host_database.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    auto db = HostDatabase::open(QString::fromLocal8Bit(argv[1]));
    db->execute(QStringLiteral("INSERT OR IGNORE INTO products (id, title) VALUES (1, 'Азбука')"));
    db->execute(
        QStringLiteral("INSERT OR IGNORE INTO variants (id, product_id, name) VALUES (1, 1, 'Основной')"));
    std::puts("ready");
    std::fflush(stdout);
    for (qint64 i = 0;; ++i) {
        Transaction tx(*db);
        const qint64 sale
            = db->execute(QStringLiteral("INSERT INTO sales (subtotal, total) VALUES (?, ?)"), { i, i })
                  .lastInsertId;
        for (int line = 0; line < 5; ++line) {
            db->execute(
                QStringLiteral(
                    "INSERT INTO sale_items (sale_id, variant_id, qty, price, total) VALUES (?, 1, 1, ?, ?)"),
                { sale, i, i });
            db->execute(QStringLiteral("INSERT INTO stock_movements (variant_id, delta, kind, sale_id) "
                                       "VALUES (1, -1, 'sale', ?)"),
                { sale });
        }
        tx.commit();
    }
}
