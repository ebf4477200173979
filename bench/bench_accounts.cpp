// The password derivation of a sign-in against the bare OpenSSL call it wraps, in the same run and
// interleaved so that both see the same machine load; then a whole offline sign-in on a database
// file, which should cost the derivation and little else.
#include "bench_timing.h"
#include "core/accounts/local_accounts.h"
#include "core/storage/host_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using benchTiming::median;

constexpr int kRounds = 15;

// Wall-clock time of one call of fn in milliseconds, fraction kept: 41,500,000 ns come back as
// 41.5.
template <typename Fn> double timeMs(Fn fn)
{
    QElapsedTimer timer;
    timer.start();
    fn();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString password = QStringLiteral("Пароль-кассы 2024");
    const QString salt = QStringLiteral("3f2c1a9e-5b7d-4c1e-9a0b-6d8e2f4a1c3b");
    // Encoded once, ahead of the timed loop, so the figure for the bare library call holds no text
    // conversion.
    const QByteArray pass = password.toUtf8();
    const QByteArray saltBytes = salt.toUtf8();

    std::vector<double> ours, raw;
    // Each derivation feeds a value into this volatile, so the compiler cannot drop work whose
    // output nothing else reads.
    volatile unsigned sink = 0;
    for (int i = 0; i < kRounds; ++i) {
        // The 32 bytes asked for are exactly one SHA-256 block, so PBKDF2 runs its 100,000
        // iterations once; a 33rd byte would need a second block and double the work.
        raw.push_back(timeMs([&] {
            unsigned char key[32];
            PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
                reinterpret_cast<const unsigned char *>(saltBytes.constData()), int(saltBytes.size()),
                100'000, EVP_sha256(), 32, key);
            sink = sink + key[0];
        }));
        ours.push_back(timeMs([&] { sink = sink + deriveVerifier(password, salt).at(0).unicode(); }));
    }
    const double oursMs = median(ours);
    const double rawMs = median(raw);
    std::printf("deriveVerifier (100000 rounds, median of %d): %.2f ms\n", kRounds, oursMs);
    std::printf("PKCS5_PBKDF2_HMAC alone (same input):        %.2f ms\n", rawMs);
    // A ratio, so the machine's speed largely cancels out: 44 ms against 40 ms gives 1.1, the
    // limit passed here.
    benchTiming::target("deriveVerifier against the library alone", oursMs / rawMs, 1.1, "x");

    // Declared before db and so destroyed after it: the database handle is gone before the
    // directory is removed.
    QTemporaryDir dir;
    auto db = HostDatabase::open(dir.filePath(QStringLiteral("qelbo.db")));
    const QJsonObject answer {
        { QStringLiteral("user"),
            QJsonObject { { QStringLiteral("id"), 1 },
                { QStringLiteral("email"), QStringLiteral("owner@shop.ru") },
                { QStringLiteral("displayName"), QStringLiteral("Анна") },
                { QStringLiteral("role"), QStringLiteral("owner") } } },
        { QStringLiteral("shop"), QJsonObject { { QStringLiteral("name"), QStringLiteral("Лавка") } } },
    };
    storeSignIn(*db, answer, password);
    std::vector<double> offline;
    offline.reserve(kRounds);
    for (int i = 0; i < kRounds; ++i)
        offline.push_back(timeMs([&] { offlineSignIn(*db, QStringLiteral(" Owner@Shop.ru "), password); }));
    // The bare library median is subtracted, not deriveVerifier's, so the wrapper's own overhead
    // counts in the remainder: 43 ms less 40 ms prints 3.
    std::printf("offline sign-in on a file database (median):  %.2f ms (%.2f ms beyond the derivation)\n",
        median(offline), median(offline) - rawMs);
    return 0;
}
