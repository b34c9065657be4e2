// Every test of this executable works in a private work folder of its own run.
#include "tests/common/WorkFolderEnvironment.h"

namespace {
const ::testing::Environment *const WorkFolder = ::testing::AddGlobalTestEnvironment(new TWorkFolderEnvironment);
}
