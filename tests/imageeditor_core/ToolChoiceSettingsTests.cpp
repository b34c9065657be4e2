// The four kinds of the painting tool as their tool actions set them: each with its option-bar
// values written to a step of the settings file and read back by the script loader.
#include "ActionTestDocument.h"
#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/IniFile.h"

#include <gtest/gtest.h>

// Sends four brush kinds through the settings file and back. The expected Type is never given to
// the tool directly: it must follow from the property and value that the action's choice names.
// The brush row uses four different numbers (40, 30, 70, 90), so two swapped settings would show
// up.
TEST(ToolChoiceSettings, EachBrushKindIsWrittenAndReadBack)
{
    // The loader creates a step from its class name, so the classes have to be registered first.
    RegisterCoreActionClasses();
    TTestDocument Doc;
    const struct {
        const char *Action;
        TBrushType Type;
        int Size, Hardness, Opacity, Density;
    } Cases[] = {
        {"ActionBrush", btBrush, 40, 30, 70, 90},
        {"ActionPen", btPen, 3, 100, 55, 100},
        {"ActionEraser", btEraser, 120, 60, 100, 40},
        {"ActionRedEye", btRedEye, 25, 100, 100, 100},
    };
    // All cases share one file, each in a section named after its action.
    const QString File = Doc.Temp.Path() + QStringLiteral("tools.act");
    for (const auto &C : Cases) {
        const TToolChoice *Choice = FindToolChoice(QLatin1String(C.Action));
        ASSERT_NE(Choice, nullptr) << C.Action;
        TBrushParentObject Tool(Doc.C);
        const auto *P = Tool.Properties().Find(QLatin1String(Choice->Property));
        ASSERT_NE(P, nullptr) << C.Action;
        P->Set(Tool, Choice->Value);
        Tool.SetDiameter(C.Size);
        Tool.SetPower(C.Hardness);
        Tool.SetOpacity(C.Opacity);
        Tool.SetDensity(C.Density);
        {
            // The inner scope destroys the writing object before the file is opened again, so the
            // values read below come from the file and not from the writer's memory.
            TIniFile Ini(File);
            Ini.WriteString(QLatin1String(C.Action), QStringLiteral("ActionType"), QStringLiteral("0"));
            Ini.WriteString(QLatin1String(C.Action), QStringLiteral("ActionName"), Tool.ClassName());
            Tool.WriteToIni(Ini, QLatin1String(C.Action));
        }
        TIniFile Ini(File);
        std::unique_ptr<TActionObject> Step;
        ASSERT_EQ(LoadScriptStep(Ini, QLatin1String(C.Action), Doc.C, Step), ssrOk) << C.Action;
        // The loader hands back the base type; the cast also proves that the stored class name
        // produced a brush tool.
        auto *Back = dynamic_cast<TBrushParentObject *>(Step.get());
        ASSERT_NE(Back, nullptr);
        EXPECT_EQ(Back->BrushType, C.Type) << C.Action;
        EXPECT_EQ(Back->Diameter, C.Size) << C.Action;
        EXPECT_EQ(Back->Power, C.Hardness) << C.Action;
        EXPECT_EQ(Back->GetOpacity(), C.Opacity) << C.Action;
        EXPECT_EQ(int(Back->Density), C.Density) << C.Action;
    }
}
