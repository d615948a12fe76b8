// Library scanner, tree, filter and selection: MainWindow operations.
#include "artwork/albumview.h"
#include "library/core/itemroles.h"
#include "library/libraryitem.h"
#include "library/librarysortkeys.h"
#include "library/librarytreewidget.h"
#include "library/core/librarywalk.h"
#include "library/core/supportedtrack.h"
#include "ui/elidinglabel.h"
#include "ui/mainwindow.h"
#include "ui/statusmessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVarLengthArray>

namespace {

// One scan step examines at most this many entries or works about this long,
// so that input and painting go on between steps.
constexpr int maxEntriesPerStep = 350;
constexpr qint64 maxStepMilliseconds = 15;

} // namespace

void MainWindow::connectLibrary() {
    connect(browseButton, &QPushButton::clicked, this, [this] { chooseLibraryFolder(); });
    connect(rescanButton, &QPushButton::clicked, this, [this] { rescanOrCancel(); });
    connect(filterEdit, &QLineEdit::textChanged, this, [this] { filterTimer->start(); });
    connect(filterTimer, &QTimer::timeout, this, [this] { applyLibraryFilter(); });
    connect(libraryTree, &QTreeWidget::itemSelectionChanged, this,
            [this] { selectionTimer->start(); });
    connect(selectionTimer, &QTimer::timeout, this, [this] { updateSelectionSummary(); });
    connect(scanTimer, &QTimer::timeout, this, [this] { scanStep(); });
    connect(libraryTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { playLibraryItem(item); });
    connect(addSelectionButton, &QPushButton::clicked, this, [this] { addSelectionToQueue(); });
    connect(playSelectionButton, &QPushButton::clicked, this, [this] { playSelection(); });
    libraryTree->setDraggedTracks([this] { return selectedTrackPaths(); });
}

// ---- Scanner ----

void MainWindow::chooseLibraryFolder() {
    const QString start = libraryRoot.isEmpty() ? QDir::homePath() : libraryRoot;
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Choose music library"),
                                                             start, QFileDialog::ShowDirsOnly);
    if (!folder.isEmpty())
        startLibraryScan(folder);
}

void MainWindow::rescanOrCancel() {
    if (scanIterator)
        finishLibraryScan(true);
    else if (!libraryRoot.isEmpty())
        startLibraryScan(libraryRoot);
}

void MainWindow::startLibraryScan(const QString& folder) {
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable()) {
        QMessageBox::warning(this, tr("Music library"), tr("The selected folder is not readable."),
                             QMessageBox::Ok);
        return;
    }

    // A scan in progress is abandoned without its completion message.
    scanTimer->stop();
    filterTimer->stop();
    selectionTimer->stop();
    delete scanIterator;
    scanIterator = nullptr;
    scanSortKeys.reset(); // before any item it knows goes
    qDeleteAll(pendingTracks); // not in the tree yet
    pendingTracks.clear();
    pendingTracksParent = nullptr;

    libraryRoot = QDir::cleanPath(info.absoluteFilePath());
    const QString nativeRoot = QDir::toNativeSeparators(libraryRoot);
    rootEdit->setText(nativeRoot);
    rootEdit->setCursorPosition(0);
    rootEdit->setToolTip(nativeRoot);
    QSettings().setValue(QStringLiteral("library/root"), libraryRoot);

    {
        const QSignalBlocker blocker(filterEdit);
        filterEdit->clear();
    }
    filterEdit->setEnabled(false);
    libraryTree->setEnabled(false);
    libraryTree->setSortingEnabled(false);
    libraryTree->clear();
    rootItem = nullptr;
    folderItems.clear();
    trackCount = 0;

    scanSortKeys = std::make_unique<LibrarySortKeys>();
    trackIcon = style()->standardIcon(QStyle::SP_FileIcon);
    folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QString rootName = QDir(libraryRoot).dirName();
    rootItem = newLibraryItem(nullptr, libraryRoot, QString(),
                              rootName.isEmpty() ? libraryRoot : rootName, true);
    libraryTree->addTopLevelItem(rootItem);
    folderItems.insert(QString(), rootItem);
    rootItem->setExpanded(true);

    // Regular files of the whole subtree (never a FIFO, socket or device);
    // links are neither listed nor followed, hidden files and folders are
    // skipped. Readability is asked only of the supported tracks (scanStep).
    scanIterator = new LibraryWalk(libraryRoot);

    rescanButton->setEnabled(true);
    rescanButton->setText(tr("Cancel"));
    libraryStatus->setText(tr("Scanning..."));
    addSelectionButton->setEnabled(false);
    updateSelectionSummary();
    scanTimer->start();
}

void MainWindow::scanStep() {
    if (!scanIterator)
        return;
    QElapsedTimer elapsed;
    elapsed.start();
    int examined = 0;
    do {
        if (!scanIterator->hasNext()) {
            finishLibraryScan(false);
            return;
        }
        const QString path = scanIterator->next();
        if (isSupportedTrack(path) && scanIterator->lastIsReadable())
            addTrackItem(path);
    } while (++examined < maxEntriesPerStep && elapsed.elapsed() < maxStepMilliseconds);
    addPendingTracks();
    if (scanSortKeys)
        scanSortKeys->submit();
    libraryStatus->setText(tr("Scanning... %1 tracks found").arg(trackCount));
}

void MainWindow::finishLibraryScan(bool cancelled) {
    addPendingTracks();
    scanTimer->stop();
    delete scanIterator;
    scanIterator = nullptr;

    // Switching the sorting on sorts by the header's indicator: set to column
    // 0 ascending first, that is the one sort of the tree (a later sortItems
    // would sort the whole tree a second time). It compares the keys made
    // while the scan went on.
    if (scanSortKeys)
        scanSortKeys->activate();
    libraryTree->header()->setSortIndicator(0, Qt::AscendingOrder);
    libraryTree->setSortingEnabled(true);
    scanSortKeys.reset();
    libraryTree->setEnabled(true);
    filterEdit->setEnabled(true);

    rescanButton->setText(tr("Rescan"));
    libraryStatus->setText(tr("%1 tracks | %2 music folders%3")
                               .arg(trackCount)
                               .arg(qMax(0, folderItems.size() - 1))
                               .arg(cancelled ? tr(" (partial scan)") : QString()));
    statusMessages->showLasting(cancelled
                                    ? tr("Scan cancelled; partial library retained.")
                                    : tr("Scan complete. Ctrl/Shift to select tracks or albums."));
    updateSelectionSummary();
}

QString MainWindow::relativeToRoot(const QString& path) const {
    // The walk starts at the cleaned root, so its paths are the root, a
    // separator and the clean relative part: cutting the prefix gives what
    // QDir::relativeFilePath gives, without its cost on every track.
    const bool rootHasSeparator = libraryRoot.endsWith(QLatin1Char('/'));
    const int prefix = libraryRoot.size() + (rootHasSeparator ? 0 : 1);
    if (path.size() > prefix && path.startsWith(libraryRoot) &&
        (rootHasSeparator || path.at(libraryRoot.size()) == QLatin1Char('/')))
        return path.mid(prefix);
    return QDir(libraryRoot).relativeFilePath(path);
}

void MainWindow::addTrackItem(const QString& path) {
    const QString relative = relativeToRoot(path);
    const int slash = relative.lastIndexOf(QLatin1Char('/'));
    QTreeWidgetItem* parent = folderItem(slash < 0 ? QString() : relative.left(slash));
    // The tracks of a step join their folder together, at the end of the
    // step or when a track of another folder comes: the model and the view
    // then handle one insertion of many rows instead of one per track.
    if (parent != pendingTracksParent)
        addPendingTracks();
    pendingTracksParent = parent;
    pendingTracks.append(newLibraryItem(parent, path, relative, relative.mid(slash + 1), false));
    ++trackCount;
}

void MainWindow::addPendingTracks() {
    if (pendingTracksParent && !pendingTracks.isEmpty())
        pendingTracksParent->addChildren(pendingTracks);
    pendingTracks.clear();
    pendingTracksParent = nullptr;
}

QTreeWidgetItem* MainWindow::folderItem(const QString& relativeFolder) {
    const QString key = relativeFolder == QLatin1String(".") ? QString() : relativeFolder;
    const auto found = folderItems.constFind(key);
    if (found != folderItems.constEnd())
        return found.value();
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    QTreeWidgetItem* parent = folderItem(slash < 0 ? QString() : key.left(slash));
    QTreeWidgetItem* item = newLibraryItem(parent, QDir(libraryRoot).absoluteFilePath(key), key,
                                           key.mid(slash + 1), true);
    addPendingTracks(); // keeps the children in the order the walk found them
    parent->addChild(item);
    folderItems.insert(key, item);
    return item;
}

QTreeWidgetItem* MainWindow::newLibraryItem(QTreeWidgetItem* parent, const QString& path,
                                            const QString& relativePath, const QString& name,
                                            bool folder) {
    // Complete before it joins the tree (the caller adds it under `parent`),
    // so that no model or view is told of its values one by one. The root has
    // no relative path.
    auto* item = new LibraryItem(path, parent ? relativePath : QString(), name, folder,
                                 folder ? folderIcon : trackIcon);
    if (scanSortKeys)
        scanSortKeys->add(item);
    return item;
}

// ---- Filter ----

void MainWindow::applyLibraryFilter() {
    if (!rootItem || scanIterator)
        return;
    const bool signalsWereBlocked = libraryTree->blockSignals(true);
    libraryTree->setUpdatesEnabled(false);
    libraryTree->clearSelection();
    filterItem(rootItem, filterEdit->text().trimmed(), false);
    filterFoldedText.clear();
    rootItem->setExpanded(true);
    libraryTree->setUpdatesEnabled(true);
    updateSelectionSummary();
    libraryTree->blockSignals(signalsWereBlocked);
}

namespace {

// Changes an item's hidden state only when it differs: every setHidden costs
// the view a persistent index, even when nothing changes.
void setItemHidden(QTreeWidgetItem* item, bool hidden) {
    if (item->type() == LibraryItem::Type)
        static_cast<LibraryItem*>(item)->setFilteredOut(hidden);
    else if (item->isHidden() != hidden)
        item->setHidden(hidden);
}

// The filter's substring test on the path below the root, case-insensitive.
// `folded` is the filter text folded once for the whole run.
bool relativePathMatches(const QTreeWidgetItem* item, const QString& text, const QString& folded) {
    if (item->type() == LibraryItem::Type)
        return static_cast<const LibraryItem*>(item)->relativePathContainsFolded(folded);
    return item->data(0, RelativePathRole).toString().contains(text, Qt::CaseInsensitive);
}

} // namespace

bool MainWindow::filterItem(QTreeWidgetItem* item, const QString& text, bool ancestorMatched) {
    const bool isRoot = item == rootItem;
    if (isRoot)
        filterFoldedText = LibraryItem::caseFolded(text);
    const bool self = ancestorMatched || text.isEmpty() ||
                      (!isRoot && relativePathMatches(item, text, filterFoldedText));
    const int n = item->childCount();
    QVarLengthArray<bool, 64> childVisible(n);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        childVisible[i] = filterItem(item->child(i), text, self);
        any = any || childVisible[i];
    }
    const bool visible = isRoot || self || any;
    // Each item's flag is set by its parent once the parent knows it is shown:
    // a hidden item hides its whole subtree, so the flags below it need not be
    // touched, and they are brought up to date whenever it is shown again.
    if (visible) {
        for (int i = 0; i < n; ++i)
            setItemHidden(item->child(i), !childVisible[i]);
    }
    if (isRoot)
        setItemHidden(item, false);
    else if (n > 0)
        item->setExpanded(!text.isEmpty() && visible && any);
    return visible;
}

// ---- Selection ----

namespace {

void collectSelectedTracks(const QTreeWidgetItem* item, bool ancestorSelected, QStringList& paths) {
    const auto* libraryItem =
        item->type() == LibraryItem::Type ? static_cast<const LibraryItem*>(item) : nullptr;
    if (libraryItem ? libraryItem->isFilteredOut() : item->isHidden())
        return;
    const bool selected = ancestorSelected || item->isSelected();
    const bool folder =
        libraryItem ? libraryItem->isFolder() : item->data(0, IsFolderRole).toBool();
    if (folder) {
        for (int i = 0, n = item->childCount(); i < n; ++i)
            collectSelectedTracks(item->child(i), selected, paths);
    } else if (selected) {
        paths.append(libraryItem ? libraryItem->path() : item->data(0, PathRole).toString());
    }
}

} // namespace

QStringList MainWindow::selectedTrackPaths() const {
    QStringList paths;
    if (!rootItem || scanIterator || !libraryTree->selectionModel()->hasSelection())
        return paths;
    collectSelectedTracks(rootItem, false, paths);
    return paths;
}

void MainWindow::updateSelectionSummary() {
    const QStringList paths = selectedTrackPaths();
    const int n = paths.size();
    selectionLabel->setText(tr("%1 tracks selected").arg(n));
    const bool canHandOff = n > 0 && !scanIterator;
    addSelectionButton->setEnabled(canHandOff);
    playSelectionButton->setEnabled(canHandOff);

    // While a track is current the preview shows that track, not the selection.
    if (!currentTrackPath.isEmpty())
        return;
    albumView->setTrack(n == 1 ? paths.first() : QString());
    if (n == 0) {
        previewTitle->setTexts(tr("No track selected"), QString());
        previewDetails->setTexts(tr("Select one or more tracks in the library."), QString());
    } else if (n == 1) {
        showTrackInfo(QFileInfo(paths.first()));
    } else {
        previewTitle->setTexts(tr("%1 tracks selected").arg(n), QString());
        previewDetails->setTexts(
            tr("First track: %1\nLast track: %2")
                .arg(QFileInfo(paths.first()).fileName(), QFileInfo(paths.last()).fileName()),
            QString());
    }
}

void MainWindow::showTrackInfo(const QFileInfo& track) {
    const QDir folder = track.absoluteDir();
    const QString folderPath = QDir::toNativeSeparators(folder.absolutePath());
    const QString folderName = folder.dirName().isEmpty() ? folderPath : folder.dirName();
    previewTitle->setTexts(track.completeBaseName(), QString());
    previewDetails->setTexts(folderName + QStringLiteral("  \u00B7  ") + track.suffix().toUpper(),
                             folderPath);
}

// ---- Handing tracks to the queue ----

void MainWindow::playLibraryItem(QTreeWidgetItem* item) {
    // Folders keep Qt's own expand and collapse on a double-click.
    if (!item || item->data(0, IsFolderRole).toBool() || scanIterator || filterTimer->isActive())
        return;
    const QString path = item->data(0, PathRole).toString();
    appendToQueue({path});
    playTrack(path);
}

void MainWindow::addSelectionToQueue() {
    // A click right after typing acts on the filter first; the selection it
    // clears was made against the old filter, so nothing is added.
    if (filterTimer->isActive()) {
        filterTimer->stop();
        applyLibraryFilter();
        return;
    }
    appendToQueue(selectedTrackPaths());
}

void MainWindow::playSelection() {
    if (scanIterator || filterTimer->isActive())
        return;
    const QStringList paths = selectedTrackPaths();
    if (paths.isEmpty())
        return;
    replaceQueue(paths);
    playTrack(paths.first());
}
