// Design commands of tessaro-devtool: design-info prints what the design-file reader makes of a
// design, as one JSON object.
#include "document/form/QvCustomForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tools/devtool/DevCommand.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace {

// Gives the exit code, so a caller can report and leave with one return. In this command wrong
// arguments end with 1 as well.
int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// JSON with the keys in the order given (QJsonObject would sort them).
class TJsonObject {
public:
    TJsonObject &Add(const char *key, const QString &text) { return Raw(key, Encode(QJsonValue(text))); }
    TJsonObject &Add(const char *key, int value) { return Raw(key, QByteArray::number(value)); }
    TJsonObject &Add(const char *key, double value) { return Raw(key, Encode(QJsonValue(value))); }
    // Pass texts as QString: a bare string literal given as the value would convert to bool and
    // pick this overload, printing true.
    TJsonObject &Add(const char *key, bool value) { return Raw(key, value ? "true" : "false"); }
    // Takes a value that is already JSON and puts it in unchecked; only the key is encoded here.
    // Returning the object allows chained calls. A key added twice would appear twice, as nothing
    // looks for it among the earlier parts.
    TJsonObject &Raw(const char *key, const QByteArray &json)
    {
        FParts.append(Encode(QJsonValue(QString::fromUtf8(key))) + ": " + json);
        return *this;
    }
    QByteArray Json() const { return "{" + FParts.join(", ") + "}"; }

    static QByteArray Array(const QList<QByteArray> &items) { return "[" + items.join(", ") + "]"; }

private:
    // A QJsonDocument holds an array or an object, not a lone value. The value is therefore
    // written as an array of one and the two brackets are cut off: the text a"b becomes ["a\"b"]
    // and then "a\"b". Compact output matters, since the cut counts on the brackets being the
    // first and last bytes.
    static QByteArray Encode(const QJsonValue &value)
    {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }
    QList<QByteArray> FParts;
};

// i must lie between 0 and GetRegionCount() - 1, because Shapes is indexed without a check. The
// kinds are cast to int, so they are printed as the numbers of their enums.
QByteArray RegionJson(const TQvCustomFrame &frame, int i)
{
    // QRect counts its right and bottom edges as inside: a region 20 wide that starts at 10 is
    // printed with 10 and 29, not 30.
    const QRect b = frame.RegionBounds(i);
    const QList<QByteArray> bounds = {QByteArray::number(b.left()), QByteArray::number(b.top()),
                                      QByteArray::number(b.right()), QByteArray::number(b.bottom())};
    return TJsonObject()
        .Add("name", frame.GetRegionName(i))
        .Add("kind", int(frame.Shapes->Shapes[size_t(i)].ShapeKind))
        .Add("objectKind", int(frame.GetObjectKind(i)))
        .Raw("bounds", TJsonObject::Array(bounds))
        .Json();
}

// Builds the inner objects first and inserts them with Raw, as Add would quote them as text. The
// placement comes from the caller because the frame doesn't hold it. A frame without a database
// prints an empty name, whatever DatabaseName still contains.
QByteArray FrameJson(const TQvCustomFrame &frame, const TSheetPlacement &p)
{
    QList<QByteArray> regions;
    for (int i = 0; i < frame.GetRegionCount(); ++i)
        regions.append(RegionJson(frame, i));
    const QByteArray placement = TJsonObject()
                                     .Add("left", p.Left)
                                     .Add("top", p.Top)
                                     .Add("width", p.Width)
                                     .Add("height", p.Height)
                                     .Add("angle", p.Angle)
                                     .Add("cell", p.Cell)
                                     .Json();
    return TJsonObject()
        .Add("name", frame.Caption)
        .Add("database", frame.HasDatabase ? frame.DatabaseName : QString())
        .Raw("placement", placement)
        .Raw("regions", TJsonObject::Array(regions))
        .Json();
}

int DesignInfo(const QStringList &args)
{
    if (args.size() != 1)
        return Fail(QStringLiteral("usage: tessaro-devtool design-info FILE"));
    const QString path = args[0];
    if (!QFileInfo(path).isFile())
        return Fail(path + QStringLiteral(": no such file"));
    // Questions raised while loading go to this scripted service, so the command doesn't wait for
    // a user. The empty handler lets an unexpected question pass, while the service keeps it for
    // the check below. The scope is declared after the service and so ends before it.
    TScriptedDialogService dialogs;
    dialogs.SetUnexpectedHandler([](const QString &) {});
    TDialogServiceScope scope(dialogs);
    TQvCustomForm doc;
    // Stands in for the editor's sheet: loading hands it the frame placements, which are read back
    // by index below.
    TPlacementRecorder sheet;
    if (!doc.LoadDocument(&sheet, path, lmOpen)) {
        // A question during a failed load means the reader got far enough to find something wrong,
        // so the file is called damaged. Without one it wasn't recognised as a design at all.
        if (!dialogs.Questions().empty())
            return Fail(path + QStringLiteral(": the design file is damaged"));
        return Fail(path + QStringLiteral(": not a design file (unreadable, wrong signature or version)"));
    }
    QList<QByteArray> frames;
    // Frame i belongs to placement i. If fewer placements than frames were recorded, the rest are
    // printed with a default placement, so each frame still has the same keys.
    for (int i = 0; i < doc.FrameCount(); ++i)
        frames.append(FrameJson(*doc.Frames[size_t(i)], i < sheet.PlacementCount() ? sheet.Placement(i) : TSheetPlacement{}));
    const QByteArray json = TJsonObject()
                                .Add("version", doc.Version)
                                .Add("pageWidthMM", doc.PageWidthMm)
                                .Add("pageHeightMM", doc.PageHeightMm)
                                .Add("orientation", doc.Orientation)
                                .Add("twoSided", doc.TwoSided)
                                .Add("contourShown", doc.ShowContour)
                                .Add("extraPaper", doc.ExtraPaperName)
                                .Add("partNumber", doc.PartNumber)
                                .Add("category", doc.Category)
                                .Add("remark", doc.Remark)
                                .Raw("frames", TJsonObject::Array(frames))
                                .Json();
    // The JSON is written as bytes with its length, so its UTF-8 text isn't converted to the local
    // encoding as qPrintable would do.
    std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}

const TDevCommandRegistration designInfo(QStringLiteral("design-info"), QStringLiteral("FILE"), DesignInfo);

}   // namespace
