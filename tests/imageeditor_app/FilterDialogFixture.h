#pragma once
// What the filter and colour dialog tests share: a dialog's form by its class name, a picture
// list of the plug-in folder, and a document of one patterned layer whose preview refreshes are
// counted, with the commands made as while their dialog is open.
#include "imageeditor/app/FilterDialogs.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/RowCommand.h"
#include "platform/rt/IniFile.h"
#include "tests/imageeditor_core/ActionTestDocument.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

inline const TFilterDialogSpec &DialogSpecNamed(const std::vector<TFilterDialogSpec> &Specs, const QString &Name)
{
    for (const TFilterDialogSpec &S : Specs)
        if (S.ClassName == Name)
            return S;
    static TFilterDialogSpec None;
    ADD_FAILURE() << "no dialog " << Name.toStdString();
    return None;
}

// A picture list of the plug-in folder (a settings file of the .shp kind) at List: its sheet,
// sheet.png beside it, and an entry per item, whose picture file lies beside it too (it may be
// the sheet). Every picture saved is Picture. Call it under ASSERT_NO_FATAL_FAILURE.
struct TPictureListItem {
    QString Caption, File;
};
inline void WritePictureList(const QString &List, const QImage &Picture, const std::vector<TPictureListItem> &Items)
{
    const QString Folder = QFileInfo(List).path() + '/';
    ASSERT_TRUE(QDir().mkpath(Folder));
    ASSERT_TRUE(Picture.save(Folder + "sheet.png"));
    TIniFile Shp(List);
    Shp.WriteString("List", "FileName", "sheet.png");
    int Entry = 0;
    for (const TPictureListItem &Item : Items) {
        if (!QFileInfo::exists(Folder + Item.File)) {
            ASSERT_TRUE(Picture.save(Folder + Item.File));
        }
        Shp.WriteString("List", QString::number(++Entry), "0;0;" + Item.Caption + ';' + Item.File + ';');
    }
}

// TCommand: the commands whose later runs go straight to the operation from the backup, as when
// their dialog is open. Blue: the blue channel of the layer's pattern at X, Y (red and green
// grow with X and Y).
template <typename TCommand, uint32_t (*Blue)(int X, int Y)>
class TFilterDialogFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterCoreActionClasses();
        TBitmapObject *Layer = Doc.AddLayer(0xFF000000);
        for (int Y = 0; Y < Doc.H; ++Y)
            for (int X = 0; X < Doc.W; ++X)
                TTestDocument::SetPixelAt(Layer->LeadBitmap, X, Y,
                                          0xFF000000u | uint32_t(X * 6) << 16 | uint32_t(Y * 8) << 8 | Blue(X, Y));
        LCopyBitmap(Original, Layer->LeadBitmap);
        Refreshing.emplace(TFilterPreviewServices{[this](TConnectorObject &) {
            ++Refreshes;
            Doc.Apply();
        }, {}});
    }
    void TearDown() override { Refreshing.reset(); }

    std::unique_ptr<TNonMouseAction> Make(const QString &Name)
    {
        auto Object = ActionClasses().Create(Name, Doc.C);
        auto *Command = dynamic_cast<TNonMouseAction *>(Object.release());
        if (auto *Own = dynamic_cast<TCommand *>(Command)) {
            Own->DialogShown = true;
            LCopyBitmap(Doc.StrokeBuffer, Layer());
            Own->Backup = &Doc.StrokeBuffer;
        }
        return std::unique_ptr<TNonMouseAction>(Command);
    }
    LBitmap &Layer() { return Doc.BitmapLayer(0)->LeadBitmap; }
    static QByteArray Pixels(const LBitmap &B)
    {
        return QByteArray(reinterpret_cast<const char *>(B.Bits()), qsizetype(B.DataSize()));
    }

    TTestDocument Doc{48, 32};
    LBitmap Original;
    int Refreshes = 0;
    std::optional<TFilterPreviewServicesScope> Refreshing;
};
