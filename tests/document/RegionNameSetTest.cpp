// The region name set: a name absent from it never compares equal to one added.
#include "document/frame/RegionNameSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

bool CaselessEqual(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Sorted by the caseless comparison, the code units fall into runs that compare equal; every
// unit of a run must have one key, or the set would rule out a name it holds.
TEST(RegionNameSetTest, CodeUnitsThatCompareEqualWithoutCaseShareTheirKey)
{
    std::vector<QString> units;
    for (int u = 0; u <= 0xFFFF; ++u)
        units.emplace_back(QChar(char16_t(u)));
    std::stable_sort(units.begin(), units.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (size_t i = 1; i < units.size(); ++i) {
        if (!CaselessEqual(units[i - 1], units[i]))
            continue;
        ASSERT_EQ(TRegionNameSet::Key(units[i - 1]), TRegionNameSet::Key(units[i]))
            << std::hex << int(units[i - 1][0].unicode()) << " and " << int(units[i][0].unicode());
    }
}

TEST(RegionNameSetTest, NamesEqualWithoutCaseAreHeldAndOthersRuledOut)
{
    TRegionNameSet names;
    const QStringList added = {"Region1", QString::fromUtf8("Straße"), QString::fromUtf8("ΣΊΣΥΦΟΣ"),
                               QString::fromUtf8("\U0001D400x"), QString::fromUtf8("\U00010400k")};
    for (const QString &name : added)
        names.Add(name);
    const QStringList same = {"REGION1", "region1", QString::fromUtf8("STRAßE"), QString::fromUtf8("σίσυφος"),
                              QString::fromUtf8("\U0001D400X"), QString::fromUtf8("\U00010428\u212A")};
    for (int i = 0; i < same.size(); ++i) {
        ASSERT_TRUE(CaselessEqual(added[i < 2 ? 0 : i - 1], same[i])) << same[i].toStdString();
        EXPECT_TRUE(names.MayHold(same[i])) << same[i].toStdString();
    }
    for (const char *other : {"Region10", "Region", "Regio1", "", "Strasse"})
        EXPECT_FALSE(names.MayHold(QString::fromUtf8(other))) << other;
}

}   // namespace
