/*
 * Runs picture filters as commands on the current layer, most of them with a settings dialog. The
 * base class holds the shared protocol: Execute backs the layer up in the connector's stroke
 * buffer, shows the dialog and then keeps the outcome or rolls it back, while ApplyFilter confines
 * a run to the selection and calls the member's RunFilter on FilterTarget. A member class adds its
 * parameters, published as named properties, and its call into the imaging library. Results travel
 * back through the connector's Status, Changes and Modified. Despeckle stands outside this
 * protocol and works on the layer directly.
 */
#include "imageeditor/core/LeadFilters.h"

#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/MatrixFilters.h"
#include "imageeditor/core/OwnFilters.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BlurFilters.h"
#include "platform/imaging/ColorFilters.h"
#include "platform/imaging/EffectFilters.h"
#include "platform/imaging/FilterFrame.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/SpatialFilters.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

// The list is built on first use and handed out by reference, so every caller sees the same
// entries. TFilterOthers refers to an entry by its index: removing or reordering entries changes
// which filter a stored Value selects.
std::vector<TMatrixFilterRec> &UserMatrixFilters()
{
    static std::vector<TMatrixFilterRec> List;
    return List;
}

namespace {
// An empty function means that no special source is installed. NewFilterSeed has to test for that
// before calling, because calling an empty std::function throws.
std::function<uint32_t()> &SeedSource()
{
    static std::function<uint32_t()> Source;
    return Source;
}
} // namespace

// Gives an installed source precedence over Qt's global generator. All 32 bits may be set, so a
// caller that keeps the seed in a signed int masks it first, as TAddNoiseAction does.
uint32_t NewFilterSeed()
{
    return SeedSource() ? SeedSource()() : QRandomGenerator::global()->generate();
}

// ---------------------------------------------------------------------------------------------
// The protocol

TBaseLeadFilters::TBaseLeadFilters(TConnectorObject &AConnector) : TNonMouseAction(AConnector)
{
    // Taken before any run, because ApplyFilter sets Modified every time it reaches the filter.
    // Execute puts this value back when the dialog ends without an accepted result.
    SavedModified = AConnector.Modified;
}

// A region left on the layer would confine whatever works on that layer next, so it is taken off
// here at the latest. The connector is used for this and must outlive the action.
TBaseLeadFilters::~TBaseLeadFilters()
{
    RemoveSelectionRegion();
}

QString TBaseLeadFilters::ClassName() const
{
    return QStringLiteral("TBaseLeadFilters");
}

// Nothing is published at this level, so the parent's table is passed through and each member's
// own table starts from it.
const TActionProperties &TBaseLeadFilters::ClassProperties()
{
    return TNonMouseAction::ClassProperties();
}

const TActionProperties &TBaseLeadFilters::Properties() const
{
    return ClassProperties();
}

// A caption whose term comes back equal to its key counts as untranslated and falls back to the
// default text: "sHSL" returned as "sHSL" shows the default of TFilterHSL. If the default is empty
// as well, the key itself is shown.
QString TBaseLeadFilters::GetCaption() const
{
    if (CaptionKey.isEmpty())
        return CaptionDefault;
    const QString Text = CoreTexts().Term(CaptionKey);
    return Text == CaptionKey && !CaptionDefault.isEmpty() ? CaptionDefault : Text;
}

// Hands the connector's P1, P2 and P3 to the properties named in Names, by position. Going through
// the property's setter means a clamped parameter is clamped here too: for TMotionBlurAction, P1 =
// 500 and P2 = 45 give Size 300 and Angle 45. A name that is not published, or has no setter, is
// skipped without shifting the others.
void ReadNamedParams(TActionObject &Action, const QStringList &Names)
{
    const TConnectorObject &C = *Action.Connector;
    const int P[3] = {C.P1, C.P2, C.P3};
    // Names past the third have no number to take and are ignored. The explicit template type is
    // needed because the literal and size() have different types.
    for (int I = 0; I < std::min<qsizetype>(3, Names.size()); ++I)
        if (const auto *Property = Action.Properties().Find(Names[I]); Property && Property->Set)
            Property->Set(Action, P[I]);
}

// Members with up to three numeric settings only override ParamNames, whose order must match the
// order in which callers fill P1 to P3. TBorderAction takes a whole record and overrides this
// method instead.
void TBaseLeadFilters::ReadParams()
{
    ReadNamedParams(*this, ParamNames());
}

bool TBaseLeadFilters::SelectionExists() const
{
    return Connector->Selection && !Connector->Selection->IsEmpty;
}

// No selection counts as success, since the filter then simply covers the whole layer. False comes
// only from a selection that could not be clipped to the layer, which Execute's early check and
// ApplyFilter report as scNoIntersect.
bool TBaseLeadFilters::SetSelectionRegion()
{
    if (!SelectionExists())
        return true;
    return Connector->Selection->ClipLayerToSelection();
}

// Does nothing without a layer or a region, so the paths through Execute, ApplyFilter and the
// destructor may all call it without tracking who set the region.
void TBaseLeadFilters::RemoveSelectionRegion()
{
    if (Connector->LayerBitmap && LBitmapHasRgn(*Connector->LayerBitmap))
        LFreeBitmapRgn(*Connector->LayerBitmap);
}

// Copies the layer into the connector's stroke buffer, where each preview run and a cancel find
// the unfiltered pixels. An action run shows no dialog and has nothing to roll back, so it skips
// the copy.
void TBaseLeadFilters::MakeBackup()
{
    TConnectorObject &C = *Connector;
    if (isActionRun || !C.StrokeBuffer || !C.LayerBitmap)
        return;
    // The buffer's former contents are given up here. Backup is pointed at the buffer only after a
    // successful copy; it borrows the connector's bitmap and must not be freed through this
    // pointer.
    LFreeBitmap(*C.StrokeBuffer);
    if (LCopyBitmap(*C.StrokeBuffer, *C.LayerBitmap) == LSuccess)
        Backup = C.StrokeBuffer;
}

namespace {
// Puts the backup's pixels into the layer without touching the region set on the layer.
void RestoreFromBackup(LBitmap &Layer, const LBitmap &Backup)
{
    // The raw copy is valid only when both bitmaps have the same size and line length, otherwise
    // it would run past a buffer or skew the rows. With any mismatch the layer is left as it is.
    // Copying the bytes instead of the bitmap is what keeps the region in place.
    if (Layer.Width == Backup.Width && Layer.Height == Backup.Height && Layer.BytesPerLine == Backup.BytesPerLine
        && Layer.IsAllocated() && Backup.IsAllocated())
        std::memcpy(Layer.Bits(), Backup.Bits(), Backup.DataSize());
}
} // namespace

// A run on the layer that started from the backup goes back to the backup when it is stopped,
// so the filter itself need not copy its area for that.
int TBaseLeadFilters::RunFilterFromBackup()
{
    // The shortcut applies only when a backup exists and the filter works on the layer itself. A
    // run on the preview bitmap cannot be restored from the backup, which holds the layer's
    // pixels, so it takes the plain path.
    TConnectorObject &C = *Connector;
    if (isActionRun || !Backup || FilterTarget != C.LayerBitmap)
        return RunFilter();
    // Has to be a named local that lives across RunFilter; a temporary would be destroyed at the
    // end of its own statement, before the filter starts.
    const LCallerRestoresAfterStop CallerRestores;
    const int Code = RunFilter();
    if (Code == LErrorUserAbort)
        RestoreFromBackup(*C.LayerBitmap, *Backup);
    return Code;
}

// One run, used for each way into the filter. The order matters: the old pixels come back first,
// then the region is set, then the target is chosen, and only then does the filter run.
void TBaseLeadFilters::ApplyFilter()
{
    TConnectorObject &C = *Connector;
    if (!C.LayerBitmap)
        return;
    // Without this step repeated previews would add up: a sharpening of 20 tried after one of 10
    // would work on pixels that are already sharpened.
    if (!isActionRun && Backup)
        RestoreFromBackup(*C.LayerBitmap, *Backup);
    // A selection that misses the layer ends the run before any filtering, with Changes and
    // Modified untouched.
    if (!SetSelectionRegion()) {
        C.Status = scNoIntersect;
        return;
    }
    // Filters that ask for it work on the dialog's reduced copy while one exists. Once it is gone
    // the same code falls through to the layer, which Execute relies on for the final run.
    FilterTarget = UsesPreviewBitmap && C.PreviewBitmap ? C.PreviewBitmap : C.LayerBitmap;
    const int Code = RunFilterFromBackup();
    // A run stopped for a newer preview is no failure: the next run starts from the backup.
    if (Code != LSuccess && Code != LErrorUserAbort)
        C.Status = scFilterFailed;
    // Outside an open dialog the region ends with the run, so it cannot confine a later
    // operation on this layer once the selection has changed.
    if (!DialogOpen)
        RemoveSelectionRegion();
    // Set after a failed or stopped run too. Changes is assigned, not combined, so Execute adds
    // its own flags only after the last call of this method.
    C.Changes = chRepaint;
    C.Modified = true;
}

// Returns true only when the filter's result stays in the layer. There are two routes: a direct
// one that applies the stored parameters at once, and the dialog route, which ends in either
// acceptance or a complete rollback.
bool TBaseLeadFilters::Execute()
{
    TConnectorObject &C = *Connector;
    // A layer of this kind has to be turned into pixels before a filter can work on it, so the
    // command stops with a status that says so.
    if (C.LayerKind == 1) {
        C.Status = scNeedRasterize;
        return false;
    }
    // Checks the selection before the dialog opens, so the user does not set parameters for a
    // filter that could not touch the layer. The region is only a test here and is removed at
    // once.
    if (!isActionRun && !DialogShown && SelectionExists()) {
        if (!SetSelectionRegion()) {
            C.Status = scNoIntersect;
            return false;
        }
        RemoveSelectionRegion();
    }
    // DialogShown stays true once the dialog has been up, so executing the same object again, for
    // instance to redo it, reuses the chosen parameters without asking.
    if (isActionRun || !HasDialog || DialogShown) {
        ApplyFilter();
        return C.Status == scOk;
    }
    // Checked before the backup is made, so the stroke buffer and the layer stay untouched when
    // there is no dialog to show.
    if (!IsFilterDialogRegistered(DialogClassName))
        return false;
    int Result = mrCancel;
    int Runs = 0;
    {
        // DialogOpen tells ApplyFilter to leave the region on the layer between preview runs. Both
        // flags have to be set before the preview object exists, as it may apply the filter from
        // then on.
        DialogShown = true;
        DialogOpen = true;
        // The backup has to be taken before the preview can filter anything, or it would hold
        // pixels that are already changed.
        MakeBackup();
        if (SelectionExists())
            SetSelectionRegion();
        // The preview object lives only inside this block. Its run count is read before it is
        // destroyed, and DialogOpen is cleared so that a later ApplyFilter removes the region
        // again.
        TFilterPreview Preview(C, *this);
        Result = ShowFilterDialog(DialogClassName, Preview, GetCaption());
        Runs = Preview.Runs();
        DialogOpen = false;
    }
    // OK alone is not enough: a status left by a failed preview run turns the outcome into a
    // rollback.
    const bool Ok = Result == mrOk && C.Status == scOk;
    if (Ok && UsesPreviewBitmap) {
        // The dialog's reduced copy is gone: this run filters the layer.
        ApplyFilter();
        // The dialog's runs touched only the reduced copy, so they are replaced by the one run
        // that did reach the layer. If that run failed, its status is caught by the next test.
        Runs = 1;
    }
    // Runs is tested because OK may be pressed before any preview ran, in which case the layer is
    // unchanged and there is nothing to undo.
    if (Ok && Runs > 0 && C.Status == scOk) {
        RemoveSelectionRegion();
        // Backup only points at the stroke buffer. It is dropped before the buffer is reset, so
        // that a later run cannot restore pixels from other contents.
        Backup = nullptr;
        C.Changes |= chResetStroke;
        C.Modified = true;
        return true;
    }
    // Cancel, a failed run, or OK before anything was filtered: the layer goes back as it was
    // and no step enters the history.
    C.Modified = SavedModified;
    // Does nothing if the backup could not be made; the flags below still ask for a repaint, since
    // a preview may be on screen.
    if (Backup && C.LayerBitmap)
        RestoreFromBackup(*C.LayerBitmap, *Backup);
    RemoveSelectionRegion();
    Backup = nullptr;
    C.Changes |= chRepaint | chResetStroke;
    return false;
}

// After undo the layer is the history's business. A backup kept here would make the next
// ApplyFilter start from pixels of an earlier state.
void TBaseLeadFilters::Undo()
{
    TNonMouseAction::Undo();
    Backup = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The members

namespace {

// A published integer whose write accessor clamps to Lo..Hi.
template <typename T>
TActionProperties::TProperty Clamped(const QString &Name, int T::*Field, int Lo, int Hi)
{
    // Works for any member class that holds the parameter as an int. The clamp runs on 64 bits
    // before narrowing, so a huge value lands on the limit instead of wrapping: with limits 2 and
    // 64, 5000000000 becomes 64 and -7 becomes 2. Only writes through the property are clamped;
    // the field's initial value is not.
    TActionProperties::TProperty P;
    P.Name = Name;
    P.Kind = pkInteger;
    // The cast to T is unchecked, so the property may be used only with objects of the class it
    // was published for.
    P.Get = [Field](const TActionObject &O) { return qint64(static_cast<const T &>(O).*Field); };
    P.Set = [Field, Lo, Hi](TActionObject &O, qint64 V) { static_cast<T &>(O).*Field = int(std::clamp<qint64>(V, Lo, Hi)); };
    return P;
}

// A member whose RunFilter is one call with the target: Caption key and default, dialog class.
class TFilterErosion : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TFilterErosion, TBaseLeadFilters)
    explicit TFilterErosion(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormFilterErosion");
        CaptionKey = QStringLiteral("sFilterErosion"), CaptionDefault = QStringLiteral("Filter Erosion");
    }
    // Published as a plain field, so a written value reaches the library call without clamping.
    int FilterStyle = 0;
    QStringList ParamNames() const override { return {QStringLiteral("FilterStyle")}; }
    int RunFilter() override { return LBinaryFilterBitmap(*FilterTarget, FilterStyle); }
};
// The table is built once, on the first call, and shared by all objects of the class. It starts
// from the parent's table, so inherited properties are found as well.
const TActionProperties &TFilterErosion::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Field(QStringLiteral("FilterStyle"), &TFilterErosion::FilterStyle);
        return P;
    }();
    return T;
}

// Shares its library call with TFilterErosion and differs in the offset of 4 added to the style:
// FilterStyle 0 asks for style 4 and FilterStyle 3 for style 7, while erosion passes the number as
// it is.
class TFilterDilation : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TFilterDilation, TBaseLeadFilters)
    explicit TFilterDilation(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormFilterDilation");
        CaptionKey = QStringLiteral("sFilterDilation"), CaptionDefault = QStringLiteral("Filter Dilation");
    }
    int FilterStyle = 0;
    QStringList ParamNames() const override { return {QStringLiteral("FilterStyle")}; }
    int RunFilter() override { return LBinaryFilterBitmap(*FilterTarget, FilterStyle + 4); }
};
const TActionProperties &TFilterDilation::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Field(QStringLiteral("FilterStyle"), &TFilterDilation::FilterStyle);
        return P;
    }();
    return T;
}

// Members with one clamped parameter and one call.
#define ONE_PARAMETER_FILTER(Class, Dialog, Key, Default, Param, Lo, Hi, Initial, Call)                                \
    class Class : public TBaseLeadFilters {                                                                            \
        FILTER_CLASS_BOILERPLATE(Class, TBaseLeadFilters)                                                              \
        explicit Class(TConnectorObject &C) : TBaseLeadFilters(C)                                                      \
        {                                                                                                              \
            DialogClassName = QStringLiteral(Dialog);                                                                  \
            CaptionKey = QStringLiteral(Key), CaptionDefault = QStringLiteral(Default);                                \
            Init();                                                                                                    \
        }                                                                                                              \
        int Param = Initial;                                                                                           \
        QStringList ParamNames() const override { return {QStringLiteral(#Param)}; }                                   \
        int RunFilter() override { return Call; }                                                                      \
        void Init();                                                                                                   \
    };                                                                                                                 \
    const TActionProperties &Class::ClassProperties()                                                                  \
    {                                                                                                                  \
        static const TActionProperties T = [] {                                                                        \
            TActionProperties P(&TParent::ClassProperties());                                                          \
            P.Add(Clamped(QStringLiteral(#Param), &Class::Param, Lo, Hi));                                             \
            return P;                                                                                                  \
        }();                                                                                                           \
        return T;                                                                                                      \
    }

// The parameter argument serves as field name, property name and entry in ParamNames at once, so
// renaming it also changes the name under which the value is set. The call is pasted into
// RunFilter and can therefore use the field and FilterTarget directly. Each use needs its own
// Init, run at the end of the constructor, for settings the macro has no argument for.
ONE_PARAMETER_FILTER(TFilterMin, "TFormFilterMin", "Filter Min", "Filter Min", Value, 3, 32, 0,
                     LMinFilterBitmap(*FilterTarget, Value))
void TFilterMin::Init() {}
// The direction is added to the first gradient constant, so the eight constants have to stay
// consecutive: Direction 2 selects LFilterGradientN + 2.
ONE_PARAMETER_FILTER(TFilterGradient, "TFormFilterGradient", "sFilterGradient", "Filter Gradient", Direction, 0, 7, 0,
                     LSpatialFilterBitmap(*FilterTarget, LFilterGradientN + Direction))
void TFilterGradient::Init() {}
// Relies on consecutive constants in the same way, here six of them, for Direction 0 to 5.
ONE_PARAMETER_FILTER(TFilterLaplace, "TFormFilterLaplace", "sFilterLaplace", "Filter Laplace", Direction, 0, 5, 0,
                     LSpatialFilterBitmap(*FilterTarget, LFilterLaplace1 + Direction))
void TFilterLaplace::Init() {}
ONE_PARAMETER_FILTER(TFilterMedian, "TFormFilterMedian", "sFilterMedian", "Filter Median", Size, 2, 64, 0,
                     LMedianFilterBitmap(*FilterTarget, Size))
void TFilterMedian::Init() {}
ONE_PARAMETER_FILTER(TFilterMosaic, "TFormFilterMosaic", "sFilterMosaic", "Filter Mosaic", Size, 2, 64, 0,
                     LMosaicBitmap(*FilterTarget, Size))
void TFilterMosaic::Init() {}
ONE_PARAMETER_FILTER(TFilterAverage, "TFormFilterAverage", "sFilterAverage", "Filter Average", Size, 3, 255, 0,
                     LAverageFilterBitmap(*FilterTarget, Size))
void TFilterAverage::Init() {}
// The property runs from -100 to 100 while the library call gets ten times that, so -25 is passed
// as -250. THistoContrastAction scales its value likewise.
ONE_PARAMETER_FILTER(TFilterSharpen, "TFormFilterSharpen", "sFilterSharpen", "Filter Sharpen", Value, -100, 100, 0,
                     LSharpenBitmap(*FilterTarget, Value * 10))
void TFilterSharpen::Init() {}
// Init switches this filter to the preview bitmap, so the dialog filters a reduced copy and
// Execute runs the filter once more on the full layer after OK.
ONE_PARAMETER_FILTER(TFilterOilify, "TFormFilterOilify", "sFilterOilify", "Filter Oilify", Value, 2, 30, 0,
                     LOilifyBitmap(*FilterTarget, Value))
void TFilterOilify::Init() { UsesPreviewBitmap = true; }
ONE_PARAMETER_FILTER(TFilterSolarize, "TFormFilterSolarize", "sFilterSolarize", "Filter Solarize", Value, 0, 127, 0,
                     LSolarizeBitmap(*FilterTarget, Value))
void TFilterSolarize::Init() {}
ONE_PARAMETER_FILTER(TPosterizeAction, "TFormPosterize", "sPosterize", "Posterize", Level, 2, 64, 0,
                     LPosterizeBitmap(*FilterTarget, Level))
void TPosterizeAction::Init() { ID = 1011; }
ONE_PARAMETER_FILTER(TGaussianFilterAction, "TFormGaussianFilter", "sGaussianFilter", "Gaussian Filter", Radius, 0, 300,
                     0, LGaussianFilterBitmap(*FilterTarget, Radius))
void TGaussianFilterAction::Init() {}
ONE_PARAMETER_FILTER(THistoContrastAction, "TFormHistoContrast", "sHistoContrast", "Histo Contrast", Change, -100, 100, 0,
                     LHistoContrastBitmap(*FilterTarget, Change * 10))
void THistoContrastAction::Init() {}
// Starts at 1, the lower limit, so an object whose parameter was never written already holds a
// value within the range. The value is passed on unscaled.
ONE_PARAMETER_FILTER(TGammaLeadAction, "TFormGamma", "sGamma", "Gamma", Gamma, 1, 240, 1,
                     LGammaCorrectBitmap(*FilterTarget, Gamma))
void TGammaLeadAction::Init() {}

class TFilterEmboss : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TFilterEmboss, TBaseLeadFilters)
    explicit TFilterEmboss(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormFilterEmboss");
        CaptionKey = QStringLiteral("sFilterEmboss"), CaptionDefault = QStringLiteral("Filter Emboss");
    }
    // P1 fills Depth and P2 fills Direction, but the library call takes the direction first. Depth
    // is scaled by ten, so 35 is passed as 350.
    int Depth = 0, Direction = 0;
    QStringList ParamNames() const override { return {QStringLiteral("Depth"), QStringLiteral("Direction")}; }
    int RunFilter() override { return LEmbossBitmap(*FilterTarget, Direction, Depth * 10); }
};
const TActionProperties &TFilterEmboss::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(Clamped(QStringLiteral("Depth"), &TFilterEmboss::Depth, 0, 100));
        P.Add(Clamped(QStringLiteral("Direction"), &TFilterEmboss::Direction, 0, 7));
        return P;
    }();
    return T;
}

// Runs one of the user's own matrix filters, chosen by its index in UserMatrixFilters. The list
// can change between setting the index and using it, so the caption and the run both test the
// index again.
class TFilterOthers : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TFilterOthers, TBaseLeadFilters)
    explicit TFilterOthers(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormFilterOthers");
        CaptionKey = QStringLiteral("sFilterOthers"), CaptionDefault = QStringLiteral("Filter Others");
        UsesPreviewBitmap = true;
    }
    // -1 means that no filter is chosen; the caption is then the general one and a run changes
    // nothing.
    int Value = -1;
    QStringList ParamNames() const override { return {QStringLiteral("Value")}; }
    QString GetCaption() const override
    {
        const auto &List = UserMatrixFilters();
        if (Value >= 0 && Value < int(List.size()))
            return List[size_t(Value)].Name;
        return TBaseLeadFilters::GetCaption();
    }
    int RunFilter() override
    {
        const auto &List = UserMatrixFilters();
        // An index outside the list counts as a run that succeeded without touching the target, so
        // it does not set a failure status.
        if (Value < 0 || Value >= int(List.size()))
            return LSuccess;
        // A filter of another size keeps its place in the list but cannot run (status 16).
        const TMatrixFilterRec &R = List[size_t(Value)];
        if (!MatrixFilterRunnable(R))
            return LErrorInvalidArgument;
        return LSpatialFilterBitmap(*FilterTarget, MatrixFilterKernel(R));
    }
};
const TActionProperties &TFilterOthers::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        TActionProperties::TProperty V;
        V.Name = QStringLiteral("Value");
        V.Get = [](const TActionObject &O) { return qint64(static_cast<const TFilterOthers &>(O).Value); };
        // The limits come from the list at the time of writing, which is why Clamped with its
        // fixed bounds cannot be used. With three entries, 7 becomes 2 and -5 becomes 0; only an
        // empty list gives -1.
        V.Set = [](TActionObject &O, qint64 X) {
            const int Last = int(UserMatrixFilters().size()) - 1;
            static_cast<TFilterOthers &>(O).Value = Last < 0 ? -1 : int(std::clamp<qint64>(X, 0, Last));
        };
        P.Add(V);
        return P;
    }();
    return T;
}

// Chains three library calls over the same target, each working on the result of the one before.
// If a later call fails, the earlier changes are already in the target, and it is left to Execute
// to restore the layer.
class TFilterHSL : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TFilterHSL, TBaseLeadFilters)
    explicit TFilterHSL(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormHSL");
        CaptionKey = QStringLiteral("sHSL"), CaptionDefault = QStringLiteral("Hue\\Saturation\\Lightness");
        UsesPreviewBitmap = true;
    }
    int Hue = 0, Saturation = 0, Lightness = 0;
    QStringList ParamNames() const override
    {
        return {QStringLiteral("Hue"), QStringLiteral("Saturation"), QStringLiteral("Lightness")};
    }
    int RunFilter() override
    {
        // Hue first, then saturation, then lightness; the first failure ends the run.
        int Code = LChangeBitmapHue(*FilterTarget, Hue);
        // Saturation and lightness are scaled by ten, so 40 is passed as 400; the hue goes through
        // unscaled as -180 to 180.
        if (Code == LSuccess)
            Code = LChangeBitmapSaturation(*FilterTarget, Saturation * 10);
        if (Code == LSuccess)
            Code = LChangeBitmapIntensity(*FilterTarget, Lightness * 10);
        return Code;
    }
};
const TActionProperties &TFilterHSL::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(Clamped(QStringLiteral("Hue"), &TFilterHSL::Hue, -180, 180));
        P.Add(Clamped(QStringLiteral("Saturation"), &TFilterHSL::Saturation, -100, 100));
        P.Add(Clamped(QStringLiteral("Lightness"), &TFilterHSL::Lightness, -100, 100));
        return P;
    }();
    return T;
}

class TMotionBlurAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TMotionBlurAction, TBaseLeadFilters)
    explicit TMotionBlurAction(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormMotionBlur");
        CaptionKey = QStringLiteral("sMotionBlur"), CaptionDefault = QStringLiteral("Motion Blur");
    }
    int Size = 1, Angle = 0;
    // Not among ParamNames, so P3 never reaches it; it keeps this value unless it is set through
    // its property.
    bool Unidirectional = true;
    QStringList ParamNames() const override { return {QStringLiteral("Size"), QStringLiteral("Angle")}; }
    // The angle is passed in hundredths: 45 becomes 4500, and the limits of -180 and 180 become
    // -18000 and 18000.
    int RunFilter() override { return LMotionBlurBitmap(*FilterTarget, Size, Angle * 100, Unidirectional); }
};
const TActionProperties &TMotionBlurAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(Clamped(QStringLiteral("Size"), &TMotionBlurAction::Size, 1, 300));
        P.Add(Clamped(QStringLiteral("Angle"), &TMotionBlurAction::Angle, -180, 180));
        P.Field(QStringLiteral("Unidirectional"), &TMotionBlurAction::Unidirectional);
        return P;
    }();
    return T;
}

// The seed is drawn once per object, in the constructor, so the preview runs, the final result and
// a later repeat with the same settings all use the same seed. The mask clears the top bit and
// keeps the seed non-negative as an int: 0xFFFFFFFF becomes 0x7FFFFFFF.
class TAddNoiseAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TAddNoiseAction, TBaseLeadFilters)
    explicit TAddNoiseAction(TConnectorObject &C) : TBaseLeadFilters(C), Seed(int(NewFilterSeed() & 0x7FFFFFFF))
    {
        DialogClassName = QStringLiteral("TFormAddNoise");
        CaptionKey = QStringLiteral("sAddNoise"), CaptionDefault = QStringLiteral("Add Noise");
    }
    int Range = 0, Channel = 0;
    int Seed;   // published, so a script gives the same noise again
    QStringList ParamNames() const override { return {QStringLiteral("Range"), QStringLiteral("Channel")}; }
    int RunFilter() override { return LAddBitmapNoise(*FilterTarget, Range * 10, Channel, uint32_t(Seed)); }
};
const TActionProperties &TAddNoiseAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(Clamped(QStringLiteral("Range"), &TAddNoiseAction::Range, 0, 100));
        P.Add(Clamped(QStringLiteral("Channel"), &TAddNoiseAction::Channel, 0, 3));
        P.Field(QStringLiteral("Seed"), &TAddNoiseAction::Seed);
        return P;
    }();
    return T;
}

// Has no dialog, so Execute goes straight to ApplyFilter with no backup made. It has no parameters
// either and uses the parent's property table as it is.
class THistoEqualizeAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(THistoEqualizeAction, TBaseLeadFilters)
    explicit THistoEqualizeAction(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        HasDialog = false;
        CaptionKey = QStringLiteral("sHistoEqualize"), CaptionDefault = QStringLiteral("Histo Equalize");
    }
    int RunFilter() override { return LHistoEqualizeBitmap(*FilterTarget, 2); }
};
const TActionProperties &THistoEqualizeAction::ClassProperties()
{
    return TParent::ClassProperties();
}

class TBlurFilterAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TBlurFilterAction, TBaseLeadFilters)
    explicit TBlurFilterAction(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        HasDialog = false;
        CaptionKey = QStringLiteral("sBlurFilter"), CaptionDefault = QStringLiteral("Blur Filter");
    }
    int RunFilter() override
    {
        // The nine weights add up to 16, the kernel's first number, so dividing by it keeps the
        // brightness of an even area: nine pixels of 100 give 1600 / 16 = 100. The centre weighs
        // most and the corners least.
        return LSpatialFilterBitmap(*FilterTarget, LSpatialKernel{16, 0, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}});
    }
};
const TActionProperties &TBlurFilterAction::ClassProperties()
{
    return TParent::ClassProperties();
}

class TAntiAliasAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TAntiAliasAction, TBaseLeadFilters)
    explicit TAntiAliasAction(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormAntiAliasing");
        CaptionKey = QStringLiteral("sAntiAlias"), CaptionDefault = QStringLiteral("Anti-aliasing Filter");
    }
    // Size starts at 0, but a write through its property lands within 3 to 11, so an unset P2 of 0
    // becomes 3 in ReadParams.
    int Tolerance = 0, Size = 0, Filter = 0;
    QStringList ParamNames() const override
    {
        return {QStringLiteral("Tolerance"), QStringLiteral("Size"), QStringLiteral("Filter")};
    }
    int RunFilter() override { return LAntiAliasBitmap(*FilterTarget, Tolerance, Size, Filter); }
};
const TActionProperties &TAntiAliasAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        P.Add(Clamped(QStringLiteral("Tolerance"), &TAntiAliasAction::Tolerance, 0, 200));
        P.Add(Clamped(QStringLiteral("Size"), &TAntiAliasAction::Size, 3, 11));
        P.Add(Clamped(QStringLiteral("Filter"), &TAntiAliasAction::Filter, 0, 5));
        return P;
    }();
    return T;
}

// Carries its settings in one TBorderRec instead of separate fields, since they are too many for
// P1 to P3.
class TBorderAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TBorderAction, TBaseLeadFilters)
    explicit TBorderAction(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormBorder");
        CaptionKey = QStringLiteral("sBorder"), CaptionDefault = QStringLiteral("Border Effect");
    }
    TBorderRec Border;
    void ReadParams() override
    {
        // ExtraParams is an untyped pointer, so the caller must make sure that it points to a
        // TBorderRec. When it is null the present settings stay. The record is copied, so it need
        // not live on after this call, and nReserved keeps the object's own value.
        if (const auto *Rec = static_cast<const TBorderRec *>(Connector->ExtraParams)) {
            const int Reserved = Border.nReserved;
            Border = *Rec;
            Border.nReserved = Reserved;
        }
    }
    int RunFilter() override
    {
        const TBorderRec &B = Border;
        // The settings are filled by position, so the order here has to follow the members of
        // LBorderSettings; two swapped thicknesses would still compile.
        return LAddBorder(*FilterTarget, LBorderSettings{B.nLeftThickness, B.nTopThickness, B.nRightThickness,
                                                         B.nBottomThickness, B.nStyle, B.nEffectStyle, B.nGradientStyle,
                                                         B.crGradientStart, B.crGradientEnd, B.nCurveIntesity,
                                                         B.bShadow != 0, B.nShadowSize, B.nShadowDirection});
    }
};
const TActionProperties &TBorderAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        // Publishes one record field as an integer property. The generic parameter accepts fields
        // of different types; each accessor holds its own copy of the member pointer, so it stays
        // valid after this builder has returned.
        auto Int = [&P](const char *Name, auto Member) {
            TActionProperties::TProperty V;
            V.Name = QString::fromLatin1(Name);
            V.Get = [Member](const TActionObject &O) { return qint64(static_cast<const TBorderAction &>(O).Border.*Member); };
            V.Set = [Member](TActionObject &O, qint64 X) {
                using TValue = std::remove_reference_t<decltype(static_cast<TBorderAction &>(O).Border.*Member)>;
                // Converts to the field's own type without clamping, so a value too large for that
                // type is not kept in full.
                static_cast<TBorderAction &>(O).Border.*Member = TValue(X);
            };
            P.Add(V);
        };
        // These strings are the names by which the properties are found, so their spelling,
        // including that of nCurveIntesity, must stay as it is for existing callers.
        Int("nLeftThickness", &TBorderRec::nLeftThickness);
        Int("nTopThickness", &TBorderRec::nTopThickness);
        Int("nRightThickness", &TBorderRec::nRightThickness);
        Int("nBottomThickness", &TBorderRec::nBottomThickness);
        Int("nLocation", &TBorderRec::nLocation);
        Int("nStyle", &TBorderRec::nStyle);
        Int("nEffectStyle", &TBorderRec::nEffectStyle);
        Int("nGradientStyle", &TBorderRec::nGradientStyle);
        Int("crGradientStart", &TBorderRec::crGradientStart);
        Int("crGradientEnd", &TBorderRec::crGradientEnd);
        Int("nCurveIntesity", &TBorderRec::nCurveIntesity);
        Int("bSoftCurve", &TBorderRec::bSoftCurve);
        Int("bShadow", &TBorderRec::bShadow);
        Int("nShadowSize", &TBorderRec::nShadowSize);
        Int("nShadowDirection", &TBorderRec::nShadowDirection);
        Int("bBumpyShadow", &TBorderRec::bBumpyShadow);
        return P;
    }();
    return T;
}

// Lays a texture from the program's underlay list over the target. TextureIndex and Texture belong
// together and are changed only in SetTextureIndex, so the bitmap held is the one the index was
// loaded from.
class TUnderlayAction : public TBaseLeadFilters {
    FILTER_CLASS_BOILERPLATE(TUnderlayAction, TBaseLeadFilters)
    explicit TUnderlayAction(TConnectorObject &C) : TBaseLeadFilters(C)
    {
        DialogClassName = QStringLiteral("TFormUnderlay");
        CaptionKey = QStringLiteral("sUnderlayFilter"), CaptionDefault = QStringLiteral("Underlay  Filter");
        // Gives the texture a defined empty state of 24 bits, the depth in which textures are
        // loaded later.
        LInitBitmap(Texture, 0, 0, 24);
    }
    int TextureIndex = -1, Flag = 0;
    LBitmap Texture;
    QStringList ParamNames() const override { return {QStringLiteral("TextureIndex"), QStringLiteral("Flag")}; }
    QString GetCaption() const override
    {
        const auto &List = CoreGlobals().UnderlayList;
        if (TextureIndex >= 0 && TextureIndex < List.size())
            return TBaseLeadFilters::GetCaption() + QStringLiteral(" : ") + List[TextureIndex].Caption;
        return TBaseLeadFilters::GetCaption();
    }
    // Loads the texture and switches to it, or changes nothing at all: an index outside the list,
    // a missing file and a failed load each leave the old pair in place. Setting the current index
    // again does not read the file a second time.
    void SetTextureIndex(qint64 Value)
    {
        const auto &List = CoreGlobals().UnderlayList;
        if (Value == TextureIndex || Value < 0 || Value >= List.size())
            return;
        // Loading goes into a local bitmap, so a file that fails halfway cannot damage the texture
        // in use.
        LBitmap Loaded;
        if (!QFileInfo::exists(List[int(Value)].FileName) || LLoadBitmap(List[int(Value)].FileName, Loaded, 24) != LSuccess)
            return;
        Texture = std::move(Loaded);
        TextureIndex = int(Value);
    }
    int RunFilter() override { return LUnderlayBitmap(*FilterTarget, Texture, Flag); }
};
const TActionProperties &TUnderlayAction::ClassProperties()
{
    static const TActionProperties T = [] {
        TActionProperties P(&TParent::ClassProperties());
        TActionProperties::TProperty V;
        V.Name = QStringLiteral("TextureIndex");
        V.Get = [](const TActionObject &O) { return qint64(static_cast<const TUnderlayAction &>(O).TextureIndex); };
        // The setter must go through SetTextureIndex; writing the field alone would change the
        // caption but not the texture.
        V.Set = [](TActionObject &O, qint64 X) { static_cast<TUnderlayAction &>(O).SetTextureIndex(X); };
        P.Add(V);
        P.Add(Clamped(QStringLiteral("Flag"), &TUnderlayAction::Flag, 0, 1));
        return P;
    }();
    return T;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Despeckle: a plain command without dialog or backup.

namespace {
// Filters the layer in one step and asks nothing. It follows the same rules for the selection
// region and the layer kind as the filters with a dialog, but carries them out itself.
class TFilterDespeckle : public TNonMouseAction {
public:
    explicit TFilterDespeckle(TConnectorObject &C) : TNonMouseAction(C) {}
    QString ClassName() const override { return QStringLiteral("TFilterDespeckle"); }
    QString GetCaption() const override
    {
        const QString Text = CoreTexts().Term(QStringLiteral("sFilterDespeckle"));
        return Text == QLatin1String("sFilterDespeckle") ? QStringLiteral("Despeckle") : Text;
    }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        if (!C.LayerBitmap)
            return false;
        // Sets the region as a side effect of the test; without a selection the whole layer is
        // filtered.
        if (C.Selection && !C.Selection->IsEmpty && !C.Selection->ClipLayerToSelection())
            return false;
        const int Code = LDespeckleBitmap(*C.LayerBitmap);
        // Freed before the result is examined, so a failed run leaves no region on the layer
        // either.
        if (LBitmapHasRgn(*C.LayerBitmap))
            LFreeBitmapRgn(*C.LayerBitmap);
        if (Code != LSuccess) {
            C.Status = scFilterFailed;
            return false;
        }
        C.Changes = chRepaint;
        C.Modified = true;
        return true;
    }
};
} // namespace

// Makes the classes known under their names and has to run before one of them is asked for by
// name. A new member needs a line here, with the same text that its ClassName returns.
void RegisterFilterActionClasses()
{
    RegisterActionClass<TFilterErosion>(QStringLiteral("TFilterErosion"));
    RegisterActionClass<TFilterDilation>(QStringLiteral("TFilterDilation"));
    RegisterActionClass<TFilterMin>(QStringLiteral("TFilterMin"));
    RegisterActionClass<TFilterEmboss>(QStringLiteral("TFilterEmboss"));
    RegisterActionClass<TFilterGradient>(QStringLiteral("TFilterGradient"));
    RegisterActionClass<TFilterLaplace>(QStringLiteral("TFilterLaplace"));
    RegisterActionClass<TFilterMedian>(QStringLiteral("TFilterMedian"));
    RegisterActionClass<TFilterMosaic>(QStringLiteral("TFilterMosaic"));
    RegisterActionClass<TFilterAverage>(QStringLiteral("TFilterAverage"));
    RegisterActionClass<TFilterSharpen>(QStringLiteral("TFilterSharpen"));
    RegisterActionClass<TFilterOilify>(QStringLiteral("TFilterOilify"));
    RegisterActionClass<TFilterSolarize>(QStringLiteral("TFilterSolarize"));
    RegisterActionClass<TFilterOthers>(QStringLiteral("TFilterOthers"));
    RegisterActionClass<TFilterHSL>(QStringLiteral("TFilterHSL"));
    RegisterActionClass<TPosterizeAction>(QStringLiteral("TPosterizeAction"));
    RegisterActionClass<TMotionBlurAction>(QStringLiteral("TMotionBlurAction"));
    RegisterActionClass<TAddNoiseAction>(QStringLiteral("TAddNoiseAction"));
    RegisterActionClass<TGaussianFilterAction>(QStringLiteral("TGaussianFilterAction"));
    RegisterActionClass<THistoContrastAction>(QStringLiteral("THistoContrastAction"));
    RegisterActionClass<THistoEqualizeAction>(QStringLiteral("THistoEqualizeAction"));
    RegisterActionClass<TBlurFilterAction>(QStringLiteral("TBlurFilterAction"));
    RegisterActionClass<TAntiAliasAction>(QStringLiteral("TAntiAliasAction"));
    RegisterActionClass<TBorderAction>(QStringLiteral("TBorderAction"));
    RegisterActionClass<TUnderlayAction>(QStringLiteral("TUnderlayAction"));
    RegisterActionClass<TGammaLeadAction>(QStringLiteral("TGammaLeadAction"));
    RegisterActionClass<TFilterDespeckle>(QStringLiteral("TFilterDespeckle"));
    RegisterOwnFilterActionClasses();
}
