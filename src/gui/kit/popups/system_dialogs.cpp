#include "gui/kit/popups/system_dialogs.h"

#include "core/base/texts.h"
#include "gui/kit/style/icon.h"
#include "gui/kit/style/theme.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QToolButton>
#include <QTransform>
#include <QTreeView>

namespace {

// The file system model writes sizes and dates in the system's locale, which on many desktops is not
// Russian ("17.75 KiB", "19 Dec"); this layer rewrites those two columns in Russian.
class RussianFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files || role != Qt::DisplayRole || index.column() < kSize || index.column() > kDate)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        // Qt's translations leave a folder's kind in English; the files' kinds are the system's own.
        if (index.column() == kType)
            return files->isDir(source) ? texts::fileList::folder() : QIdentityProxyModel::data(index, role);
        if (index.column() == kSize)
            return files->isDir(source) ? QString() : fileSize(files->size(source));
        return files->lastModified(source).toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    }

    // Qt has no Russian names for the units; these are the ones Russian desktops show, in steps of
    // 1024, with a decimal comma.
    static QString fileSize(qint64 bytes)
    {
        static const QLocale russian(QLocale::Russian, QLocale::Russia);
        const QString nbsp(QChar(0x00a0));
        if (bytes < 1024)
            return QString::number(bytes) + nbsp + texts::fileList::bytes();
        const QString units[] = { texts::fileList::kilobytes(), texts::fileList::megabytes(),
            texts::fileList::gigabytes(), texts::fileList::terabytes() };
        double value = bytes / 1024.0;
        int unit = 0;
        for (; value >= 1024 && unit < 3; ++unit)
            value /= 1024;
        return russian.toString(value, 'f', 1) + nbsp + units[unit];
    }

private:
    static constexpr int kSize = 1;
    static constexpr int kType = 2;
    static constexpr int kDate = 3;
};

// The kit's line icon turned by degrees, in the text colour.
QIcon turnedIcon(const QString &name, int degrees)
{
    const QPixmap icon = Icon::pixmap(name, 16, Theme::color(Token::Text), 2.0);
    QPixmap turned = icon.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    turned.setDevicePixelRatio(icon.devicePixelRatio());
    return QIcon(turned);
}

// Qt's own tool buttons over the list (green arrows, a yellow folder) drawn with the kit's icons.
void useKitIcons(QFileDialog &dialog)
{
    const struct {
        const char *button;
        const char *icon;
        int degrees;
    } buttons[] = { { "backButton", "chevron-right", 180 }, { "forwardButton", "chevron-right", 0 },
        { "toParentButton", "chevron-down", 180 }, { "newFolderButton", "plus", 0 } };
    for (const auto &b : buttons) {
        if (auto *button = dialog.findChild<QToolButton *>(QLatin1String(b.button)))
            button->setIcon(turnedIcon(QLatin1String(b.icon), b.degrees));
    }
}

} // namespace

namespace systemDialogs {

QString startFolder()
{
    for (const auto location : { QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation }) {
        QString folder = QStandardPaths::writableLocation(location);
        // A folder that is only the home itself is no Downloads: the platform's answer when it has none.
        if (!folder.isEmpty() && QDir(folder) != QDir::home() && QDir(folder).exists())
            return folder;
    }
    return QDir::homePath();
}

void prepare(QFileDialog &dialog)
{
    dialog.setViewMode(QFileDialog::Detail);
    // Room for long names beside the size, type and date columns.
    dialog.resize(dialog.size().expandedTo(QSize(880, 540)));
    dialog.setProxyModel(new RussianFileColumns(&dialog));
    useKitIcons(dialog);
    QObject::connect(Theme::instance(), &Theme::changed, &dialog, [&dialog] { useKitIcons(dialog); });
    // The places at the left wide enough for "Компьютер".
    if (auto *split = dialog.findChild<QSplitter *>(QStringLiteral("splitter")))
        split->setSizes({ 160, dialog.width() - 160 });
    if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
}

void prepare(QMessageBox &box)
{
    box.setIcon(QMessageBox::NoIcon);
    box.setObjectName(QStringLiteral("kitMessageBox"));
}

void inform(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    prepare(box);
    box.exec();
}

} // namespace systemDialogs
