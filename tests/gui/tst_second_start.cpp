// The second start on a held profile, in-process: the first start's guard runs on a thread of its own
// (so that it answers while the second start waits for it), the second start's step shows its message
// box, which a timer reads, pictures in both schemes (QELBO_SCREENSHOTS, else the working folder) and
// closes.
#include "app/second_start.h"
#include "core/base/instance_guard.h"
#include "core/base/texts.h"
#include "gui/kit/style/theme.h"
#include "support/scheme_rows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// What the timer found on screen while the step ran.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QImage picture;
    double textContrast = 0; // of the message and of its button's caption, the lower one
    bool platformPictures = false; // the box's icon, or one on a button (the green tick on "OK")
};

double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

// How well the text in area of a picture stands out: the contrast ratio between its most common colour
// (the background) and the colour farthest from it in lightness (the strokes of the letters).
double contrastIn(const QImage &picture, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    }
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    const double ground = luminance(background);
    double ratio = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double l = luminance(it.key());
        ratio = std::max(ratio, (std::max(l, ground) + 0.05) / (std::min(l, ground) + 0.05));
    }
    return ratio;
}

// Runs step while a timer looks for the modal message box it opens, reads it and presses its button.
template <typename Step> auto withBoxClosed(SeenBox &box, Step step)
{
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        poll.stop();
        box.seen = true;
        box.title = shown->windowTitle();
        box.text = shown->text();
        box.picture = shown->grab().toImage();
        const auto *label = shown->findChild<QLabel *>(u"qt_msgbox_label"_s);
        const QList<QAbstractButton *> shownButtons = shown->buttons();
        if (label && shownButtons.size() == 1) {
            const qreal dpr = box.picture.devicePixelRatio();
            auto inPicture = [&](const QWidget *w, int inset) {
                const QRect r(w->mapTo(shown, QPoint(0, 0)), w->size());
                const QRect scaled(r.topLeft() * dpr, r.size() * dpr);
                return scaled.adjusted(inset, inset, -inset, -inset) & box.picture.rect();
            };
            // The button's own border stays out of its area.
            box.textContrast = std::min(contrastIn(box.picture, inPicture(label, 0)),
                contrastIn(box.picture, inPicture(shownButtons.first(), 4)));
        }
        const QList<QAbstractButton *> buttons = shown->buttons();
        box.platformPictures = shown->icon() != QMessageBox::NoIcon;
        for (const QAbstractButton *button : buttons)
            box.platformPictures = box.platformPictures || !button->icon().isNull();
        if (buttons.size() == 1)
            buttons.first()->click();
        else
            shown->reject();
    });
    poll.start();
    return step();
}

// A first start that owns the profile on a thread of its own, so that it answers while the second
// start waits; release() ends it as a quit does (the lock and the socket go).
class FirstStart {
public:
    FirstStart(const QString &profile, bool closing)
        : m_guard(new InstanceGuard(profile))
    {
        m_thread.start();
        m_guard->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_guard,
            [guard = m_guard, closing] {
                if (guard->acquire() == InstanceGuard::Outcome::First && closing)
                    guard->announceClosing();
            },
            Qt::BlockingQueuedConnection);
    }
    ~FirstStart()
    {
        release();
        m_thread.quit();
        m_thread.wait();
    }
    void release()
    {
        if (!m_guard)
            return;
        QMetaObject::invokeMethod(
            m_guard, [guard = m_guard] { delete guard; }, Qt::BlockingQueuedConnection);
        m_guard = nullptr;
    }

private:
    QThread m_thread;
    InstanceGuard *m_guard;
};

} // namespace

class TestSecondStart : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedWithTheFirstWindowRaised_data();
    void refusedWithTheFirstWindowRaised();
    void firstStartGoesOn();
    void refusalBoxEndsOnInterrupt();
    void startWaitsForThePreviousRunsCopy_data();
    void startWaitsForThePreviousRunsCopy();
};

void TestSecondStart::refusedWithTheFirstWindowRaised_data()
{
    schemeRows::add();
}

void TestSecondStart::refusedWithTheFirstWindowRaised()
{
    const ColorScheme colorScheme = schemeRows::force();
    QTemporaryDir profile;
    QVERIFY(profile.isValid());

    // The first start: its guard and local socket live on a thread whose event loop answers the
    // second start's request while this thread waits for the answer.
    QThread firstThread;
    firstThread.start();
    auto *first = new InstanceGuard(profile.path());
    first->moveToThread(&firstThread);
    InstanceGuard::Outcome firstOutcome = InstanceGuard::Outcome::Unlocked;
    QMetaObject::invokeMethod(
        first, [&] { firstOutcome = first->acquire(); }, Qt::BlockingQueuedConnection);
    QCOMPARE(firstOutcome, InstanceGuard::Outcome::First);
    // Filled on the first start's thread, read here only after that thread has ended.
    QSignalSpy raised(first, &InstanceGuard::raiseRequested);

    SeenBox box;
    InstanceGuard second(profile.path());
    const bool refused = withBoxClosed(box, [&] { return refuseSecondStart(second); });
    QMetaObject::invokeMethod(
        first, [first] { delete first; }, Qt::BlockingQueuedConnection);
    firstThread.quit();
    QVERIFY(firstThread.wait(10000));

    QVERIFY(refused);
    QVERIFY(box.seen);
    QCOMPARE(box.title, texts::appName());
    QCOMPARE(box.text, texts::app::alreadyRunning());
    QCOMPARE(raised.count(), 1);
    // Readable in either scheme: the ratio the usual guideline asks of body text.
    QVERIFY2(box.textContrast >= 4.5, qPrintable(u"text contrast %1"_s.arg(box.textContrast)));
    // In the kit's look: no pictures of the platform's on the box or its button.
    QVERIFY(!box.platformPictures);

    QString dir = qEnvironmentVariable("QELBO_SCREENSHOTS");
    if (dir.isEmpty())
        dir = QDir::currentPath();
    QVERIFY(QDir().mkpath(dir));
    const QString name = schemeRows::name(colorScheme);
    QVERIFY(box.picture.save(QDir(dir).filePath(u"second-start-%1.png"_s.arg(name))));
}

void TestSecondStart::firstStartGoesOn()
{
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    SeenBox box;
    InstanceGuard only(profile.path());
    QSignalSpy raised(&only, &InstanceGuard::raiseRequested);
    const bool refused = withBoxClosed(box, [&] { return refuseSecondStart(only); });
    QVERIFY(!refused);
    QVERIFY(!box.seen);
    // It holds the profile now: a start after it is refused.
    InstanceGuard later(profile.path());
    QCOMPARE(later.acquire(), InstanceGuard::Outcome::AlreadyRunning);
    QCOMPARE(raised.count(), 0);
}

// A termination signal while the refusal box is up closes it: the start leaves (it used to stay until
// someone pressed "OK").
void TestSecondStart::refusalBoxEndsOnInterrupt()
{
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    FirstStart first(profile.path(), false);
    StartInterrupt interrupt;
    bool boxSeen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            boxSeen = true;
            interrupt.interrupt();
        }
    });
    poll.start();
    InstanceGuard second(profile.path());
    QVERIFY(refuseSecondStart(second, &interrupt));
    poll.stop();
    QVERIFY(boxSeen);
}

void TestSecondStart::startWaitsForThePreviousRunsCopy_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<bool>("interrupted");
    for (const ColorScheme scheme : { ColorScheme::Light, ColorScheme::Dark }) {
        const QString name = schemeRows::name(scheme);
        QTest::newRow(qPrintable(u"copy ends, %1"_s.arg(name))) << int(scheme) << false;
        QTest::newRow(qPrintable(u"signal meanwhile, %1"_s.arg(name))) << int(scheme) << true;
    }
}

// The previous run's window has gone and it writes its copy at quit: a start meanwhile shows why it
// waits, and opens once the profile is free (or leaves on an interrupt: a termination signal), never
// with the "already running" box.
void TestSecondStart::startWaitsForThePreviousRunsCopy()
{
    QFETCH(bool, interrupted);
    const ColorScheme colorScheme = schemeRows::force();
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    FirstStart first(profile.path(), true);

    QString waitingText;
    QImage picture;
    bool boxSeen = false;
    StartInterrupt interrupt;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            boxSeen = true;
        QWidget *waiting = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == u"waitingForPreviousRun"_s && w->isVisible())
                waiting = w;
        }
        if (!waiting || !waitingText.isEmpty())
            return;
        const auto *label = waiting->findChild<QLabel *>();
        waitingText = label ? label->text() : QString();
        picture = waiting->grab().toImage();
        if (interrupted)
            interrupt.interrupt();
        else
            first.release();
    });
    poll.start();
    InstanceGuard second(profile.path());
    const bool refused = refuseSecondStart(second, &interrupt);
    poll.stop();
    first.release();

    QCOMPARE(waitingText, texts::app::waitingForPreviousRun());
    QVERIFY(!boxSeen);
    QCOMPARE(refused, interrupted);
    InstanceGuard later(profile.path());
    QCOMPARE(later.acquire(),
        interrupted ? InstanceGuard::Outcome::First : InstanceGuard::Outcome::AlreadyRunning);

    QString dir = qEnvironmentVariable("QELBO_SCREENSHOTS");
    if (dir.isEmpty())
        dir = QDir::currentPath();
    if (!interrupted)
        QVERIFY(
            picture.save(QDir(dir).filePath(u"waiting-start-%1.png"_s.arg(schemeRows::name(colorScheme)))));
}

QTEST_MAIN(TestSecondStart)
#include "tst_second_start.moc"
