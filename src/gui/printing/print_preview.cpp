#include "gui/printing/print_preview.h"

#include "core/base/texts.h"
#include "gui/kit/display/field.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

namespace {

// Tall enough to show a whole short receipt or a label sheet's upper half at once.
constexpr int kViewHeight = 520;

} // namespace

bool printTo(const PrintTarget &target, const PrintJob &job, QString *error)
{
    QString reason;
    std::unique_ptr<QPrinter> printer = makePrinter(target, job.pageMm, &reason);
    if (printer && job.paint && job.paint(*printer, &reason))
        return true;
    if (error)
        *error = texts::printing::notPrinted(reason.isEmpty() ? texts::printing::printerRefused() : reason);
    return false;
}

PrintPreview::PrintPreview(QWidget *owner, const QString &title, PrinterChoice *choice, PrintJob job)
    : Drawer(owner, title, true)
    , m_choice(choice)
    , m_job(std::move(job))
    , m_viewSlot(new QWidget)
    , m_print(new Button(Button::Variant::Primary, texts::printing::print()))
{
    setObjectName(QStringLiteral("printPreview"));
    addBodyWidget(new Field(texts::printing::printer(), m_choice));
    auto *slotLayout = new QVBoxLayout(m_viewSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_viewSlot->setMinimumHeight(kViewHeight);
    addBodyWidget(m_viewSlot);
    auto *cancel = new Button(Button::Variant::Secondary, texts::common::cancel());
    m_print->setBlock(true);
    addFooterWidget(m_print, 1);
    addFooterWidget(cancel);
    connect(m_print, &QAbstractButton::clicked, this, &PrintPreview::print);
    connect(cancel, &QAbstractButton::clicked, this, &Overlay::closeRequested);
    connect(m_choice, &PrinterChoice::targetChanged, this, &PrintPreview::rebuildView);
    connect(Theme::instance(), &Theme::changed, this, &PrintPreview::paintBackdrop);
    rebuildView();
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::setJob(PrintJob job)
{
    m_job = std::move(job);
    rebuildView();
}

// The pages are laid out on the chosen printer's page at its resolution, so what is seen is what a
// label's bars will be measured against; a target that cannot make a printer yet shows a PDF's page.
void PrintPreview::rebuildView()
{
    m_viewPrinter = makePrinter(m_choice->target(), m_job.pageMm);
    if (!m_viewPrinter)
        m_viewPrinter = makePrinter(PrintTarget::pdfFile(QStringLiteral("preview.pdf")), m_job.pageMm);
    // The remembered printer arrives after the drawer opened and took the focus into the picture: the
    // new picture takes it over, or a scanner's burst would go to the screen behind the drawer.
    const QWidget *focus = QApplication::focusWidget();
    const bool hadFocus = m_view && focus && (focus == m_view || m_view->isAncestorOf(focus));
    delete m_view;
    m_view = nullptr;
    if (!m_viewPrinter)
        return;
    m_view = new QPrintPreviewWidget(m_viewPrinter.get(), m_viewSlot);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    m_viewSlot->layout()->addWidget(m_view);
    paintBackdrop();
    markAutofocus(m_view);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_job.paint)
            m_job.paint(*printer, nullptr);
    });
    m_view->updatePreview();
    fitZoom();
    if (hadFocus)
        m_view->setFocus(Qt::OtherFocusReason);
}

// The pages lie on the drawer's own surface in either scheme, not on Qt's grey.
void PrintPreview::paintBackdrop()
{
    auto *graphics = m_view ? m_view->findChild<QGraphicsView *>() : nullptr;
    if (graphics && graphics->scene())
        graphics->scene()->setBackgroundBrush(Theme::color(Token::Surface2));
}

// A roll shows about as wide as a hand holds it, so a long receipt reads without scrolling sideways
// and a short one is not blown up; a sheet fills the drawer's width.
void PrintPreview::fitZoom()
{
    constexpr double kRollPreviewPx = 320;
    constexpr double kWidestRollMm = 120;
    if (m_job.pageMm.width() > kWidestRollMm) {
        m_view->setZoomMode(QPrintPreviewWidget::FitToWidth);
        return;
    }
    const double physicalPx = m_job.pageMm.width() / 25.4 * m_view->logicalDpiX();
    m_view->setZoomFactor(kRollPreviewPx / physicalPx);
}

bool PrintPreview::print()
{
    QString error;
    if (!printTo(m_choice->target(), m_job, &error)) {
        notify(this, error, NotifyLevel::Error);
        return false;
    }
    notify(this,
        m_choice->target().isPdf() ? texts::printing::savedToFile(m_choice->target().pdfPath)
                                   : texts::printing::sent(),
        NotifyLevel::Info);
    Q_EMIT printed(m_choice->target());
    return true;
}
