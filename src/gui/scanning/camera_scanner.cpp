#include "gui/scanning/camera_scanner.h"

#include "core/base/texts.h"
#include "core/scanning/camera_decode_loop.h"
#include "gui/kit/inputs/button.h"
#include "gui/scanning/camera_frame_source.h"
#include "gui/scanning/camera_view.h"

#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace {

CameraScanner::SourceFactory &sourceFactory()
{
    static CameraScanner::SourceFactory factory;
    return factory;
}

} // namespace

CameraScanner::CameraScanner(QWidget *owner)
    : Modal(owner, texts::scanner::fromCamera())
{
    setObjectName(QStringLiteral("cameraScanner"));
    FrameSource *source = sourceFactory() ? sourceFactory()() : new CameraFrameSource;
    m_loop = new CameraDecodeLoop(source, this);

    m_view = new CameraView(panel());
    addBodyWidget(m_view);
    m_note = new QLabel(texts::scanner::cameraHint(), panel());
    m_note->setObjectName(QStringLiteral("cameraNote"));
    m_note->setFont(Theme::smallFont());
    m_note->setWordWrap(true);
    m_note->setProperty("tone", QStringLiteral("muted"));
    addBodyWidget(m_note);

    auto *close = new Button(texts::common::close(), panel());
    close->setObjectName(QStringLiteral("cameraClose"));
    connect(close, &QAbstractButton::clicked, this, &Overlay::closeRequested);
    addAction(close);
    // Asking to close is the end of scanning, now: the owner only queues the dialog for deletion, and
    // a decode finishing before that happens must not deliver a code after "Закрыть". Connected
    // before any owner's slot, so the loop is finished whatever the owner does.
    connect(this, &Overlay::closeRequested, m_loop, &CameraDecodeLoop::finish);

    connect(m_loop, &CameraDecodeLoop::frame, m_view, &CameraView::showFrame);
    connect(m_loop, &CameraDecodeLoop::failed, this, &CameraScanner::showFailure);
    connect(m_loop, &CameraDecodeLoop::decoded, this, &CameraScanner::scanned);
}

CameraScanner::~CameraScanner()
{
    m_loop->finish();
}

QString CameraScanner::errorText() const
{
    return m_error;
}

void CameraScanner::setSourceFactoryForTesting(SourceFactory factory)
{
    sourceFactory() = std::move(factory);
}

void CameraScanner::showEvent(QShowEvent *event)
{
    Modal::showEvent(event);
    m_loop->start();
}

void CameraScanner::showFailure(const QString &description)
{
    m_error = texts::scanner::noCamera() + QStringLiteral(" (") + description + QStringLiteral(")");
    m_view->hide();
    m_note->setText(m_error);
    m_note->setProperty("tone", QStringLiteral("danger"));
    // The tone is a style sheet selector; re-polish so the new colour applies.
    m_note->style()->unpolish(m_note);
    m_note->style()->polish(m_note);
    relayout();
}
