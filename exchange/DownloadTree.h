#pragma once
// The tree of the download and publisher-message windows as a model: every node carries its
// TQvDownloadInfo record, a "has children" mark for lists not loaded yet, and the index of
// its tick picture (0 unticked, 1 ticked; its selected picture is always the same).
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>

#include <functional>
#include <memory>

// Node kinds.
constexpr int dkPublisher = 0;
constexpr int dkPlaceholder = 1;   // stands for an empty or unavailable list
constexpr int dkPartition = 2;
constexpr int dkCategory = 3;
constexpr int dkSubCategory = 4;
constexpr int dkTemplate = 10;
constexpr int dkMessage = 20;

// The record of a node. Paths are '/'-separated: partitions and categories hold their folder
// path below the remote template root, each folder followed by '/'; templates and messages
// that path plus their Name.
struct TQvDownloadInfo {
    qint32 Kind = dkPlaceholder;
    QString Address;           // address of the publisher the node belongs to
    QString Status;            // publishers: "-1" not connected, "-2" connected
    bool Selected = false;
    QImage Preview;            // templates: the 100 x 100 preview once fetched
    qint32 Size = 0;           // bytes of the package (or message) from the remote list
    qint32 PreviewSize = 0;    // bytes of the preview picture from the remote list
    QString Name;
    QString Path;
    QString Caption;
    qint32 FailedBatches = 0;  // batches after which the template was still selected
};

class TDownloadItem : public QStandardItem {
public:
    explicit TDownloadItem(const QString &text, std::unique_ptr<TQvDownloadInfo> info = nullptr);

    TQvDownloadInfo *Info() const { return FInfo.get(); }
    bool MarkedHasChildren() const { return FHasChildren; }
    void SetMarkedHasChildren(bool on) { FHasChildren = on; }
    int Image() const { return FImage; }
    void SetImage(int image);
    // Sets the image without telling the views; true when it changed. The caller reports a
    // whole range of changed rows at once (TDownloadTree::ImagesChanged).
    bool SetImageQuietly(int image);

    TDownloadItem *ParentNode() const { return static_cast<TDownloadItem *>(parent()); }
    TDownloadItem *ChildNode(int row) const { return static_cast<TDownloadItem *>(child(row)); }
    // A node counts as having children when it has loaded ones or is marked.
    bool HasChildren() const { return rowCount() > 0 || FHasChildren; }

    int type() const override { return QStandardItem::UserType + 22; }
    QVariant data(int role) const override;

private:
    std::unique_ptr<TQvDownloadInfo> FInfo;
    bool FHasChildren = false;
    int FImage = 0;
};

class TDownloadTree : public QStandardItemModel {
public:
    explicit TDownloadTree(QObject *parent = nullptr);

    // The pictures shown for image index 0 and 1.
    void SetImages(const QIcon &unticked, const QIcon &ticked);
    QIcon ImageIcon(int image) const { return image == 1 ? FTicked : FUnticked; }

    // Adds a node at the end of parent's children (nullptr: a top-level node).
    TDownloadItem *AddNode(TDownloadItem *parent, const QString &text, std::unique_ptr<TQvDownloadInfo> info);
    TDownloadItem *Node(const QModelIndex &index) const;
    TDownloadItem *TopNode(int row) const;
    int TopCount() const { return rowCount(); }
    void ClearNodes();
    // Every node in tree order (a node before its children); stops when visit returns false.
    void ForEachNode(const std::function<bool(TDownloadItem *)> &visit) const;

    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;

    // One change of the tick pictures of parent's rows first to last, for the views.
    void ImagesChanged(TDownloadItem *parent, int first, int last);
    // The node that carries a record, through an index kept as nodes come and go.
    TDownloadItem *NodeOf(const TQvDownloadInfo *info) const { return FNodes.value(info, nullptr); }

private:
    void ForgetRows(const QModelIndex &parent, int first, int last);

    QIcon FUnticked;
    QIcon FTicked;
    QHash<const TQvDownloadInfo *, TDownloadItem *> FNodes;
};
