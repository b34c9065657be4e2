#pragma once
// tessaro-devtool edit-steps on a small picture the test makes: the steps file written from
// text, the run, and the written picture and layer files read back.
#include "tests/common/TestSupport.h"
#include "tests/devtool/DevtoolRun.h"

#include <QFile>
#include <QImage>
#include <QStringList>

struct TEditStepsRun {
    TRun Run;
    QString Out;          // the written picture
    QString LayersFolder;
    QImage Picture() const { return QImage(Out).convertToFormat(QImage::Format_ARGB32); }
    QImage Layer(int Index) const
    {
        return QImage(LayersFolder + QStringLiteral("/layer%1.png").arg(Index)).convertToFormat(QImage::Format_ARGB32);
    }
    QStringList Lines() const { return QString::fromUtf8(Run.Out).split(u'\n', Qt::SkipEmptyParts); }
    // The output line that starts with Prefix, empty when none.
    QString Line(const QString &Prefix) const
    {
        for (const QString &L : Lines())
            if (L.startsWith(Prefix))
                return L;
        return QString();
    }
};

// A W x H picture of one colour (ARGB), saved as PNG in Folder.
inline QString MakeStepsPicture(const TTempFolder &Folder, int W, int H, QRgb Color, const QString &Name = QStringLiteral("in.png"))
{
    QImage Picture(W, H, QImage::Format_ARGB32);
    Picture.fill(Color);
    const QString Path = Folder.File(Name);
    Picture.save(Path);
    return Path;
}

inline TEditStepsRun RunEditSteps(const TTempFolder &Folder, const QString &In, const QString &Steps,
                                  const QString &OutName = QStringLiteral("out.png"))
{
    TEditStepsRun R;
    const QString StepsFile = Folder.File(QStringLiteral("steps.ini"));
    QFile File(StepsFile);
    if (File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        File.write(Steps.toUtf8());
    File.close();
    R.Out = Folder.File(OutName);
    QFile::remove(R.Out);
    R.LayersFolder = Folder.File(QStringLiteral("layers"));
    R.Run = RunDevtool({QStringLiteral("edit-steps"), In, R.Out, StepsFile, R.LayersFolder});
    return R;
}
