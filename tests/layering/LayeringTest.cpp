// The layer map of docs/architecture.md is checked against the tree: every include line of a
// folder's sources and every library its CMakeLists links must be an edge the map allows.
#include "tests/common/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

struct TLayer {
    QString Folder;
    int Level = 0;
    QStringList Uses;   // folders of the map and Qt modules (QtCore, QtGui ...)
};

struct TLayerMap {
    QList<TLayer> Layers;
    QStringList Errors;

    const TLayer *Find(const QString &folder) const
    {
        for (const TLayer &l : Layers)
            if (l.Folder == folder)
                return &l;
        return nullptr;
    }
    // The map folder a repository path lies in: the longest folder that is a prefix of it.
    QString OwnerOf(const QString &path) const
    {
        QString best;
        for (const TLayer &l : Layers)
            if ((path == l.Folder || path.startsWith(l.Folder + '/')) && l.Folder.size() > best.size())
                best = l.Folder;
        return best;
    }
};

bool IsQtModule(const QString &name) { return name.startsWith("Qt") && name.size() > 2 && name[2].isUpper(); }

QString CellName(QString cell)
{
    cell = cell.trimmed();
    cell.remove('`');
    while (cell.endsWith('/'))
        cell.chop(1);
    return cell.trimmed();
}

// The table whose header reads "| folder | level | may use | ...".
TLayerMap ReadLayerMap(const QString &markdown)
{
    TLayerMap map;
    bool inTable = false;
    for (const QString &rawLine : markdown.split('\n')) {
        const QString line = rawLine.trimmed();
        if (!line.startsWith('|')) {
            if (inTable)
                break;
            continue;
        }
        QStringList cells = line.mid(1).split('|');
        if (!cells.isEmpty() && cells.last().trimmed().isEmpty())
            cells.removeLast();
        if (!inTable) {
            inTable = cells.size() >= 3 && cells[0].trimmed() == "folder" && cells[1].trimmed() == "level" &&
                      cells[2].trimmed() == "may use";
            continue;
        }
        if (cells.size() < 3 || cells[0].trimmed().startsWith("---"))
            continue;
        TLayer layer;
        layer.Folder = CellName(cells[0]);
        bool ok = false;
        layer.Level = cells[1].trimmed().toInt(&ok);
        if (!ok)
            map.Errors << QString("layer %1: level '%2' is not a number").arg(layer.Folder, cells[1].trimmed());
        for (const QString &use : cells[2].split(',')) {
            const QString name = CellName(use);
            if (!name.isEmpty() && name != "-" && name != QStringLiteral("\u2014"))
                layer.Uses << name;
        }
        map.Layers << layer;
    }
    if (map.Layers.isEmpty())
        map.Errors << "no layer table (| folder | level | may use | ...) found";
    for (const TLayer &l : map.Layers) {
        for (const QString &use : l.Uses) {
            if (IsQtModule(use))
                continue;
            const TLayer *used = map.Find(use);
            if (!used)
                map.Errors << QString("layer %1 uses %2, which is not in the table").arg(l.Folder, use);
            else if (used->Level >= l.Level)
                map.Errors << QString("layer %1 (level %2) uses %3 of level %4, which is not below it")
                                  .arg(l.Folder).arg(l.Level).arg(use).arg(used->Level);
        }
    }
    return map;
}

// What a layer may use: itself, what it names, and all that those may use. A Qt module brings
// the modules it is built on.
QSet<QString> AllowedFor(const TLayerMap &map, const QString &folder)
{
    QSet<QString> allowed;
    std::function<void(const QString &)> add = [&](const QString &name) {
        if (allowed.contains(name))
            return;
        allowed.insert(name);
        if (IsQtModule(name)) {
            if (name == "QtWidgets")
                add("QtGui");
            if (name != "QtCore")
                add("QtCore");
            return;
        }
        if (const TLayer *l = map.Find(name))
            for (const QString &use : l->Uses)
                add(use);
    };
    add(folder);
    return allowed;
}

// Which Qt module a header named like <QWidget> or <QtWidgets/QWidget> belongs to.
class TQtHeaders {
public:
    explicit TQtHeaders(const QString &headersPath) : FPath(headersPath)
    {
        for (const QString &module : QDir(FPath).entryList({"Qt*"}, QDir::Dirs | QDir::NoDotAndDotDot))
            FModules << module;
    }
    QString ModuleOf(const QString &include)
    {
        const int slash = include.indexOf('/');
        if (slash > 0)
            return FModules.contains(include.left(slash)) ? include.left(slash) : QString();
        if (!include.startsWith('Q'))
            return {};
        auto it = FCache.constFind(include);
        if (it != FCache.constEnd())
            return *it;
        QString found;
        for (const QString &module : FModules)
            if (QFileInfo::exists(FPath + '/' + module + '/' + include)) {
                found = module;
                break;
            }
        FCache.insert(include, found);
        return found;
    }

private:
    QString FPath;
    QStringList FModules;
    QHash<QString, QString> FCache;
};

struct TEdge {
    QString From;
    QString To;
    QString Where;
};

QStringList FilesBelow(const QString &dir, const QStringList &patterns)
{
    QStringList files;
    QDirIterator it(dir, patterns, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Include lines: project headers by the folder that holds them, Qt headers by module. Headers of
// other libraries and of the standard are no layer and pass.
QList<TEdge> IncludeEdges(const QString &root, const TLayerMap &map, TQtHeaders &qt)
{
    static const QRegularExpression include(R"(^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"])",
                                            QRegularExpression::MultilineOption);
    QList<TEdge> edges;
    for (const TLayer &layer : map.Layers) {
        for (const QString &file : FilesBelow(root + '/' + layer.Folder, {"*.h", "*.cpp", "*.c"})) {
            if (map.OwnerOf(QDir(root).relativeFilePath(file)) != layer.Folder)
                continue;   // a sub-folder that is a layer of its own
            const QString text = ReadText(file);
            auto it = include.globalMatch(text);
            while (it.hasNext()) {
                const auto m = it.next();
                const QString header = m.captured(1);
                const int line = int(text.left(m.capturedStart()).count('\n')) + 1;
                const QString where = QString("%1:%2").arg(QDir(root).relativeFilePath(file)).arg(line);
                QString to = map.OwnerOf(header);
                if (to.isEmpty() && header.contains('/') && QFileInfo(root + '/' + header.section('/', 0, 0)).isDir())
                    to = header.section('/', 0, 0);   // a folder outside the map: never allowed
                if (to.isEmpty())
                    to = qt.ModuleOf(header);
                if (!to.isEmpty() && to != layer.Folder)
                    edges << TEdge{layer.Folder, to, where};
            }
        }
    }
    return edges;
}

// Target links: what tessaro_library(... DEPS ...) and target_link_libraries name, in every
// CMakeLists of a layer; the test programs of tessaro_tests are no part of a layer.
QList<TEdge> LinkEdges(const QString &root, const TLayerMap &map)
{
    static const QRegularExpression comment("#[^\n]*");
    static const QRegularExpression call(R"(\b(tessaro_library|target_link_libraries|add_library|add_executable)\s*\(([^)]*)\))");
    struct TCall {
        QString Folder, Where, Kind;
        QStringList Args;
    };
    QList<TCall> calls;
    QHash<QString, QString> targetFolder;
    for (const TLayer &layer : map.Layers) {
        for (const QString &file : FilesBelow(root + '/' + layer.Folder, {"CMakeLists.txt"})) {
            const QString rel = QDir(root).relativeFilePath(file);
            if (map.OwnerOf(rel) != layer.Folder)
                continue;
            QString text = ReadText(file);
            text.replace(comment, QString());
            auto it = call.globalMatch(text);
            while (it.hasNext()) {
                const auto m = it.next();
                const QStringList args = m.captured(2).split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
                if (args.isEmpty())
                    continue;
                if (m.captured(1) != "target_link_libraries")
                    targetFolder.insert(args[0], layer.Folder);
                calls << TCall{layer.Folder, rel, m.captured(1), args};
            }
        }
    }
    static const QSet<QString> keywords{"DEPS", "PRIVATE", "PUBLIC", "INTERFACE"};
    QList<TEdge> edges;
    for (const TCall &c : calls) {
        if (c.Kind != "tessaro_library" && c.Kind != "target_link_libraries")
            continue;
        if (c.Args[0].startsWith("tests_"))
            continue;
        for (const QString &dep : c.Args.mid(1)) {
            if (keywords.contains(dep))
                continue;
            QString to;
            if (dep.startsWith("Qt6::"))
                to = "Qt" + dep.mid(5);
            else if (targetFolder.contains(dep))
                to = targetFolder.value(dep);
            else if (dep.startsWith("tessaro_") || dep.startsWith("gravelin_") || dep.startsWith("Gravelin"))
                to = "unknown target " + dep;
            if (!to.isEmpty() && to != c.Folder)
                edges << TEdge{c.Folder, to, c.Where + " links " + dep};
        }
    }
    return edges;
}

QStringList Violations(const QString &root, const QString &qtHeaders)
{
    const TLayerMap map = ReadLayerMap(ReadText(root + "/docs/architecture.md"));
    QStringList problems = map.Errors;
    for (const TLayer &l : map.Layers)
        if (!QFileInfo(root + '/' + l.Folder).isDir())
            problems << QString("layer %1 is not a folder of the tree").arg(l.Folder);
    TQtHeaders qt(qtHeaders);
    const QList<TEdge> edges = IncludeEdges(root, map, qt) + LinkEdges(root, map);
    QHash<QString, QSet<QString>> allowed;
    for (const TLayer &l : map.Layers)
        allowed.insert(l.Folder, AllowedFor(map, l.Folder));
    for (const TEdge &e : edges)
        if (!allowed.value(e.From).contains(e.To))
            problems << QString("%1: %2 may not use %3").arg(e.Where, e.From, e.To);
    return problems;
}

QString RepositoryRoot() { return QDir(TESSARO_TEST_SOURCE_DIR "/../..").canonicalPath(); }
QString QtHeaders() { return QLibraryInfo::path(QLibraryInfo::HeadersPath); }

TEST(LayeringTest, TreeKeepsToTheLayerMap)
{
    ASSERT_TRUE(QDir(QtHeaders() + "/QtCore").exists()) << "Qt headers not found in " << QtHeaders().toStdString();
    const QStringList problems = Violations(RepositoryRoot(), QtHeaders());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// A small tree of its own, so that the check is seen to refuse what it must.
class LayeringFixtureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Write("docs/architecture.md", "Intro.\n\n"
                                      "| folder | level | may use | holds |\n"
                                      "|---|---|---|---|\n"
                                      "| `platform/rt` | 1 | QtCore | runtime |\n"
                                      "| `model/` | 2 | `platform/rt`, QtGui | model |\n"
                                      "| `model/parts` | 3 | `model` | a layer inside a folder |\n"
                                      "| `windows/` | 4 | `model`, QtWidgets | windows |\n");
        Write("platform/rt/Rt.h", "#include <QString>\n");
        Write("platform/rt/CMakeLists.txt", "tessaro_library(tessaro_rt DEPS Qt6::Core)\n");
        Write("model/Model.h", "#include \"platform/rt/Rt.h\"\n#include <QImage>\n#include <vector>\n");
        Write("model/CMakeLists.txt", "tessaro_library(tessaro_model DEPS tessaro_rt Qt6::Gui)\n"
                                      "tessaro_tests(model DEPS tessaro_model tessaro_windows)\n");
        Write("model/parts/Part.h", "#include \"model/Model.h\"\n");
        Write("windows/Window.cpp", "#include \"model/Model.h\"\n#include <QtWidgets/QDialog>\n");
        Write("windows/CMakeLists.txt", "tessaro_library(tessaro_windows\n  DEPS tessaro_model Qt6::Widgets) # links\n");
    }
    void Write(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(Dir.File(name)).path());
        ASSERT_TRUE(Dir.Write(name, text));
    }
    QStringList Problems() { return Violations(Dir.Path(), QtHeaders()); }
    TTempFolder Dir;
};

TEST_F(LayeringFixtureTest, AllowedEdgesPass)
{
    EXPECT_EQ(Problems(), QStringList());
}

TEST_F(LayeringFixtureTest, RefusedEdgesAreNamed)
{
    struct TCase {
        const char *File;
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"model/Model.cpp", "#include <QWidget>\n", "model/Model.cpp:1: model may not use QtWidgets"},
        {"model/Model.cpp", "\n#include \"windows/Window.h\"\n", "model/Model.cpp:2: model may not use windows"},
        {"model/parts/Part.cpp", "#include <QtWidgets/QDialog>\n", "model/parts/Part.cpp:1: model/parts may not use QtWidgets"},
        {"platform/rt/Rt.cpp", "#include \"tests/common/TestSupport.h\"\n", "platform/rt/Rt.cpp:1: platform/rt may not use tests"},
        {"platform/rt/CMakeLists.txt", "tessaro_library(tessaro_rt DEPS Qt6::Core Qt6::Gui)\n",
         "platform/rt/CMakeLists.txt links Qt6::Gui: platform/rt may not use QtGui"},
        {"model/CMakeLists.txt", "tessaro_library(tessaro_model DEPS tessaro_windows)\n",
         "model/CMakeLists.txt links tessaro_windows: model may not use windows"},
    };
    Write("tests/common/TestSupport.h", "");
    for (const TCase &c : cases) {
        SetUp();
        Write(c.File, c.Text);
        const QStringList problems = Problems();
        EXPECT_TRUE(problems.contains(c.Expected)) << c.Expected << "\n got: " << problems.join('\n').toStdString();
    }
}

TEST_F(LayeringFixtureTest, TableMustGoDownwards)
{
    Write("docs/architecture.md", "| folder | level | may use | holds |\n|---|---|---|---|\n"
                                  "| `platform/rt` | 1 | `model` | |\n| `model` | 1 | | |\n| `windows` | 2 | `gone` | |\n");
    const QStringList problems = Problems();
    EXPECT_TRUE(problems.contains("layer platform/rt (level 1) uses model of level 1, which is not below it"));
    EXPECT_TRUE(problems.contains("layer windows uses gone, which is not in the table"));
}

} // namespace
