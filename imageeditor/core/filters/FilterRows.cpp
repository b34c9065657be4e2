/*
 * Joins the rows of the four filter kinds into one list and derives from it the row lookups, the
 * published property tables, the starting parameter values and the registered factories. A
 * parameter's position in its row's Params ties these together: the generic accessors capture that
 * index and use it to reach the same slot of FValues. Rows are handled by address throughout, as
 * list entries, map keys and captures of the factories, so the tables behind the spans must
 * outlive all of these.
 */
#include "imageeditor/core/filters/FilterRows.h"

#include "imageeditor/core/filters/ColorFilters.h"
#include "imageeditor/core/filters/EffectFilters.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "imageeditor/core/filters/GeometricFilters.h"
#include "imageeditor/core/filters/NeighbourhoodFilters.h"

#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <algorithm>
#include <map>

QStringList TFilterParamRow::ItemList() const
{
    // The test for an empty text is needed because splitting one gives a list with a single empty
    // entry; "Left|Right" gives two entries.
    return *Items ? QString::fromLatin1(Items).split(QLatin1Char('|')) : QStringList();
}

QStringList TFilterRow::FedKeys() const
{
    QStringList Keys;
    for (const TFilterParamRow &P : Params)
        if (P.Control != fcNone)
            Keys.append(QString::fromLatin1(P.Key));
    return Keys;
}

int TFilterRow::ParamIndex(const QString &Key) const
{
    int I = 0;
    for (const TFilterParamRow &P : Params) {
        // Script keys match in any letter case, unlike the class and action names below, which
        // must match exactly.
        if (Key.compare(QLatin1String(P.Key), Qt::CaseInsensitive) == 0)
            return I;
        ++I;
    }
    return -1;
}

const std::vector<const TFilterRow *> &FilterRows()
{
    static const std::vector<const TFilterRow *> Rows = [] {
        std::vector<const TFilterRow *> All;
        for (std::span<const TFilterRow> Kind : {NeighbourhoodFilterRows(), ColorFilterRows(), EffectFilterRows(), GeometricFilterRows()})
            for (const TFilterRow &Row : Kind)
                All.push_back(&Row);
        return All;
    }();
    return Rows;
}

const TFilterRow *FindFilterRow(const QString &ClassName)
{
    for (const TFilterRow *Row : FilterRows())
        if (ClassName == QLatin1String(Row->ClassName))
            return Row;
    return nullptr;
}

const TFilterRow *FindFilterRowOfAction(const QString &Action)
{
    // Rows without a menu action hold "" here, so without the emptiness test an empty name would
    // find the first of them.
    for (const TFilterRow *Row : FilterRows())
        if (!Action.isEmpty() && Action == QLatin1String(Row->Action))
            return Row;
    return nullptr;
}

namespace {

TActionProperties::TProperty PropertyOf(const TFilterParamRow &Param, int Index)
{
    TActionProperties::TProperty P;
    P.Name = QString::fromLatin1(Param.Key);
    // Enumeration is tested before Boolean, here and in the choice of the setter below.
    P.Kind = Param.Enumeration ? pkEnumeration : Param.Boolean ? pkBoolean : pkInteger;
    P.MinValue = Param.ScriptMin;
    P.MaxValue = Param.ScriptMax;
    // The values live in a base that TActionObject does not know, hence the cast across; on a
    // reference it throws std::bad_cast when the object has no such base.
    P.Get = Param.Get ? std::function<qint64(const TActionObject &)>(Param.Get) : [Index](const TActionObject &O) {
        return qint64(dynamic_cast<const TFilterParamValues &>(O).Param(Index));
    };
    if (Param.Set)
        P.Set = Param.Set;
    else if (Param.Enumeration)
        P.Set = [Index, Lo = Param.Lo, Hi = Param.Hi](TActionObject &O, qint64 V) {
            // With the range 0..1 a value of 2 is ignored and the old one stays, where an ordinary
            // number would be clamped to 1.
            if (V >= Lo && V <= Hi)
                dynamic_cast<TFilterParamValues &>(O).Param(Index) = int(V);
        };
    else if (Param.Boolean)
        P.Set = [Index](TActionObject &O, qint64 V) { dynamic_cast<TFilterParamValues &>(O).Param(Index) = V != 0; };
    else
        P.Set = [Index, Lo = Param.Lo, Hi = Param.Hi](TActionObject &O, qint64 V) {
            // Clamping happens in 64 bits before the narrowing, so a huge value ends at Hi instead
            // of wrapping round.
            dynamic_cast<TFilterParamValues &>(O).Param(Index) = int(std::clamp<qint64>(V, Lo, Hi));
        };
    return P;
}

} // namespace

const TActionProperties &FilterRowProperties(const TFilterRow &Row, const TActionProperties &Parent)
{
    static QMutex Lock;
    static std::map<std::pair<const TFilterRow *, const TActionProperties *>, std::unique_ptr<TActionProperties>> Tables;
    const QMutexLocker Locked(&Lock);
    // The map is shared between threads, so the lock covers both lookup and building. Each table
    // sits behind a pointer of its own, which keeps the returned reference valid while the map
    // grows.
    std::unique_ptr<TActionProperties> &Table = Tables[{&Row, &Parent}];
    if (!Table) {
        Table = std::make_unique<TActionProperties>(&Parent);
        int I = 0;
        for (const TFilterParamRow &Param : Row.Params)
            Table->Add(PropertyOf(Param, I++));
    }
    return *Table;
}

TFilterParamValues::TFilterParamValues(const TFilterRow &Row) : FRow(&Row)
{
    Q_ASSERT(Row.Params.size() <= size_t(MaxFilterParams));
    int I = 0;
    // The mask clears the sign bit, so a drawn seed lies in 0..2147483647; 0x80000005, for
    // instance, becomes 5.
    for (const TFilterParamRow &Param : Row.Params)
        FValues[I++] = Param.RandomDefault ? int(NewFilterSeed() & 0x7FFFFFFF) : Param.Default;
}

uint32_t NewFilterSeed()
{
    return QRandomGenerator::global()->generate();
}

namespace {

std::unique_ptr<TActionObject> MakeLeadFilter(TConnectorObject &C, const TFilterRow &Row)
{
    return std::make_unique<TBaseLeadFilters>(C, Row);
}

std::unique_ptr<TActionObject> MakeGeometricFilter(TConnectorObject &C, const TFilterRow &Row)
{
    return std::make_unique<TGeometricFilter>(C, Row);
}

} // namespace

void RegisterFilterActionClasses()
{
    for (const TFilterRow *Row : FilterRows()) {
        // A row's own Make wins; otherwise having SourcePoints decides between the displacement
        // class and the in-place one.
        const TFilterMake Make = Row->Make ? Row->Make : Row->SourcePoints ? MakeGeometricFilter : MakeLeadFilter;
        ActionClasses().Register(QString::fromLatin1(Row->ClassName), [Make, Row](TConnectorObject &C) { return Make(C, *Row); });
    }
}
