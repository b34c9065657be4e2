/*
 * Keeps the nodes as standard items that own their records, together with a hash that leads from a
 * record back to its node. AddNode fills the hash, and the signals sent before rows go or the
 * model resets empty it, so a lookup by record needs no walk of the tree. A node stores just an
 * image index and takes the picture itself from its tree when a view asks for it.
 */
#include "exchange/DownloadTree.h"

TDownloadItem::TDownloadItem(const QString &text, std::unique_ptr<TQvDownloadInfo> info)
    : QStandardItem(text), FInfo(std::move(info))
{
    setEditable(false);
}

void TDownloadItem::SetImage(int image)
{
    if (SetImageQuietly(image))
        emitDataChanged();
}

bool TDownloadItem::SetImageQuietly(int image)
{
    // An unchanged index returns false, so SetImage sends the views no needless repaint.
    if (FImage == image)
        return false;
    FImage = image;
    return true;
}

QVariant TDownloadItem::data(int role) const
{
    if (role == Qt::ToolTipRole)
        return text();   // the whole caption, however narrow the column
    if (role == Qt::DecorationRole) {
        // An item not yet in a tree has no model to cast, so it falls through to the base class.
        if (const auto *tree = dynamic_cast<const TDownloadTree *>(model()))
            return tree->ImageIcon(FImage);
    }
    return QStandardItem::data(role);
}

TDownloadTree::TDownloadTree(QObject *parent) : QStandardItemModel(parent)
{
    // The signal comes before the removal, while ForgetRows can still reach the doomed nodes and
    // read their records.
    connect(this, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &parentIndex, int first, int last) { ForgetRows(parentIndex, first, last); });
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { FNodes.clear(); });
}

void TDownloadTree::ForgetRows(const QModelIndex &parentIndex, int first, int last)
{
    const QStandardItem *parent = parentIndex.isValid() ? itemFromIndex(parentIndex) : invisibleRootItem();
    // The signal names just the top rows of what goes, so their descendants are dropped from the
    // hash by recursion.
    std::function<void(TDownloadItem *)> forget = [&](TDownloadItem *node) {
        FNodes.remove(node->Info());
        for (int i = 0; i < node->rowCount(); ++i)
            forget(node->ChildNode(i));
    };
    for (int row = first; row <= last; ++row)
        if (auto *node = static_cast<TDownloadItem *>(parent->child(row)))
            forget(node);
}

void TDownloadTree::ImagesChanged(TDownloadItem *parent, int first, int last)
{
    if (first > last)
        return;
    const QModelIndex top = parent ? index(first, 0, indexFromItem(parent)) : index(first, 0);
    const QModelIndex bottom = parent ? index(last, 0, indexFromItem(parent)) : index(last, 0);
    emit dataChanged(top, bottom, {Qt::DecorationRole});
}

void TDownloadTree::SetImages(const QIcon &unticked, const QIcon &ticked)
{
    FUnticked = unticked;
    FTicked = ticked;
}

TDownloadItem *TDownloadTree::AddNode(TDownloadItem *parent, const QString &text, std::unique_ptr<TQvDownloadInfo> info)
{
    auto *item = new TDownloadItem(text, std::move(info));
    // The record has moved into the item, so the hash key is read back from there.
    if (item->Info())
        FNodes.insert(item->Info(), item);
    if (parent)
        parent->appendRow(item);
    else
        appendRow(item);
    return item;
}

TDownloadItem *TDownloadTree::Node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TDownloadItem *>(itemFromIndex(index)) : nullptr;
}

TDownloadItem *TDownloadTree::TopNode(int row) const { return static_cast<TDownloadItem *>(item(row)); }

// Going through removeRows sends the signal that empties the hash.
void TDownloadTree::ClearNodes() { removeRows(0, rowCount()); }

void TDownloadTree::ForEachNode(const std::function<bool(TDownloadItem *)> &visit) const
{
    std::function<bool(TDownloadItem *)> walk = [&](TDownloadItem *node) {
        if (!visit(node))
            return false;
        for (int i = 0; i < node->rowCount(); ++i)
            if (!walk(node->ChildNode(i)))
                return false;
        return true;
    };
    for (int i = 0; i < rowCount(); ++i)
        if (!walk(TopNode(i)))
            return;
}

bool TDownloadTree::hasChildren(const QModelIndex &parent) const
{
    // A marked node answers true before its rows are loaded, so the view offers to expand it.
    if (const TDownloadItem *node = Node(parent))
        return node->HasChildren();
    return QStandardItemModel::hasChildren(parent);
}
