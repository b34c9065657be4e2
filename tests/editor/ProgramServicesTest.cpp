// Tessaro's wiring point: the start installs every program-wide service, and a missing one is
// named before anything runs.
#include "editor/ProgramServices.h"
#include "editor/AttribForm.h"
#include "platform/rt/DialogService.h"
#include "platform/ui/QtDialogService.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(ProgramServices, StartInstallsEveryRequiredServiceAndEndRemovesThem)
{
    // The whole list is compared, so the order of the names counts too. The exception text below
    // joins the same names in that order.
    EXPECT_EQ(MissingProgramServices(), QStringList({"dialog service", "object-properties dialog", "help opener"}));
    try {
        RequireProgramServices();
        ADD_FAILURE() << "missing services were not reported";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "program services missing: dialog service, object-properties dialog, help opener");
    }
    {
        // The services last as long as this object. The end of the block removes them, which the
        // checks after it rely on.
        TProgramServices services;
        EXPECT_NE(dynamic_cast<TQtDialogService *>(&DialogService()), nullptr);
        EXPECT_NE(dynamic_cast<TAttribFormDialog *>(ObjectPropertiesDialog()), nullptr);
        EXPECT_TRUE(MissingProgramServices().isEmpty());
        EXPECT_NO_THROW(RequireProgramServices());
    }
    // DialogService() returns a reference, so there is still an object after the removal. The
    // default one counts as missing, hence 3 names again.
    EXPECT_NE(dynamic_cast<TDefaultDialogService *>(&DialogService()), nullptr);
    EXPECT_EQ(MissingProgramServices().size(), 3);
}
