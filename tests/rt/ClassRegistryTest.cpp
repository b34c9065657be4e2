/*
 * Tests a registry that creates objects from class names given as text, and the property tables
 * that expose an object's fields by name. Small action classes stand at both ends: the registry
 * hands each one a shared TContext by reference, and a virtual Properties() leads from the object
 * back to the table of its dynamic class. The derived table is chained to the base table, so a
 * lookup through a TMosaic also finds the inherited fields. Contexts are declared before the
 * actions that refer to them and so outlive them.
 */
#include "platform/rt/ClassRegistry.h"

#include <gtest/gtest.h>

namespace {

struct TContext {
    int Value = 0;
};

class TBaseAction {
public:
    explicit TBaseAction(TContext &context) : Context(context) {}
    virtual ~TBaseAction() = default;
    virtual const TPropertyTable<TBaseAction> &Properties() const;
    TContext &Context;
    int Tag = 1;
    bool CanUndo = true;
    int ID = 0;
};

enum TSelType { stRect, stEllipse, stLasso };

class TMosaic : public TBaseAction {
public:
    using TBaseAction::TBaseAction;
    const TPropertyTable<TBaseAction> &Properties() const override;
    int Size = 4;
    TSelType Shape = stRect;
    QString FileName;
};

// Its constructor takes the same argument as the actions, so the missing base class is the one
// thing that keeps it out of the registry.
class TUnrelated {
public:
    explicit TUnrelated(TContext &) {}
};

const TPropertyTable<TBaseAction> &BaseTable()
{
    // Built once, on the first call, and kept until the program ends, so MosaicTable() can hold a
    // pointer to this table and callers can keep the reference.
    static const TPropertyTable<TBaseAction> table = [] {
        TPropertyTable<TBaseAction> t;
        t.Field("Tag", &TBaseAction::Tag).Field("CanUndo", &TBaseAction::CanUndo).Field("ID", &TBaseAction::ID);
        return t;
    }();
    return table;
}

const TPropertyTable<TBaseAction> &MosaicTable()
{
    static const TPropertyTable<TBaseAction> table = [] {
        TPropertyTable<TBaseAction> t(&BaseTable());
        // These entries point at members of TMosaic although the table is typed for TBaseAction,
        // so it may only be used with objects that really are TMosaic. Taking the table from the
        // object's own Properties() keeps the two matched.
        t.Field("size", &TMosaic::Size)
            .Enumeration("Shape", &TMosaic::Shape, stLasso)
            .Add({"FileName", pkText, nullptr, nullptr})
            .Field("ID", &TMosaic::ID);  // same name: replaces the inherited entry
        return t;
    }();
    return table;
}

const TPropertyTable<TBaseAction> &TBaseAction::Properties() const { return BaseTable(); }
const TPropertyTable<TBaseAction> &TMosaic::Properties() const { return MosaicTable(); }

TEST(ClassRegistry, CreatesOnlyRegisteredClassesOfTheBase)
{
    TClassRegistry<TBaseAction, TContext &> registry;
    EXPECT_TRUE(registry.Register<TMosaic>("TFilterMosaic"));
    EXPECT_FALSE(registry.Register<TMosaic>("tfiltermosaic"));  // names ignore case
    EXPECT_FALSE(registry.Register("", [](TContext &c) { return std::make_unique<TBaseAction>(c); }));
    // registry.Register<TUnrelated>("X") does not compile: not derived from the base.
    TContext context{7};
    std::unique_ptr<TBaseAction> action = registry.Create("TFILTERMOSAIC", context);
    ASSERT_NE(action, nullptr);
    EXPECT_NE(dynamic_cast<TMosaic *>(action.get()), nullptr);
    EXPECT_EQ(action->Context.Value, 7);
    EXPECT_EQ(registry.Create("TDeleteAllFiles", context), nullptr);
    EXPECT_THROW(registry.CreateOrThrow("TDeleteAllFiles", context), EClassNotFound);
    EXPECT_EQ(registry.ClassNames(), QStringList({"TFilterMosaic"}));
}

TEST(ClassRegistry, AScopePutsBackTheClassesOfItsStart)
{
    TClassRegistry<TBaseAction, TContext &> registry;
    ASSERT_TRUE(registry.Register<TMosaic>("TFilterMosaic"));
    {
        const TClassRegistry<TBaseAction, TContext &>::TScope kept(registry);
        EXPECT_TRUE(registry.Register<TBaseAction>("TStandIn"));
        EXPECT_TRUE(registry.IsRegistered("TStandIn"));
    }
    // "TStandIn" went in after the scope began, so its end drops the name, while "TFilterMosaic"
    // was there before and stays.
    EXPECT_FALSE(registry.IsRegistered("TStandIn"));
    EXPECT_EQ(registry.ClassNames(), QStringList({"TFilterMosaic"}));
}

TEST(ClassRegistry, PublishedPropertiesByName)
{
    TContext context;
    TMosaic a(context);
    const TPropertyTable<TBaseAction> &table = a.Properties();
    QStringList names;
    for (const auto *p : table.All())
        names.append(p->Name);
    // Sorted without regard to case: "size" stands between "Shape" and "Tag", where a plain byte
    // order would put it last. "ID" appears once although both tables define it.
    EXPECT_EQ(names, QStringList({"CanUndo", "FileName", "ID", "Shape", "size", "Tag"}));

    a.Size = 9;
    a.Shape = stEllipse;
    a.CanUndo = false;
    EXPECT_EQ(table.SaveOrdinals(a),
              QStringList({"CanUndo=0", "ID=0", "Shape=1", "size=9", "Tag=1"}));  // text not written

    TMosaic b(context);
    // Names match without regard to case, so "Size=12" sets the property "size". "ActionName"
    // names no property and is skipped, and 7 lies above stLasso, which is 2.
    table.LoadOrdinals(b, {"ActionName=TFilterMosaic", "Size=12", "SIZE=99", "Shape=7", "CanUndo=0",
                           "Tag=abc", "FileName=x"});
    EXPECT_EQ(b.Size, 12);             // first line of a name counts
    EXPECT_EQ(b.Shape, stRect);        // ordinal outside the enumeration ignored
    EXPECT_FALSE(b.CanUndo);
    EXPECT_EQ(b.Tag, 1);               // not a number: unchanged
    EXPECT_TRUE(b.FileName.isEmpty()); // text properties are not loaded

    TMosaic c(context);
    table.CopyOrdinals(a, c);
    EXPECT_EQ(c.Size, 9);
    EXPECT_EQ(c.Shape, stEllipse);
}

} // namespace
