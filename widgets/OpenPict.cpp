/*
 * Runs a file-open dialog with a picture preview, and holds the free functions that work out its
 * masks, matching files and rectangles. A highlighted file goes through SelectionChanged to
 * LoadPicture, and the result lands in FPicture, which the preview box and the preview window both
 * read. The thumbnail window loads the folder's matching files itself, and a click there ends the
 * whole dialog. Filter has to be set before Execute, which builds the Qt name filters from it,
 * while MatchingFiles takes its masks from the same text.
 */
#include "widgets/OpenPict.h"

#include "platform/ui/WaitCursor.h"

#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/ui/QtDialogService.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The rows must stay in the order of the Str_ constants, because OpenPictText adds the constant to
// the table's base index.
const TLangTableRow OpenPictRows[] = {
    {"Str_None", "None"},
    {"Str_Preview", "Preview"},
    {"Str_Picture", "Picture"},
};

// Negative until RegisterOpenPictTexts has run; OpenPictTextBase uses that as the sign to
// register.
int GOpenPictBase = -1;

// The host registers the table at start-up in its place among the units; the image editor,
// which has no start-up of its own for it, registers it on first use.
int OpenPictTextBase()
{
    if (GOpenPictBase < 0)
        RegisterOpenPictTexts();
    return GOpenPictBase;
}

} // namespace

void RegisterOpenPictTexts()
{
    GOpenPictBase = LangRegister(OpenPictRows, std::size(OpenPictRows), QStringLiteral("OpenPict"));
}

namespace {

// A thumbnail that reports its click.
class TThumbnail : public QLabel {
public:
    TThumbnail(QWidget *Parent, std::function<void()> Click) : QLabel(Parent), FClick(std::move(Click)) {}

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (FClick)
            FClick();
    }

private:
    std::function<void()> FClick;
};

} // namespace

// The paint box of the preview panel.
class TPreviewBox : public QWidget {
public:
    TPreviewBox(QWidget *Parent, const QImage &Picture, std::function<void()> DoubleClick)
        : QWidget(Parent), FPicture(Picture), FDoubleClick(std::move(DoubleClick))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The box is composed in an image, which is what TDc draws on here, and then copied to the
        // widget in one step.
        QImage Canvas(size(), QImage::Format_RGB32);
        Canvas.fill(palette().color(QPalette::Window));
        if (FPicture.isNull()) {
            QPainter P(&Canvas);
            P.drawText(Canvas.rect(), Qt::AlignCenter, OpenPictText(Str_None));
        } else {
            const QRect R = PreviewRect(FPicture.size(), size());
            TDc Dc(&Canvas);
            // Equal sizes mean that PreviewRect did not scale, so the pixels are copied as they
            // are, without stretching.
            if (R.size() == FPicture.size()) {
                QPainter P(&Canvas);
                P.drawImage(R.topLeft(), FPicture);
            } else {
                StretchDrawGraphic(Dc, R, FPicture);
            }
        }
        QPainter(this).drawImage(0, 0, Canvas);
    }
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (FDoubleClick)
            FDoubleClick();
    }

private:
    // Refers to the dialog's own FPicture, so a newly loaded picture appears after a plain
    // update(). The image must stay alive for as long as the box can paint.
    const QImage &FPicture;
    std::function<void()> FDoubleClick;
};

QString OpenPictText(int Row)
{
    return LangGetString(OpenPictTextBase() + Row);
}

// Pure parts ------------------------------------------------------------------------------------

bool SetPictureDialogFilter(TZelvoOpenPictureDialog &Dialog, const QString &QvIniPath)
{
    if (!QFileInfo::exists(QvIniPath))
        return false;
    const TIniFile Ini(QvIniPath);
    return BuildPictureDialogFilter(Ini, Dialog.Filter);
}

QStringList FilterMasks(const QString &PlatformFilter, int Index)
{
    const QStringList Parts = PlatformFilter.split(u'|');
    // Captions sit at even positions and masks at odd ones. In "A|*.a;*.b|B|*.c|" Index 2 gives At
    // = 3, the part "*.c"; Index 3 gives 5, which is past the end and yields an empty list.
    const qsizetype At = qsizetype(Index - 1) * 2 + 1;
    if (Index < 1 || At >= Parts.size())
        return {};
    return Parts[At].split(u';', Qt::SkipEmptyParts);
}

QStringList MatchingFilesIn(const QString &Folder, const QStringList &Masks)
{
    QStringList Files;
    const QDir Dir(Folder);
    // Hidden and System let in files that entryList would otherwise drop; names with a leading dot
    // are then skipped below. The name order, ignoring case, is also the order of the thumbnails.
    for (const QString &Name : Dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase)) {
        if (Name.startsWith(u'.'))
            continue;
        // Stopping at the first matching mask means a file that fits several masks is still listed
        // once.
        if (std::any_of(Masks.begin(), Masks.end(), [&](const QString &M) { return MatchesMask(Name, M); }))
            Files.append(Dir.absoluteFilePath(Name));
    }
    return Files;
}

// An empty picture gives an empty rectangle, which also keeps the divisions below away from zero.
// When scaling, the picture's longer side picks the box side to fill: 300x200 in a 150x140 box
// becomes 150x100, and 200x280 becomes 100x140. A square picture takes the height branch.
QRect PreviewRect(const QSize &Picture, const QSize &Box)
{
    const int W = Picture.width(), H = Picture.height();
    if (W <= 0 || H <= 0)
        return QRect();
    if (W <= Box.width() && H <= Box.height())
        return QRect((Box.width() - W) / 2, (Box.height() - H) / 2, W, H);
    if (H < W)
        return QRect(0, 0, Box.width(), MulDiv(H, Box.width(), W));
    return QRect(0, 0, MulDiv(W, Box.height(), H), Box.height());
}

// Fits as many columns as the wanted size allows, then shrinks the cells to leave one pixel per
// column as a gap, and room for the scroll bar when the rows may not fit. Ten files in 400x300
// with size 100 and a 16 pixel bar give 4 columns and 3 rows; 300 >= 296, so 384 pixels remain and
// Cell is (384 - 4) / 4 = 95. A size of 0 counts as 100.
TThumbnailLayout ThumbnailLayout(int Files, int ClientWidth, int ClientHeight, int ThumbNailSz, int ScrollBarHeight)
{
    const int Size = ThumbNailSz == 0 ? 100 : ThumbNailSz;
    TThumbnailLayout L;
    L.Columns = std::max(1, ClientWidth / Size);
    const int Rows = (Files + L.Columns - 1) / L.Columns;
    int Usable = ClientWidth;
    if (Rows * Size >= ClientHeight - L.Columns)
        Usable -= ScrollBarHeight;
    L.Cell = std::max(1, (Usable - L.Columns) / L.Columns);
    return L;
}

// Scales the longer side to exactly Cell, so small pictures are enlarged as well. A 200x100
// picture in a cell of 50 has Scale 4 and becomes 50x25 at (0, 12). The Scale of 0 from an empty
// picture is replaced by 1 to avoid dividing by zero.
QRect ThumbnailPictureRect(const QSize &Picture, int Cell)
{
    double Scale = double(std::max(Picture.width(), Picture.height())) / Cell;
    if (Scale == 0)
        Scale = 1;
    const int W = RoundInt(Picture.width() / Scale);
    const int H = RoundInt(Picture.height() / Scale);
    return QRect((Cell - W) / 2, (Cell - H) / 2, W, H);
}

// The dialog -----------------------------------------------------------------------------------

TZelvoOpenPictureDialog::TZelvoOpenPictureDialog(QWidget *Owner) : QFileDialog(Owner)
{
    // Qt's own dialog is needed because BuildPanel adds the panel to its grid layout, which a
    // native dialog does not offer. The option therefore has to be set before BuildPanel runs.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    BuildPanel();
    connect(this, &QFileDialog::currentChanged, this, [this](const QString &Path) { SelectionChanged(Path); });
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString &) { UpdateThumbNailButton(); });
    connect(this, &QFileDialog::filterSelected, this, [this](const QString &) { UpdateThumbNailButton(); });
}

TZelvoOpenPictureDialog::~TZelvoOpenPictureDialog() = default;

void TZelvoOpenPictureDialog::BuildPanel()
{
    FPicturePanel = new QWidget(this);
    FPicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    FPicturePanel->setFixedWidth(169);
    auto *Column = new QVBoxLayout(FPicturePanel);
    Column->setContentsMargins(6, 6, 6, 6);
    auto *Top = new QWidget(FPicturePanel);
    Top->setFixedHeight(23);
    FPictureLabel = new QLabel(OpenPictText(Str_Picture), Top);
    FPictureLabel->setObjectName(QStringLiteral("PictureLabel"));
    FPictureLabel->setGeometry(0, 0, 100, 23);
    FThumbNailButton = new QToolButton(Top);
    FThumbNailButton->setObjectName(QStringLiteral("ThumbNailButton"));
    FThumbNailButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    FThumbNailButton->setToolTip(QStringLiteral("Show ThumbNail"));
    FThumbNailButton->setGeometry(107, 0, 23, 22);
    FThumbNailButton->setEnabled(false);
    FPreviewButton = new QToolButton(Top);
    FPreviewButton->setObjectName(QStringLiteral("PreviewButton"));
    FPreviewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    FPreviewButton->setToolTip(OpenPictText(Str_Preview));
    FPreviewButton->setGeometry(132, 0, 23, 22);
    FPreviewButton->setEnabled(false);
    Column->addWidget(Top);
    FPaintPanel = new QFrame(FPicturePanel);
    FPaintPanel->setObjectName(QStringLiteral("PaintPanel"));
    FPaintPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *Inner = new QVBoxLayout(FPaintPanel);
    Inner->setContentsMargins(2, 2, 2, 2);
    FPaintBox = new TPreviewBox(FPaintPanel, FPicture, [this] { ShowPreviewWindow(); });
    FPaintBox->setObjectName(QStringLiteral("PaintBox"));
    FPaintBox->setMinimumSize(153, 141);
    Inner->addWidget(FPaintBox);
    Column->addWidget(FPaintPanel, 1);
    // The column count is the index of the next free column, so the panel lands right of
    // everything else and spans all the rows.
    if (auto *Grid = qobject_cast<QGridLayout *>(layout()))
        Grid->addWidget(FPicturePanel, 0, Grid->columnCount(), Grid->rowCount(), 1);
    connect(FPreviewButton, &QToolButton::clicked, this, [this] { ShowPreviewWindow(); });
    connect(FThumbNailButton, &QToolButton::clicked, this, [this] { ShowThumbnailWindow(); });
}

bool TZelvoOpenPictureDialog::Execute()
{
    setNameFilter(TQtDialogService::QtFilter(Filter));
    QString Suffix = DefaultExt;
    // Drops the leading dot, so the default ".bmp" is passed on as "bmp".
    setDefaultSuffix(Suffix.startsWith(u'.') ? Suffix.mid(1) : Suffix);
    FPicture = QImage();
    FThumbNailButton->setVisible(ShowThumbNail);
    UpdateThumbNailButton();
    if (exec() != QDialog::Accepted || selectedFiles().isEmpty())
        return false;
    // Written only on acceptance; after a cancel FileName still holds its earlier value.
    FileName = selectedFiles().first();
    return true;
}

bool TZelvoOpenPictureDialog::LoadPicture(QImage &Bitmap, const QString &Path) const
{
    const QFileInfo Info(Path);
    // currentChanged reports folders too, and isFile turns them away before a loader sees them.
    if (!Info.isFile() || !Info.isReadable())
        return false;
    if (OnUserLoad && OnUserLoad(Bitmap, Path))
        return true;
    return LoadPictureFileToBitmap(Bitmap, Path, -1, -1);
}

void TZelvoOpenPictureDialog::SelectionChanged(const QString &Path)
{
    TWaitCursor Wait;
    // Cleared before loading, so a file that fails to load shows the "None" text and not the
    // previous picture.
    FPicture = QImage();
    QImage Loaded;
    // A loader that returns true but leaves the image null counts as a failure.
    const bool Valid = LoadPicture(Loaded, Path) && !Loaded.isNull();
    if (Valid) {
        FPicture = Loaded;
        FPictureLabel->setText(QStringLiteral(" (%1x%2)").arg(FPicture.width()).arg(FPicture.height()));
    } else {
        FPictureLabel->setText(OpenPictText(Str_Picture));
    }
    FPreviewButton->setEnabled(Valid);
    FPaintBox->update();
}

QString TZelvoOpenPictureDialog::PictureLabelText() const
{
    return FPictureLabel->text();
}

bool TZelvoOpenPictureDialog::PreviewEnabled() const
{
    return FPreviewButton->isEnabled();
}

bool TZelvoOpenPictureDialog::ThumbNailEnabled() const
{
    return FThumbNailButton->isEnabled();
}

int TZelvoOpenPictureDialog::SelectedFilterIndex() const
{
    // An unknown filter gives indexOf -1 and so 0 here, which MatchingFiles raises to 1, the first
    // pair. The index is applied to Filter, so Qt's name filters must keep the order of its pairs.
    return int(nameFilters().indexOf(selectedNameFilter())) + 1;
}

QStringList TZelvoOpenPictureDialog::MatchingFiles() const
{
    return MatchingFilesIn(directory().absolutePath(), FilterMasks(Filter, std::max(1, SelectedFilterIndex())));
}

void TZelvoOpenPictureDialog::UpdateThumbNailButton()
{
    // Finding the matches reads the folder on each folder or filter change, so that work is
    // skipped while thumbnails are switched off.
    if (ShowThumbNail)
        FThumbNailButton->setEnabled(!MatchingFiles().isEmpty());
}

void TZelvoOpenPictureDialog::ShowPreviewWindow()
{
    QDialog Form(this);
    Form.setObjectName(QStringLiteral("PreviewForm"));
    Form.setWindowTitle(OpenPictText(Str_Preview));
    Form.setWindowFlag(Qt::Tool);
    auto *Layout = new QVBoxLayout(&Form);
    Layout->setContentsMargins(5, 5, 5, 5);
    auto *Image = new QLabel(&Form);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setScaledContents(true);
    Image->setPixmap(QPixmap::fromImage(FPicture));
    Layout->addWidget(Image);
    // The extra 10 pixels are the two margins of 5, so the picture opens at its own size. A double
    // click on the box gets here even with no picture loaded, and the window then keeps its
    // default size.
    if (FPicture.width() > 0)
        Form.resize(FPicture.width() + 10, FPicture.height() + 10);
    Form.exec();
}

void TZelvoOpenPictureDialog::ShowThumbnailWindow()
{
    const QStringList Files = MatchingFiles();
    QDialog Form(this);
    Form.setWindowTitle(IncludeTrailingSlash(directory().absolutePath()));
    Form.setWindowFlag(Qt::Tool);
    Form.setGeometry(geometry());
    auto *Layout = new QVBoxLayout(&Form);
    Layout->setContentsMargins(0, 0, 0, 0);
    auto *Box = new QScrollArea(&Form);
    Box->setObjectName(QStringLiteral("Panel"));
    Layout->addWidget(Box);
    auto *Content = new QWidget(Box);
    // The window is not shown yet, so the cells are worked out from the size just taken over from
    // the dialog.
    const QSize Client = Form.size();
    const TThumbnailLayout L = ThumbnailLayout(int(Files.size()), Client.width(), Client.height(), ThumbNailSz,
                                               style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    int N = 0;
    {
        // The block ends the wait cursor before Form.exec() starts waiting for the user.
        TWaitCursor Wait;
        for (int I = 0; I < Files.size(); ++I) {
            QImage Loaded;
            // N counts only the pictures that loaded, so an unreadable file leaves no gap in the
            // grid.
            if (!LoadPicture(Loaded, Files[I]) || Loaded.isNull())
                continue;
            QImage Cell(L.Cell, L.Cell, QImage::Format_RGB32);
            Cell.fill(Form.palette().color(QPalette::Button));
            const QRect R = ThumbnailPictureRect(Loaded.size(), L.Cell);
            {
                TDc Dc(&Cell);
                StretchDrawGraphic(Dc, R, Loaded);
            }
            const QString File = Files[I];
            // File is copied because the click comes after this loop turn is over, while Form may
            // be captured by reference since it outlives its thumbnails. Closing Form ends its
            // exec(), and reject() makes Execute return false, so the chosen path reaches the
            // owner through OnTNClick and not through FileName.
            auto *Thumb = new TThumbnail(Content, [this, File, &Form] {
                if (OnTNClick)
                    OnTNClick(File);
                Form.close();
                reject();
            });
            Thumb->setPixmap(QPixmap::fromImage(Cell));
            Thumb->setToolTip(File);
            Thumb->setGeometry((N % L.Columns) * (L.Cell + 1), (N / L.Columns) * (L.Cell + 1), L.Cell, L.Cell);
            ++N;
        }
    }
    // Counted again from the loaded pictures, rounding up: 9 pictures in 4 columns need 3 rows.
    // Content has no layout, so its size must be set by hand for the scroll area to know its
    // extent.
    const int Rows = (N + L.Columns - 1) / L.Columns;
    Content->resize(L.Columns * (L.Cell + 1), Rows * (L.Cell + 1));
    Box->setWidget(Content);
    Form.exec();
}
