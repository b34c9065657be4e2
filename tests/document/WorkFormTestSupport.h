#pragma once
// Stand-ins for the windows the open document talks to, and a fixture that makes the open
// document with them installed.
#include "RenderTestSupport.h"

#include "document/form/WorkForm.h"

#include <map>
#include <memory>

// Records what the document asks of the main window and the tool windows.
class TRecordingWindows : public TWorkFormWindows {
public:
    void SetControlEnabled(TDocumentControl control, bool on) override { Enabled[control] = on; }
    double EditorZoom() const override { return Zoom; }
    void ResetToolButtons() override { ++ToolResets; }
    void SetDatabaseList(const QStringList &names) override { Databases = names; }
    void RefillRegionList() override { ++RegionListRefills; }
    void ClearRegionList() override { RegionList.clear(); }
    void InsertRegionName(const QString &name, bool select) override
    {
        RegionList.prepend(name);
        if (select)
            SelectedEntry = 0;
    }
    void RefreshFrameList() override { ++FrameListRefreshes; }

    bool IsEnabled(TDocumentControl control) const
    {
        auto it = Enabled.find(control);
        return it != Enabled.end() && it->second;
    }

    std::map<TDocumentControl, bool> Enabled;
    double Zoom = 1.0;
    int ToolResets = 0, RegionListRefills = 0, FrameListRefreshes = 0, SelectedEntry = -1;
    QStringList Databases, RegionList;
};

// The sheet layout window: its layout, and its clipboard of placements as the real window keeps
// it (copies of the selected placements, appended again after a paste).
class TFakeSheetWindow : public TSheetLayoutWindow {
public:
    TQvCustomBitmapForm &Layout() override { return Sheet; }
    void PreparePaste() override { ++PasteCount; }
    void CopySelectedPlacements() override
    {
        Clipboard.clear();
        for (const TBitmapPlacement &p : Sheet.Placements)
            if (p.Selected)
                Clipboard.push_back({p.Left, p.Top, p.Width, p.Height, p.Angle, p.CellNumber});
    }
    void AppendClipboardPlacements() override
    {
        for (const TSheetPlacement &p : Clipboard) {
            const int i = Sheet.AddPlacement();
            TBitmapPlacement &added = Sheet.PlacementAt(i);
            std::tie(added.Left, added.Top, added.Width, added.Height, added.Angle, added.CellNumber) =
                std::tie(p.Left, p.Top, p.Width, p.Height, p.Angle, p.Cell);
        }
    }
    void DeleteSelectedFrames() override
    {
        TWorkForm *doc = OpenDocument();
        for (int i = Sheet.PlacementCount() - 1; i >= 0; --i) {
            if (!Sheet.PlacementAt(i).Selected)
                continue;
            Sheet.Placements.erase(Sheet.Placements.begin() + i);
            if (doc && i < doc->FrameCount())
                doc->Frames.erase(doc->Frames.begin() + i);
        }
        if (doc)
            doc->CurrentFrame = std::min(doc->CurrentFrame, doc->FrameCount() - 1);
    }

    TQvCustomBitmapForm Sheet;
    std::vector<TSheetPlacement> Clipboard;
    int PasteCount = 0;
};

class TWorkFormTest : public TDesignTest {
protected:
    void SetUp() override
    {
        TDesignTest::SetUp();
        WindowsScope = std::make_unique<TWorkFormWindowsScope>(Windows);
        SheetScope = std::make_unique<TSheetLayoutWindowScope>(SheetWindow);
        ClearFrameClipboard();
    }
    void TearDown() override
    {
        CloseOpenDocument();
        ClearFrameClipboard();
        SheetScope.reset();
        WindowsScope.reset();
        TDesignTest::TearDown();
    }

    TWorkForm &Doc() { return OpenDocument() ? *OpenDocument() : ProvideOpenDocument(); }
    TQvCustomBitmapForm &Sheet() { return SheetWindow.Sheet; }

    // A design file of frames of w x h design pixels side by side on an A4 page, frame i with a
    // picture region filled with colours[i] (0xBBGGRR) at (10, 10)-(49, 29).
    void WriteDesign(const QString &path, const std::vector<uint32_t> &colours, int w = 200, int h = 100,
                     int angle = 0, bool twoSided = false)
    {
        TRenderDocument doc(twoSided);
        doc.Frames.clear();
        TRecordingSheet sheet;
        for (size_t i = 0; i < colours.size(); ++i) {
            doc.Frames.push_back(std::make_unique<TWorkFrame>());
            AddRect(*doc.Frames.back(), okImage, 10, 10, 49, 29, colours[i]);
            const bool turned = angle == 90 || angle == 270;
            sheet.Items.push_back({30 + int(i) * 240, 60, turned ? h : w, turned ? w : h, angle, -1});
        }
        ASSERT_TRUE(doc.SaveToFile(&sheet, path, smArchiveCopy));
    }

    TRecordingWindows Windows;
    TFakeSheetWindow SheetWindow;
    std::unique_ptr<TWorkFormWindowsScope> WindowsScope;
    std::unique_ptr<TSheetLayoutWindowScope> SheetScope;
};
