#pragma once
// The windowless editor over a picture the test makes, with steps played from text as
// tessaro-devtool edit-steps plays them, and the layers' pixels at document points.
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/EditStepsPlayer.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/rt/IniFile.h"
#include "tests/common/TestSupport.h"

#include <QFileInfo>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A point as scripts store it.
inline QString PackPointText(int X, int Y)
{
    return QString::number(qint64(quint64(quint32(Y)) << 32 | quint64(quint32(X))));
}

class TWindowlessTestEditor {
public:
    // Pixel (x, y) of the picture is Fill(x, y), or Color everywhere.
    TWindowlessTestEditor(int W, int H, QRgb Color, std::function<QRgb(int, int)> Fill = {})
    {
        RegisterCoreActionClasses();
        BuildBrushMap(BrushMap);
        CoreGlobals().TempFolder = Temp.Path();
        QImage Picture(W, H, QImage::Format_ARGB32);
        for (int Y = 0; Y < H; ++Y)
            for (int X = 0; X < W; ++X)
                Picture.setPixel(X, Y, Fill ? Fill(X, Y) : Color);
        const QString In = Temp.File(QStringLiteral("in.png"));
        Picture.save(In);
        Editor = std::make_unique<TWindowlessEditor>();
        Opened = Editor->Open(In);
    }
    ~TWindowlessTestEditor()
    {
        Editor.reset();
        CoreGlobals().Reset();
    }

    // The text layers render and copy as in the editor's window.
    const TTextLayerServicesScope TextLayers{TextDrawObjectServices()};

    // Plays the steps; the results, and Error set when a step could not run.
    std::vector<TEditStepResult> Play(const QString &Steps, QString *Error = nullptr)
    {
        const QString File = Temp.File(QStringLiteral("steps%1.ini").arg(++FRuns));
        Temp.Write(QFileInfo(File).fileName(), Steps.toUtf8());
        const TIniFile Ini(File);
        TEditStepsPlayer Player(*Editor);
        std::vector<TEditStepResult> Results;
        QString Reason;
        const bool Played = Player.Play(Ini, Results, Reason);
        if (Error)
            *Error = Played ? QString() : Reason;
        else
            EXPECT_TRUE(Played) << Reason.toStdString();
        return Results;
    }
    // The status of the one step of Steps.
    int Status(const QString &Steps)
    {
        const auto R = Play(Steps);
        return R.empty() ? -1 : R.back().Status;
    }

    TWindowlessDocument &Doc() const { return *Editor->Document(); }
    TBitmapObject *Layer(int I = 0) const { return dynamic_cast<TBitmapObject *>(Doc().Layers[size_t(I)].get()); }
    // The layer's pixel at a document point; 0 outside the layer.
    TColor32 Pixel(int X, int Y, int I = 0) const
    {
        const TBitmapObject *L = Layer(I);
        const QPoint P = QPoint(X, Y) - L->Rect.topLeft();
        if (P.x() < 0 || P.y() < 0 || P.x() >= L->LeadBitmap.Width || P.y() >= L->LeadBitmap.Height)
            return 0;
        return reinterpret_cast<const TColor32 *>(L->LeadBitmap.Row(P.y()))[P.x()];
    }

    TTempFolder Temp;
    std::unique_ptr<TWindowlessEditor> Editor;
    bool Opened = false;

private:
    int FRuns = 0;
};
