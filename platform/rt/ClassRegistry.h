#pragma once
// Classes created by name (action scripts, dialogs named by their commands) and the
// published-property tables that scripts read and write by property name.
//
// A registry is typed by its base class and constructor arguments, so it can only ever
// create objects of that base; an unknown name gives nullptr (or EClassNotFound), never a
// guess. A property table lists a class's properties by name and kind with accessors, and
// inherits the table of the base class; a property of the same name in a derived table
// replaces the inherited one.
#include "platform/rt/Numbers.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <concepts>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

class EClassNotFound : public std::runtime_error {
public:
    explicit EClassNotFound(const QString &className)
        : std::runtime_error(QStringLiteral("Class %1 not found").arg(className).toStdString())
    {
    }
};

template <typename TBase, typename... TArgs>
class TClassRegistry {
public:
    using TFactory = std::function<std::unique_ptr<TBase>(TArgs...)>;

    // False when the name is empty or already registered (names ignore case).
    bool Register(const QString &className, TFactory factory)
    {
        const QString key = className.toCaseFolded();
        if (key.isEmpty() || !factory || FFactories.count(key))
            return false;
        FFactories.emplace(key, TEntry{className, std::move(factory)});
        return true;
    }

    template <typename TDerived>
        requires std::derived_from<TDerived, TBase> && std::constructible_from<TDerived, TArgs...>
    bool Register(const QString &className)
    {
        return Register(className, [](TArgs... args) -> std::unique_ptr<TBase> {
            return std::make_unique<TDerived>(std::forward<TArgs>(args)...);
        });
    }

    bool IsRegistered(const QString &className) const { return FFactories.count(className.toCaseFolded()) != 0; }

    // A new instance, or nullptr when the name is not registered.
    std::unique_ptr<TBase> Create(const QString &className, TArgs... args) const
    {
        const auto it = FFactories.find(className.toCaseFolded());
        if (it == FFactories.end())
            return nullptr;
        return it->second.Factory(std::forward<TArgs>(args)...);
    }

    // As Create, with the platform's class-not-found error for an unknown name.
    std::unique_ptr<TBase> CreateOrThrow(const QString &className, TArgs... args) const
    {
        std::unique_ptr<TBase> object = Create(className, std::forward<TArgs>(args)...);
        if (!object)
            throw EClassNotFound(className);
        return object;
    }

    // Registered names as spelled at registration, sorted without regard to case.
    QStringList ClassNames() const
    {
        QStringList names;
        for (const auto &[key, entry] : FFactories)
            names.append(entry.Name);
        return names;
    }

    struct TEntry {
        QString Name;
        TFactory Factory;
    };

    // Keeps the registry's classes as they are when made and puts them back when it goes,
    // whatever was registered in between (tests that register classes of their own).
    class TScope {
    public:
        explicit TScope(TClassRegistry &registry) : FRegistry(registry), FSaved(registry.FFactories) {}
        ~TScope() { FRegistry.FFactories = std::move(FSaved); }
        TScope(const TScope &) = delete;
        TScope &operator=(const TScope &) = delete;

    private:
        TClassRegistry &FRegistry;
        std::map<QString, TEntry> FSaved;
    };

private:
    std::map<QString, TEntry> FFactories;
};

enum TPropertyKind { pkInteger, pkEnumeration, pkBoolean, pkFloat, pkText, pkObject };

template <typename TBase>
class TPropertyTable {
public:
    struct TProperty {
        QString Name;
        TPropertyKind Kind = pkInteger;
        // Ordinal accessors: set for integer, enumeration and boolean properties.
        std::function<qint64(const TBase &)> Get;
        std::function<void(TBase &, qint64)> Set;
        // The ordinals the property can hold; a script value outside them is malformed.
        qint64 MinValue = std::numeric_limits<qint32>::min();
        qint64 MaxValue = std::numeric_limits<qint32>::max();
        bool IsOrdinal() const { return Kind == pkInteger || Kind == pkEnumeration || Kind == pkBoolean; }
        bool Accepts(qint64 value) const { return value >= MinValue && value <= MaxValue; }
    };

    explicit TPropertyTable(const TPropertyTable *parent = nullptr) : FParent(parent) {}

    // An integer or boolean field of TClass.
    template <typename TClass, typename TValue>
        requires std::derived_from<TClass, TBase> && (std::is_integral_v<TValue>)
    TPropertyTable &Field(const QString &name, TValue TClass::*field)
    {
        const TPropertyKind kind = std::is_same_v<TValue, bool> ? pkBoolean : pkInteger;
        TProperty property{name, kind,
                           [field](const TBase &o) { return qint64(static_cast<const TClass &>(o).*field); },
                           [field](TBase &o, qint64 v) {
                               if constexpr (std::is_same_v<TValue, bool>)
                                   static_cast<TClass &>(o).*field = v != 0;
                               else
                                   static_cast<TClass &>(o).*field = static_cast<TValue>(v);
                           }};
        if constexpr (!std::is_same_v<TValue, bool>) {
            // 32-bit unsigned values (colours) are stored as signed numbers, so both spellings load.
            if constexpr (std::is_unsigned_v<TValue> && sizeof(TValue) == 4)
                property.MinValue = std::numeric_limits<qint32>::min();
            else
                property.MinValue = qint64(std::numeric_limits<TValue>::min());
            constexpr auto Largest = std::numeric_limits<TValue>::max();
            if constexpr (std::is_unsigned_v<TValue> && sizeof(TValue) >= sizeof(qint64))
                property.MaxValue = std::numeric_limits<qint64>::max();
            else
                property.MaxValue = qint64(Largest);
        }
        return Add(std::move(property));
    }

    // An enumeration field with ordinals 0..lastOrdinal; other ordinals are not stored.
    template <typename TClass, typename TValue>
        requires std::derived_from<TClass, TBase> && std::is_enum_v<TValue>
    TPropertyTable &Enumeration(const QString &name, TValue TClass::*field, int lastOrdinal)
    {
        TProperty property{name, pkEnumeration,
                           [field](const TBase &o) { return qint64(static_cast<const TClass &>(o).*field); },
                           [field, lastOrdinal](TBase &o, qint64 v) {
                               if (v >= 0 && v <= lastOrdinal)
                                   static_cast<TClass &>(o).*field = static_cast<TValue>(v);
                           }};
        property.MinValue = 0;
        property.MaxValue = lastOrdinal;
        return Add(std::move(property));
    }

    // Any property with accessors of its own (or none, for kinds scripts do not store).
    TPropertyTable &Add(TProperty property)
    {
        const auto same = [&](const TProperty &p) { return p.Name.compare(property.Name, Qt::CaseInsensitive) == 0; };
        FOwn.erase(std::remove_if(FOwn.begin(), FOwn.end(), same), FOwn.end());
        FOwn.push_back(std::move(property));
        return *this;
    }

    // By name, ignoring case; the derived table first.
    const TProperty *Find(const QString &name) const
    {
        for (const TProperty &p : FOwn)
            if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        return FParent ? FParent->Find(name) : nullptr;
    }

    // Own and inherited properties, each name once, in alphabetical order ignoring case.
    std::vector<const TProperty *> All() const
    {
        std::vector<const TProperty *> all;
        for (const TPropertyTable *t = this; t; t = t->FParent)
            for (const TProperty &p : t->FOwn)
                if (Find(p.Name) == &p)
                    all.push_back(&p);
        std::sort(all.begin(), all.end(), [](const TProperty *a, const TProperty *b) {
            return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
        });
        return all;
    }

    // "Name=ordinal" lines of the integer, enumeration and boolean properties, alphabetical.
    QStringList SaveOrdinals(const TBase &object) const
    {
        QStringList lines;
        for (const TProperty *p : All())
            if (p->IsOrdinal() && p->Get)
                lines.append(p->Name + u'=' + QString::number(p->Get(object)));
        return lines;
    }

    // Sets ordinal properties from "Name=value" lines: the first line of a name counts;
    // names the table does not know and values that are not decimal integers are skipped.
    void LoadOrdinals(TBase &object, const QStringList &lines) const
    {
        QStringList done;
        for (const QString &line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString name = line.left(eq);
            if (done.contains(name, Qt::CaseInsensitive))
                continue;
            done.append(name);
            const TProperty *p = Find(name);
            qint64 value = 0;
            if (p && p->IsOrdinal() && p->Set && TryStrToInt64(line.mid(eq + 1), value) && p->Accepts(value))
                p->Set(object, value);
        }
    }

    // Copies every ordinal property of from to to (two objects of the table's class).
    void CopyOrdinals(const TBase &from, TBase &to) const
    {
        for (const TProperty *p : All())
            if (p->IsOrdinal() && p->Get && p->Set)
                p->Set(to, p->Get(from));
    }

private:
    const TPropertyTable *FParent;
    std::vector<TProperty> FOwn;
};
