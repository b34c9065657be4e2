#pragma once
// A private work folder of the test run's own, below a temporary folder, for test executables
// whose windows keep files there (the image editor's temporary folder is emptied when its main
// window goes): test runs side by side then never empty each other's files. Register it once
// per executable with ::testing::AddGlobalTestEnvironment.
#include "platform/rt/WorkFolder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>

class TWorkFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        FBase = std::make_unique<QTemporaryDir>();
        SetWorkFolderBase(FBase->path());
    }
    void TearDown() override
    {
        SetWorkFolderBase(QString());
        FBase.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> FBase;
};
