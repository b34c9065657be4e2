#include "exchange/DownloadTree.h"

TDownloadItem::TDownloadItem(const QString &text, std::unique_ptr<TQvDownloadInfo> info)
    : QStandardItem(text), FInfo(std::move(info))
{
    setEditable(false);
}

void TDownloadItem::SetImage(int image)
{
    if (FImage == image)
        return;
    FImage = image;
    emitDataChanged();
}

QVariant TDownloadItem::data(int role) const
{
    if (role == Qt::DecorationRole) {
        if (const auto *tree = dynamic_cast<const TDownloadTree *>(model()))
            return tree->ImageIcon(FImage);
    }
    return QStandardItem::data(role);
}

TDownloadTree::TDownloadTree(QObject *parent) : QStandardItemModel(parent) {}

void TDownloadTree::SetImages(const QIcon &unticked, const QIcon &ticked)
{
    FUnticked = unticked;
    FTicked = ticked;
}

TDownloadItem *TDownloadTree::AddNode(TDownloadItem *parent, const QString &text, std::unique_ptr<TQvDownloadInfo> info)
{
    auto *item = new TDownloadItem(text, std::move(info));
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
    if (const TDownloadItem *node = Node(parent))
        return node->HasChildren();
    return QStandardItemModel::hasChildren(parent);
}
