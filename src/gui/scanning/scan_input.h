#pragma once

#include "core/scanning/scan_burst.h"
#include "core/storage/catalogue_repository.h"
#include "core/storage/storage.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class CameraScanner;
class MenuButton;
class Popover;
class QLineEdit;
class PopupList;
class ScanListener;
struct PopupItem;
class TextInput;

// The one field that takes a barcode in every way it can come (a hardware scanner typing into it, a
// person typing, the camera, an image file) and, while someone types, offers up to 12 matching
// variants of the catalogue.
//
// The mode says what a code becomes. Pick: a known code picks its variant (variantPicked), an unknown
// one is an error toast (the cashier's point of sale). PickOrCode: an unknown code is handed over
// (codeEntered; the owner's point of sale, the goods receipt). CodeOnly: every code is handed over
// without lookup and nothing is suggested (a new product's barcode). After a pick or a handed-over
// code the field is emptied and takes the focus again, ready for the next scan.
//
// A code is looked up as given first; only when nothing carries it are its other written forms tried
// (without hyphens, without an EAN-13 add-on, the ISBN-10 / EAN-13 counterpart). An unknown code
// scanned with an add-on is handed over without it.
//
// The field carries the "scanField" marker, so window-wide scan listeners leave its keys alone; a
// scanner typing into it is handled by Enter here. With setGlobal(true) it also resolves the codes a
// ScanListener catches anywhere else in its window.
class ScanInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 80;
    static constexpr int closeDelayMs = 150;
    static constexpr int maxSuggestions = 12;
    static constexpr int suggestionRowHeight = 42;
    static constexpr int suggestionsMaxHeight = 340;

    enum class Mode { Pick, PickOrCode, CodeOnly };
    Q_ENUM(Mode)

    explicit ScanInput(Storage *storage, Mode mode = Mode::Pick, QWidget *parent = nullptr);
    ~ScanInput() override;

    void setPlaceholder(const QString &text);
    // Takes the focus when first shown.
    void setAutoFocus(bool autoFocus) { m_autoFocus = autoFocus; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    void setGlobal(bool global);

    // Puts the keyboard focus into the text field.
    void focus();
    QLineEdit *lineEdit() const;

    // What is offered now, and which of it is highlighted (-1: none).
    QList<StockRow> suggestions() const;
    int highlighted() const;
    bool isCameraOpen() const { return !m_camera.isNull(); }

    // How a suggestion shows: the product's label, its author after it in muted, and, small and muted
    // at the end, its quantity with unit and its sale price.
    static PopupItem suggestionItem(const StockRow &row);

    // Resolves a code as if it had been scanned: the global listener, the camera and image files use it.
    void resolveCode(const QString &code);

    // Instead of showing the file chooser, the next image choice takes this path (empty: the user
    // chose nothing). Tests only.
    static void setNextImageFileForTesting(std::optional<QString> path);

Q_SIGNALS:
    // A variant was chosen: scanned, typed with Enter, or picked from the suggestions.
    void variantPicked(const StockRow &row);
    // A code was handed over (CodeOnly always; PickOrCode when the catalogue does not know it).
    void codeEntered(const QString &code);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pickMode() const { return m_mode != Mode::CodeOnly; }
    void onTextChanged();
    void search();
    void showSuggestions(const QList<StockRow> &rows, const QString &forText);
    void removeSuggestions();
    void moveHighlight(int step);
    void pickRow(const StockRow &row);
    void handOver(const QString &code);
    void notFound(const QString &code);
    // Resolves a trimmed, non-empty code; a failing lookup goes to onError.
    void resolve(const QString &code, std::function<void(const QString &)> onError);
    void resolveMissing(const QString &code);
    void clearField();
    void onEnter();
    void correctScannedText();
    void openCamera();
    void chooseImage();
    void readImage(const QString &path);
    void showFailure(const QString &message);

    QPointer<Storage> m_storage;
    Mode m_mode;
    TextInput *m_input;
    MenuButton *m_menu;
    // Both live in the window, above everything; they may go before this field does.
    QPointer<Popover> m_popover;
    QPointer<PopupList> m_list;
    // What is offered, in the order of the list's rows.
    QList<StockRow> m_suggestions;
    // The trimmed text the shown suggestions were found for.
    QString m_suggestionsFor;
    QTimer m_searchDelay;
    QTimer m_closeDelay;
    LoadTicket m_searchTicket;
    // The text whose Enter is being looked up, so that a second Enter on it does not pick twice.
    std::optional<QString> m_pendingEnter;
    ScanBurst m_burst;
    ScanListener *m_listener = nullptr;
    QPointer<CameraScanner> m_camera;
    bool m_autoFocus = false;
    bool m_shownOnce = false;
};
