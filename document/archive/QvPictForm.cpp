#include "document/archive/QvPictForm.h"

#include "document/archive/DesignArchive.h"
#include "document/archive/UnpackedDesign.h"
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/WorkForm.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/rt/WorkFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

// Puts a program-wide value back when the scope ends, also after an error.
template <typename T>
class TRestore {
public:
    explicit TRestore(T &value) : FValue(value), FSaved(value) {}
    ~TRestore() { FValue = FSaved; }
    TRestore(const TRestore &) = delete;
    TRestore &operator=(const TRestore &) = delete;

private:
    T &FValue;
    T FSaved;
};

QString WorkFolderRoot()
{
    const QString work = G().Param.WorkFolder;
    return IncludeTrailingSlash(work.isEmpty() ? PrivateWorkFolder() : work);
}

}   // namespace

TQvPictForm::TQvPictForm()
    : FDocument(std::make_unique<TWorkForm>(false)), FSheet(std::make_unique<TQvCustomBitmapForm>())
{
}

TQvPictForm::~TQvPictForm()
{
    FDocument.reset();
    FSheet.reset();
    DeleteExtractedFiles();
}

// The names from the page list carry each frame's placement, which the drawing takes from the
// frame names; the open mode would name the frames by number and so place them at their regions.
bool TQvPictForm::LoadFromFile(const QString &path) { return LoadArchive(path, lmPageNames); }

bool TQvPictForm::LoadArchive(const QString &archive, int loadMode, QString *error)
{
    DeleteExtractedFiles();
    QDir().mkpath(WorkFolderRoot());
    QTemporaryDir fresh(WorkFolderRoot() + QStringLiteral("preview-XXXXXX"));
    if (!fresh.isValid()) {
        if (error)
            *error = QStringLiteral("cannot make a folder in the work folder: ") + fresh.errorString();
        return false;
    }
    fresh.setAutoRemove(false);
    FFolder = IncludeTrailingSlash(fresh.path());

    QString design, document;
    if (!UnpackDesignArchive(archive, FFolder, design, document, error))
        return false;
    FExtractedDesign = design;
    bool loaded = false;
    {
        // Work copies of the design's pictures stay in the preview's own folder.
        TRestore<QString> work(G().Param.WorkFolder);
        G().Param.WorkFolder = FFolder;
        loaded = LoadUnpackedDesign(*FDocument, FSheet.get(), design, loadMode);
    }
    if (!loaded && error)
        *error = QStringLiteral("the design in the archive cannot be read");
    if (!document.isEmpty())
        FDocument->Remark = document;
    DrawingBlocked = false;
    return loaded;
}

void TQvPictForm::DeleteExtractedFiles()
{
    // The folder is the preview's own, made fresh for each archive: it goes whole.
    if (!FFolder.isEmpty() && FFolder.startsWith(WorkFolderRoot()))
        QDir(FFolder).removeRecursively();
    FFolder.clear();
    FExtractedDesign.clear();
}

void TQvPictForm::DrawPage(QPainter &painter, const QRect &rect, int page)
{
    if (!DrawingBlocked)
        DrawDocumentPage(*FDocument, painter, rect, page);
}

void TQvPictForm::DrawDocumentPage(TWorkForm &document, QPainter &painter, const QRect &rect, int page)
{
    TWorkForm *const doc = &document;
    const double widthMm = doc->PageWidthMm, heightMm = doc->PageHeightMm;
    if (widthMm == 0 || heightMm == 0 || rect.width() <= 0 || rect.height() <= 0)
        return;
    const int w = rect.width(), h = rect.height();
    double zoom = 0;
    int pageWidth = 0, pageHeight = 0, left = 0, top = 0;
    if (heightMm < widthMm) {
        zoom = w / MmInDesignPixels(widthMm);
        pageWidth = w;
        pageHeight = RoundInt(w * heightMm / widthMm);
        top = RoundInt((h - pageHeight) / 2.0);
    } else {
        zoom = h / MmInDesignPixels(heightMm);
        pageHeight = h;
        pageWidth = RoundInt(widthMm * h / heightMm);
        left = RoundInt((w - pageWidth) / 2.0);
    }

    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        TRenderContext view = ProgramRenderContext();
        view.ShowContour = true;
        view.EditView = false;
        view.SecondSide = false;
        TDc dc(&canvas);
        dc.FillRect(left, top, left + pageWidth, top + pageHeight, TBrush(0xFFFFFF));
        try {
            doc->SetZoom(zoom);
            doc->SetOrigin(top, left);
            doc->DrawFramesToCanvas(left, top, page, dc, view);
        } catch (const std::exception &) {
            // A frame that cannot be drawn leaves the page as far as it was drawn.
        }
        // The bands outside the page: above and below a page that spans the width, else beside.
        const TBrush black(0x000000);
        if (left <= 0) {
            dc.FillRect(0, 0, w, top, black);
            dc.FillRect(0, top + pageHeight, w, h, black);
        } else {
            dc.FillRect(0, 0, left, h, black);
            dc.FillRect(left + pageWidth, 0, w, h, black);
        }
    }
    painter.drawImage(rect.topLeft(), canvas);
}

int TQvPictForm::GetWidth() const { return FDocument->PageWidth; }
int TQvPictForm::GetHeight() const { return FDocument->PageHeight; }
int TQvPictForm::PageWidthMM() const { return FDocument->PageWidthMm; }
int TQvPictForm::PageHeightMM() const { return FDocument->PageHeightMm; }
QString TQvPictForm::GetPartNumber() const { return FDocument->PartNumber; }
QString TQvPictForm::GetRemark() const { return FDocument->Remark; }
bool TQvPictForm::IsTwoSided() const { return FDocument->TwoSided; }
int TQvPictForm::FrameCount() const { return FDocument->FrameCount(); }
