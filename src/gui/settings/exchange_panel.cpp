#include "gui/settings/exchange_panel.h"

#include "core/base/texts.h"
#include "core/exchange/catalogue_exchange.h"
#include "core/storage/storage.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/popups/save_file_dialog.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/kit/style/theme.h"
#include "gui/settings/file_chooser.h"
#include "gui/settings/import_dialog.h"
#include "gui/settings/settings_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ExchangePanel::ExchangePanel(const PageContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("exchangePanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // A plain row rather than the wrapping toolbar: three buttons always fit the card, and the row
    // keeps its height inside the tab stack.
    auto *toolbar = new QWidget(this);
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(Theme::gapSm);
    m_import = new Button(Button::Variant::Primary, texts::settings::importFile(), toolbar);
    m_import->setObjectName(QStringLiteral("importFile"));
    m_exportCsv = new Button(texts::settings::exportCsv(), toolbar);
    m_exportCsv->setObjectName(QStringLiteral("exportCsv"));
    m_exportXlsx = new Button(texts::settings::exportXlsx(), toolbar);
    m_exportXlsx->setObjectName(QStringLiteral("exportXlsx"));
    row->addWidget(m_import);
    row->addWidget(m_exportCsv);
    row->addWidget(m_exportXlsx);
    row->addStretch(1);
    layout->addWidget(toolbar);
    layout->addSpacing(Theme::gap);
    m_hint = settings_parts::mutedLabel(texts::settings::importHint(), this, true);
    m_hint->setObjectName(QStringLiteral("importHint"));
    layout->addWidget(m_hint);

    connect(m_import, &QPushButton::clicked, this, &ExchangePanel::startImport);
    connect(m_exportCsv, &QPushButton::clicked, this, [this] { startExport(Format::Csv); });
    connect(m_exportXlsx, &QPushButton::clicked, this, [this] { startExport(Format::Xlsx); });
}

void ExchangePanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tab stack lays its pages out by size hint, not by height for width: the wrapped hint asks
    // for its lines itself.
    m_hint->setMinimumHeight(m_hint->heightForWidth(width()));
}

void ExchangePanel::startImport()
{
    const QString path
        = FileChooser::openFile(window(), texts::settings::importFile(), texts::exchange::csvFilter());
    if (path.isEmpty())
        return;
    // The dialog hangs off the window, not this panel: an import goes on when the screen changes, and
    // its result is still told.
    auto *dialog = new ImportDialog(window(), m_context.storage, path, m_context.session.userId());
    dialog->start();
}

void ExchangePanel::startExport(Format format)
{
    if (m_exporting)
        return;
    const bool csv = format == Format::Csv;
    const QString path
        = SaveFileDialog::ask(window(), csv ? texts::settings::exportCsv() : texts::settings::exportXlsx(),
            csv ? QStringLiteral("products.csv") : QStringLiteral("products.xlsx"),
            csv ? QStringLiteral("CSV (*.csv)") : QStringLiteral("Excel (*.xlsx)"));
    if (path.isEmpty())
        return;
    m_exporting = true;
    m_exportCsv->setEnabled(false);
    m_exportXlsx->setEnabled(false);
    auto done = [this] {
        m_exporting = false;
        m_exportCsv->setEnabled(true);
        m_exportXlsx->setEnabled(true);
    };
    m_context.storage->run(
        this,
        [path, csv](Database &db) -> qsizetype {
            if (!csv)
                return exportXlsx(db, path);
            exportCsv(db, path);
            return 0;
        },
        [this, done, path](qsizetype cut) {
            done();
            // A cut text is told, never left to be found in the file.
            notify(this, cut > 0 ? texts::exchange::exportedCut(path, cut) : texts::exchange::exported(path),
                cut > 0 ? NotifyLevel::Warn : NotifyLevel::Info);
            Q_EMIT exportFinished(path);
        },
        [this, done](const QString &error) {
            done();
            notify(this, error, NotifyLevel::Error);
            Q_EMIT exportFinished(QString());
        });
}
