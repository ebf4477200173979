#include "gui/scanning/scan_input.h"

#include "core/base/formatting.h"
#include "core/base/texts.h"
#include "core/scanning/decode_image_file.h"
#include "core/storage/barcode_lookup.h"
#include "gui/kit/inputs/button.h"
#include "gui/kit/inputs/menu_button.h"
#include "gui/kit/inputs/text_input.h"
#include "gui/kit/popups/popover.h"
#include "gui/kit/popups/popup_list.h"
#include "gui/kit/popups/system_dialogs.h"
#include "gui/kit/popups/toast_host.h"
#include "gui/scanning/camera_scanner.h"
#include "gui/scanning/scan_listener.h"

#include <QAction>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QVBoxLayout>

#include <utility>

Q_LOGGING_CATEGORY(lcScan, "qelbo.scan")

namespace {

std::optional<std::optional<QString>> &nextImageFile()
{
    static std::optional<std::optional<QString>> next;
    return next;
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

QString imagePatterns()
{
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return patterns.join(QLatin1Char(' '));
}

// A code found in another written form is worth a line: it tells why a scan matched a product whose
// stored barcode looks different.
std::optional<StockRow> matchedRow(const QString &code, const std::optional<BarcodeMatch> &match)
{
    if (!match)
        return std::nullopt;
    if (match->form == BarcodeForm::Exact)
        qCDebug(lcScan).noquote() << "code" << code << "found as given";
    else
        qCInfo(lcScan).noquote() << "code" << code << "found as" << barcodeFormName(match->form)
                                 << match->code << "variant" << match->row.variant_id;
    return match->row;
}

} // namespace

ScanInput::ScanInput(Storage *storage, Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_storage(storage)
    , m_mode(mode)
{
    setObjectName(QStringLiteral("scanInput"));
    // Window-wide scan listeners leave every key typed in here alone.
    setProperty("scanField", true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    m_input = new TextInput(this);
    m_input->setSize(TextInput::Size::Lg);
    m_input->setLeadingIcon(QStringLiteral("scan-barcode"), 18);
    m_input->setPlaceholderText(texts::pos::scanHint());
    lineEdit()->setObjectName(QStringLiteral("scanField"));
    lineEdit()->setProperty("scanField", true);
    lineEdit()->installEventFilter(this);
    layout->addWidget(m_input);

    auto *trigger = new Button(Button::Variant::Ghost, QString());
    trigger->setObjectName(QStringLiteral("scanOtherWays"));
    trigger->setIconName(QStringLiteral("chevron-down"), 16);
    trigger->setIconOnly(true);
    trigger->setAccessibleName(texts::scanner::otherWays());
    trigger->setToolTip(texts::scanner::otherWays());
    m_menu = new MenuButton(trigger, this);
    m_menu->addAction(texts::scanner::fromCamera(), this, &ScanInput::openCamera)
        ->setData(QStringLiteral("camera"));
    m_menu->addAction(texts::scanner::fromImage(), this, &ScanInput::chooseImage)
        ->setData(QStringLiteral("image-up"));
    m_input->setTrailing(m_menu);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(searchDelayMs);
    connect(&m_searchDelay, &QTimer::timeout, this, &ScanInput::search);
    m_closeDelay.setSingleShot(true);
    m_closeDelay.setInterval(closeDelayMs);
    connect(&m_closeDelay, &QTimer::timeout, this, &ScanInput::removeSuggestions);
    connect(lineEdit(), &QLineEdit::textChanged, this, &ScanInput::onTextChanged);
}

ScanInput::~ScanInput()
{
    m_searchDelay.stop();
    m_closeDelay.stop();
    if (m_camera)
        delete m_camera.data();
    // The popovers live in the window, beside their shadows. Removed here, while this field still
    // exists, they go before the window starts taking its children apart in an order of its own.
    delete m_popover.data();
    delete m_menu->menu();
}

void ScanInput::setPlaceholder(const QString &text)
{
    m_input->setPlaceholderText(text.isEmpty() ? texts::pos::scanHint() : text);
}

void ScanInput::setMode(Mode mode)
{
    m_mode = mode;
    if (!pickMode())
        removeSuggestions();
}

void ScanInput::setGlobal(bool global)
{
    if (global && !m_listener) {
        m_listener = new ScanListener(this);
        connect(m_listener, &ScanListener::codeScanned, this, &ScanInput::resolveCode);
    } else if (!global && m_listener) {
        delete m_listener;
        m_listener = nullptr;
    }
}

void ScanInput::focus()
{
    lineEdit()->setFocus(Qt::OtherFocusReason);
}

QLineEdit *ScanInput::lineEdit() const
{
    return m_input->lineEdit();
}

QList<StockRow> ScanInput::suggestions() const
{
    // The list lives in the window and may be gone with it before this field is.
    return m_list ? m_suggestions : QList<StockRow>();
}

int ScanInput::highlighted() const
{
    return m_list && !m_suggestions.isEmpty() ? m_list->highlighted() : -1;
}

PopupItem ScanInput::suggestionItem(const StockRow &row)
{
    PopupItem item;
    item.text = productLabel(row);
    item.secondaryText = row.author.value_or(QString());
    item.detailText = formatQty(row.qty) + QLatin1Char(' ') + texts::units::label(row.unit)
        + QStringLiteral(" · ") + formatMoney(row.sale_price);
    return item;
}

void ScanInput::setNextImageFileForTesting(std::optional<QString> path)
{
    nextImageFile() = std::move(path);
}

void ScanInput::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_autoFocus)
            focus();
    }
}

bool ScanInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != lineEdit())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool fresh = m_burst.advance(*key);
        if (isEnter(key)) {
            if (!fresh)
                correctScannedText();
            m_burst.clear();
            onEnter();
            return true;
        }
        m_burst.append(*key);
        const bool listed = !suggestions().isEmpty();
        if (key->key() == Qt::Key_Down && listed) {
            moveHighlight(1);
            return true;
        }
        if (key->key() == Qt::Key_Up && listed) {
            moveHighlight(-1);
            return true;
        }
        if (key->key() == Qt::Key_Escape && listed) {
            removeSuggestions();
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
        // Later, so that a click on a suggestion still lands.
        m_closeDelay.start();
        break;
    case QEvent::FocusIn:
        m_closeDelay.stop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ScanInput::correctScannedText()
{
    // A scanner typing into this field with a non-US layout active leaves e.g. "ФИ-12" for "AB-12":
    // put the characters it meant in place of the ones it produced.
    if (!m_burst.isScan() || m_burst.typed() == m_burst.code())
        return;
    const QString text = lineEdit()->text();
    if (!text.endsWith(m_burst.typed()))
        return;
    lineEdit()->setText(text.left(text.size() - m_burst.typed().size()) + m_burst.code());
}

void ScanInput::onTextChanged()
{
    // Whatever a search for the previous text brings back no longer applies.
    m_searchTicket.take();
    if (pickMode())
        m_searchDelay.start();
}

void ScanInput::search()
{
    const QString text = lineEdit()->text();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !pickMode()) {
        removeSuggestions();
        return;
    }
    if (!m_storage)
        return;
    m_storage->run(
        this, m_searchTicket, [text](Database &db) { return suggestStock(db, text, maxSuggestions); },
        [this, trimmed](const QList<StockRow> &rows) { showSuggestions(rows, trimmed); },
        [](const QString &) {
            // A failed search leaves the previous suggestions where they are.
        });
}

void ScanInput::showSuggestions(const QList<StockRow> &rows, const QString &forText)
{
    if (rows.isEmpty()) {
        removeSuggestions();
        return;
    }
    if (!m_popover) {
        m_popover = new Popover(m_input);
        m_popover->setObjectName(QStringLiteral("scanSuggestionsPopover"));
        m_popover->setPlacement(4, Popover::Align::Start);
        m_popover->setMatchAnchorWidth(true);
        m_popover->setMaximumPanelHeight(suggestionsMaxHeight);
        // The list never takes the focus: pointing highlights, and a press on a row picks it while the
        // text cursor stays in the field.
        m_list = new PopupList(m_popover);
        m_list->setObjectName(QStringLiteral("scanSuggestions"));
        m_list->setFocusPolicy(Qt::NoFocus);
        m_list->setChoosesOnPress(true);
        m_list->setRowHeight(suggestionRowHeight);
        m_list->setAccessibleName(texts::pos::scanHint());
        // As wide as the field, however long the rows are.
        m_list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_popover->contentLayout()->addWidget(m_list);
        connect(m_list, &PopupList::activated, this, [this](const QModelIndex &index) {
            if (index.row() >= 0 && index.row() < m_suggestions.size())
                pickRow(m_suggestions.at(index.row()));
        });
        // The popover closes itself on a press elsewhere and on Escape.
        connect(m_popover, &Popover::closed, this, [this] {
            m_suggestionsFor.clear();
            m_suggestions.clear();
            m_list->setItems({});
        });
    }
    QList<PopupItem> items;
    for (const StockRow &row : rows)
        items << suggestionItem(row);
    m_suggestions = rows;
    m_list->setItems(items);
    m_list->setHighlighted(0);
    m_suggestionsFor = forText;
    if (m_popover->isOpen())
        m_popover->reposition();
    else
        m_popover->open();
}

void ScanInput::removeSuggestions()
{
    m_suggestionsFor.clear();
    m_suggestions.clear();
    if (m_list)
        m_list->setItems({});
    if (m_popover)
        m_popover->close();
}

void ScanInput::moveHighlight(int step)
{
    if (m_list)
        m_list->moveHighlight(step);
}

void ScanInput::onEnter()
{
    const QString code = lineEdit()->text().trimmed();
    if (code.isEmpty())
        return;
    if (!pickMode()) {
        handOver(code);
        return;
    }
    // A second Enter while the first one's lookup runs would pick the same thing twice.
    if (m_pendingEnter == code)
        return;
    // The highlighted suggestion counts only when it was found for this very text: an Enter that
    // comes before the suggestions for the current text treats the text as a code.
    std::optional<StockRow> highlightedRow;
    if (m_suggestionsFor == code && highlighted() >= 0)
        highlightedRow = m_suggestions.at(highlighted());
    if (!m_storage)
        return;
    m_pendingEnter = code;
    m_storage->run(
        this, [code](Database &db) { return findByBarcodeForms(db, code); },
        [this, code, highlightedRow](const std::optional<BarcodeMatch> &match) {
            m_pendingEnter.reset();
            const std::optional<StockRow> found = matchedRow(code, match);
            if (found)
                pickRow(*found);
            else if (highlightedRow)
                pickRow(*highlightedRow);
            else
                resolveMissing(code);
        },
        [this](const QString &message) {
            m_pendingEnter.reset();
            showFailure(message);
        });
}

void ScanInput::resolveCode(const QString &code)
{
    resolve(code.trimmed(), [this](const QString &message) { showFailure(message); });
}

void ScanInput::resolve(const QString &code, std::function<void(const QString &)> onError)
{
    if (code.isEmpty())
        return;
    if (!pickMode()) {
        handOver(code);
        return;
    }
    if (!m_storage)
        return;
    m_storage->run(
        this, [code](Database &db) { return findByBarcodeForms(db, code); },
        [this, code](const std::optional<BarcodeMatch> &match) {
            const std::optional<StockRow> found = matchedRow(code, match);
            if (found)
                pickRow(*found);
            else
                resolveMissing(code);
        },
        std::move(onError));
}

void ScanInput::resolveMissing(const QString &code)
{
    // The add-on printed beside an EAN-13 is a price or an issue, not the product: a product
    // created for this code is stored without it, so that its next scan with any add-on finds it.
    if (m_mode == Mode::PickOrCode)
        handOver(barcodeForNewProduct(code));
    else
        notFound(code);
}

void ScanInput::pickRow(const StockRow &row)
{
    QPointer<ScanInput> self(this);
    Q_EMIT variantPicked(row);
    if (self)
        clearField();
}

void ScanInput::handOver(const QString &code)
{
    qCInfo(lcScan).noquote() << "unknown code handed on:" << code;
    QPointer<ScanInput> self(this);
    Q_EMIT codeEntered(code);
    if (self)
        clearField();
}

void ScanInput::notFound(const QString &code)
{
    qCInfo(lcScan).noquote() << "not found:" << code;
    notify(this, texts::pos::notFound() + QStringLiteral(": ") + code, NotifyLevel::Error);
    // The rejected code stays for the cashier to read, selected, so that the next scan replaces it
    // instead of being glued to it.
    if (lineEdit()->text().trimmed() == code)
        lineEdit()->selectAll();
}

void ScanInput::showFailure(const QString &message)
{
    notify(this, message, NotifyLevel::Error);
}

void ScanInput::clearField()
{
    m_searchDelay.stop();
    lineEdit()->clear();
    m_searchTicket.take();
    m_burst.clear();
    removeSuggestions();
    focus();
}

void ScanInput::openCamera()
{
    if (m_camera)
        return;
    m_camera = new CameraScanner(this);
    connect(m_camera, &Overlay::closeRequested, this, [this] {
        if (m_camera)
            m_camera->deleteLater();
        m_camera.clear();
        focus();
    });
    connect(m_camera, &CameraScanner::scanned, this, [this](const QString &text) {
        // The dialog goes first (and with it the camera), then the code is resolved.
        if (m_camera)
            m_camera->deleteLater();
        m_camera.clear();
        resolveCode(text);
    });
    m_camera->open();
}

void ScanInput::chooseImage()
{
    if (nextImageFile()) {
        const std::optional<QString> path = *nextImageFile();
        nextImageFile().reset();
        if (path && !path->isEmpty())
            readImage(*path);
        return;
    }
    // A new chooser every time, so choosing the same file again is read again.
    auto *chooser = new QFileDialog(window(), texts::scanner::fromImage(), systemDialogs::startFolder());
    chooser->setFileMode(QFileDialog::ExistingFile);
    systemDialogs::prepare(*chooser);
    chooser->setNameFilter(imagePatterns());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    connect(chooser, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (!path.isEmpty())
            readImage(path);
    });
    chooser->open();
}

void ScanInput::readImage(const QString &path)
{
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const auto failed = [this](const QString &) { showFailure(texts::scanner::failed()); };
        try {
            resolve(watcher->result().trimmed(), failed);
        } catch (const std::exception &) {
            failed({});
        }
    });
    watcher->setFuture(decodeImageFile(path));
}
