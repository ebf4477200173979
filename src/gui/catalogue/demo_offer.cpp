/*
 * Shows a short offer with two links, one that fills an empty catalogue with a sample shop and one
 * that turns the offer down, and swaps the links for a progress bar while the filling runs. The
 * constructor ends by starting a check on the storage, whose answer goes through setAvailable and
 * out as a signal. Filling and dismissing hand their database work to the storage as well and
 * learn the outcome in callbacks. m_available and m_running decide whether a click has an effect.
 */
#include "gui/catalogue/demo_offer.h"

#include "core/base/texts.h"
#include "core/storage/catalogue_batch.h"
#include "core/storage/settings_repository.h"
#include "core/storage/storage.h"
#include "gui/kit/display/page_focus.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Wide enough for the hint on one line and for the progress bar to read as one.
constexpr int kWidth = 480;

QLabel *mutedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("tone", QStringLiteral("muted"));
    label->setFont(Theme::smallFont());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

DemoOffer::DemoOffer(Storage *storage, std::optional<qint64> userId, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_userId(userId)
{
    setObjectName(QStringLiteral("demoOffer"));
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, Theme::gapSm, 0, 0);
    layout->setSpacing(0);

    m_choice = new QWidget(this);
    auto *choice = new QVBoxLayout(m_choice);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(Theme::gap2xs);
    auto *links = new QHBoxLayout;
    links->setSpacing(Theme::gapXl);
    links->addStretch(1);
    m_fill = new Button(Button::Variant::Link, texts::demo::offer(), m_choice);
    m_fill->setObjectName(QStringLiteral("demoFill"));
    connect(m_fill, &Button::clicked, this, &DemoOffer::fill);
    links->addWidget(m_fill);
    m_dismiss = new Button(Button::Variant::Link, texts::demo::dismiss(), m_choice);
    m_dismiss->setObjectName(QStringLiteral("demoDismiss"));
    connect(m_dismiss, &Button::clicked, this, &DemoOffer::dismiss);
    links->addWidget(m_dismiss);
    links->addStretch(1);
    choice->addLayout(links);
    m_hint = mutedLabel(texts::demo::offerHint(), m_choice);
    choice->addWidget(m_hint);
    layout->addWidget(m_choice);

    m_progress = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, Theme::gapSm, 0, 0);
    progress->setSpacing(Theme::gapSm);
    m_bar = new QProgressBar(m_progress);
    m_bar->setObjectName(QStringLiteral("demoProgress"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    m_status = mutedLabel(texts::demo::filling(), m_progress);
    progress->addWidget(m_bar);
    progress->addWidget(m_status);
    m_progress->hide();
    layout->addWidget(m_progress);

    check();
}

void DemoOffer::check()
{
    m_storage->run(
        this,
        [](Database &db) {
            // The test is whether the setting exists, whatever its value, so "dismissed" and other
            // stored answers end the offer alike. The catalogue is looked at just when no answer
            // is found.
            return !getSetting(db, QLatin1String(kDemoOfferKey)).has_value() && !catalogueHasProducts(db);
        },
        [this](bool available) { setAvailable(available); },
        // Without an answer the offer stays away: it is a convenience, not something to report.
        [this](const QString &) { setAvailable(false); });
}

void DemoOffer::setAvailable(bool available)
{
    // A repeated check with the same answer, as after a failed filling, sends no second signal.
    if (available == m_available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged();
}

void DemoOffer::showRunning(bool running)
{
    // Runs before the visibility changes, because hiding m_choice also hides the clicked link, and
    // Qt would then pass the focus on to another widget.
    pageFocus::release(this);
    m_running = running;
    m_choice->setVisible(!running);
    m_progress->setVisible(running);
    // A range of 0 to 0 makes the bar a busy indicator until the first report brings a total.
    if (running)
        m_bar->setRange(0, 0);
}

void DemoOffer::fill()
{
    if (m_running || !m_available)
        return;
    showRunning(true);
    // Reported on the storage thread: the numbers travel to this one, where the bar, if it is still
    // there, shows them.
    QPointer<DemoOffer> self(this);
    auto progress = [self](int done, int total) {
        QMetaObject::invokeMethod(
            qApp,
            [self, done, total] {
                // Checked here, when the queued call runs, and not when it is posted: the widget
                // may be gone by then, or the filling over, and a late report must not touch the
                // bar.
                if (self && self->m_running) {
                    self->m_bar->setRange(0, total);
                    self->m_bar->setValue(done);
                }
            },
            Qt::QueuedConnection);
    };
    // The job gets its own copy of the options, so the storage thread reads no member of the
    // widget.
    DemoShopOptions options = m_options;
    options.userId = m_userId;
    m_storage->run(
        this, [options, progress](Database &db) { return DemoShop(options).fill(db, progress); },
        [this](const DemoShopSummary &summary) {
            showRunning(false);
            setAvailable(false);
            notify(this, texts::demo::filled(summary.products, summary.sales), NotifyLevel::Info);
            Q_EMIT filled();
        },
        [this](const QString &error) {
            showRunning(false);
            notify(this, texts::errors::demoFillFailed(error), NotifyLevel::Error);
            // A catalogue that gained a product meanwhile is no longer offered one.
            check();
        });
}

void DemoOffer::dismiss()
{
    if (m_running)
        return;
    pageFocus::release(this);
    // Withdrawn before the write has finished, so the links go at once. If the write fails, the
    // offer stays hidden here, but with no answer stored a DemoOffer created later can show it
    // again.
    setAvailable(false);
    m_storage->run(
        this, [](Database &db) { setSetting(db, QLatin1String(kDemoOfferKey), QStringLiteral("dismissed")); },
        [] {},
        [this](const QString &error) {
            notify(this, texts::errors::demoOfferNotStored(error), NotifyLevel::Error);
        });
}
