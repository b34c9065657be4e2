// The layer map of docs/architecture.md is checked against the tree: every include line of a
// folder's sources and every library its CMakeLists links (libraries, plug-ins, programs) must
// be an edge the map allows, and every library a folder or a fuzz target links must be one it
// includes something of, so that no permission stands that nothing uses.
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
    double Level = 0;   // sub-folders listed apart take levels between (5.1, 5.2 ...)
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
        layer.Level = cells[1].trimmed().toDouble(&ok);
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

bool IsBelow(const QString &folder, const QString &parent) { return folder.startsWith(parent + '/'); }

// What a layer may use: itself, what it names, and all that those may use. A Qt module brings
// the modules it is built on. A layer that names a folder from outside it may use all of that
// folder, the sub-folders the table lists apart included; among themselves those keep to
// their own rows.
QSet<QString> AllowedFor(const TLayerMap &map, const QString &folder)
{
    QSet<QString> allowed, whole;
    std::function<void(const QString &, const QString &)> add = [&](const QString &name, const QString &by) {
        if (name != by && !IsBelow(by, name) && !whole.contains(name)) {
            whole.insert(name);
            for (const TLayer &l : map.Layers)
                if (IsBelow(l.Folder, name))
                    add(l.Folder, name);
        }
        if (allowed.contains(name))
            return;
        allowed.insert(name);
        if (IsQtModule(name)) {
            if (name == "QtWidgets")
                add("QtGui", name);
            if (name != "QtCore")
                add("QtCore", name);
            return;
        }
        if (const TLayer *l = map.Find(name))
            for (const QString &use : l->Uses)
                add(use, name);
    };
    add(folder, folder);   // a layer's own sub-folders are not its to use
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

// The files of a layer: those below its folder that no sub-folder listed apart owns.
QStringList LayerFiles(const QString &root, const TLayerMap &map, const TLayer &layer, const QStringList &patterns)
{
    QStringList files;
    for (const QString &file : FilesBelow(root + '/' + layer.Folder, patterns))
        if (map.OwnerOf(QDir(root).relativeFilePath(file)) == layer.Folder)
            files << file;
    return files;
}

// Include lines of the given files: project headers by the folder that holds them, Qt headers
// by module. Headers of other libraries and of the standard are no layer and pass.
QList<TEdge> IncludesOf(const QString &root, const TLayerMap &map, TQtHeaders &qt, const QString &from,
                        const QStringList &files)
{
    static const QRegularExpression include(R"(^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"])",
                                            QRegularExpression::MultilineOption);
    QList<TEdge> edges;
    for (const QString &file : files) {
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
            if (!to.isEmpty() && to != from)
                edges << TEdge{from, to, where};
        }
    }
    return edges;
}

QList<TEdge> IncludeEdges(const QString &root, const TLayerMap &map, TQtHeaders &qt)
{
    QList<TEdge> edges;
    for (const TLayer &layer : map.Layers)
        edges += IncludesOf(root, map, qt, layer.Folder, LayerFiles(root, map, layer, {"*.h", "*.cpp", "*.c"}));
    return edges;
}

// A fuzz target's files: those of its folder, the sources it names from elsewhere with their
// headers, and the shared headers of fuzz/common they reach.
QStringList FuzzTargetFiles(const QString &root, const QString &folder, const QStringList &sources)
{
    static const QRegularExpression shared(R"re(^[ \t]*#[ \t]*include[ \t]*"(fuzz/common/[^"]+)")re",
                                           QRegularExpression::MultilineOption);
    QStringList files = FilesBelow(root + '/' + folder, {"*.h", "*.cpp"});
    for (QString source : sources) {
        source.replace("${PROJECT_SOURCE_DIR}", root);
        if (QFileInfo(source).isRelative())
            source = root + '/' + folder + '/' + source;
        const QString header = QFileInfo(source).path() + '/' + QFileInfo(source).completeBaseName() + ".h";
        for (const QString &file : {source, header})
            if (QFileInfo::exists(file) && !files.contains(file))
                files << file;
    }
    for (int i = 0; i < files.size(); ++i) {
        auto it = shared.globalMatch(ReadText(files[i]));
        while (it.hasNext()) {
            const QString header = root + '/' + it.next().captured(1);
            if (!files.contains(header) && QFileInfo::exists(header))
                files << header;
        }
    }
    return files;
}

// A library linked by a folder: From links To (a folder of the map or a Qt module).
struct TLink {
    QString From;
    QString To;
    QString Where;
    bool Layered = true;   // false for the fuzz targets, which are no layer
    QStringList Sources;   // a fuzz target's sources named in its call
};

// The arguments after a keyword of the project's own functions, up to their next keyword.
QStringList ArgumentsOf(const QStringList &args, const QString &keyword)
{
    static const QSet<QString> keywords{"DEPS", "SOURCES", "EXCLUDE", "NAME", "FOLDER"};
    QStringList found;
    bool in = false;
    for (const QString &a : args.mid(1)) {
        if (keywords.contains(a))
            in = a == keyword;
        else if (in)
            found << a;
    }
    return found;
}

// The libraries a CMake call links: what follows DEPS in the project's own functions (up to
// their next keyword), what follows the target in target_link_libraries.
QStringList LinkedBy(const QString &kind, const QStringList &args)
{
    static const QSet<QString> scopes{"PRIVATE", "PUBLIC", "INTERFACE"};
    QStringList deps;
    if (kind == "target_link_libraries") {
        for (const QString &a : args.mid(1))
            if (!scopes.contains(a))
                deps << a;
        return deps;
    }
    return ArgumentsOf(args, "DEPS");
}

// Target links: what tessaro_library, tessaro_plugin, tessaro_fuzz_target and
// target_link_libraries name, in every CMakeLists of a layer and of a fuzz target; the test
// programs of tessaro_tests are no part of a layer. unknown collects links to targets that no
// layer makes.
QList<TLink> LinkEdges(const QString &root, const TLayerMap &map, QStringList &unknown)
{
    static const QRegularExpression comment("#[^\n]*");
    static const QRegularExpression call(
        R"(\b(tessaro_library|tessaro_plugin|tessaro_fuzz_target|target_link_libraries|add_library|add_executable)\s*\(([^)]*)\))");
    struct TCall {
        QString Folder, Where, Kind;
        QStringList Args;
        bool Layered;
    };
    QList<TCall> calls;
    QHash<QString, QString> targetFolder;
    auto read = [&](const QString &folder, const QString &file, bool layered) {
        const QString rel = QDir(root).relativeFilePath(file);
        QString text = ReadText(file);
        text.replace(comment, QString());
        auto it = call.globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            const QStringList args = m.captured(2).split(QRegularExpression(R"(\s+)"), Qt::SkipEmptyParts);
            if (args.isEmpty())
                continue;
            if (m.captured(1) != "target_link_libraries" && m.captured(1) != "tessaro_fuzz_target")
                targetFolder.insert(args[0], folder);
            calls << TCall{folder, rel, m.captured(1), args, layered};
        }
    };
    for (const TLayer &layer : map.Layers)
        for (const QString &file : LayerFiles(root, map, layer, {"CMakeLists.txt"}))
            read(layer.Folder, file, true);
    for (const QString &target : QDir(root + "/fuzz").entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(root + "/fuzz/" + target + "/CMakeLists.txt"))
            read("fuzz/" + target, root + "/fuzz/" + target + "/CMakeLists.txt", false);
    QList<TLink> links;
    for (const TCall &c : calls) {
        if (c.Kind == "add_library" || c.Kind == "add_executable" || c.Args[0].startsWith("tests_"))
            continue;
        for (const QString &dep : LinkedBy(c.Kind, c.Args)) {
            QString to;
            if (dep.startsWith("Qt6::"))
                to = "Qt" + dep.mid(5);
            else if (targetFolder.contains(dep))
                to = targetFolder.value(dep);
            else if (dep.startsWith("tessaro_") || dep.startsWith("gravelin_") || dep.startsWith("Gravelin"))
                unknown << QString("%1 links %2, which no layer makes").arg(c.Where, dep);
            if (!to.isEmpty() && to != c.Folder)
                links << TLink{c.Folder, to, c.Where + " links " + dep, c.Layered,
                               c.Kind == "tessaro_fuzz_target" ? ArgumentsOf(c.Args, "SOURCES") : QStringList()};
        }
    }
    return links;
}

// Whether what a folder includes touches the folder (or module) given or one of its sub-folders.
bool IncludesAnyOf(const QSet<QString> &included, const QString &folder)
{
    return std::any_of(included.begin(), included.end(),
                       [&](const QString &to) { return to == folder || IsBelow(to, folder); });
}

// The layers one library target is built from: the folder of its CMakeLists and the sub-folders
// listed apart that have no CMakeLists of their own, so that a link serves what any of them includes.
QStringList TargetLayers(const QString &root, const TLayerMap &map, const QString &folder)
{
    QStringList layers{folder};
    for (const TLayer &l : map.Layers) {
        if (!IsBelow(l.Folder, folder))
            continue;
        QString dir = l.Folder;
        while (dir != folder && !QFileInfo::exists(root + '/' + dir + "/CMakeLists.txt"))
            dir = dir.section('/', 0, -2);
        if (dir == folder)
            layers << l.Folder;
    }
    return layers;
}

QStringList Violations(const QString &root, const QString &qtHeaders)
{
    const TLayerMap map = ReadLayerMap(ReadText(root + "/docs/architecture.md"));
    QStringList problems = map.Errors;
    for (const TLayer &l : map.Layers)
        if (!QFileInfo(root + '/' + l.Folder).isDir())
            problems << QString("layer %1 is not a folder of the tree").arg(l.Folder);
    TQtHeaders qt(qtHeaders);
    const QList<TEdge> includes = IncludeEdges(root, map, qt);
    const QList<TLink> links = LinkEdges(root, map, problems);
    QHash<QString, QSet<QString>> allowed, included;
    for (const TLayer &l : map.Layers)
        allowed.insert(l.Folder, AllowedFor(map, l.Folder));
    for (const TEdge &e : includes) {
        included[e.From].insert(e.To);
        if (!allowed.value(e.From).contains(e.To))
            problems << QString("%1: %2 may not use %3").arg(e.Where, e.From, e.To);
    }
    for (const TLink &l : links) {
        if (!l.Layered && !included.contains(l.From))
            for (const TEdge &e : IncludesOf(root, map, qt, l.From, FuzzTargetFiles(root, l.From, l.Sources)))
                included[l.From].insert(e.To);
        bool permitted = !l.Layered, used = false;
        for (const QString &layer : l.Layered ? TargetLayers(root, map, l.From) : QStringList{l.From}) {
            permitted = permitted || allowed.value(layer).contains(l.To);
            used = used || IncludesAnyOf(included.value(layer), l.To);
        }
        if (!permitted)
            problems << QString("%1: %2 may not use %3").arg(l.Where, l.From, l.To);
        if (!used)
            problems << QString("%1: %2 includes nothing of %3").arg(l.Where, l.From, l.To);
    }
    for (const TLayer &l : map.Layers)
        for (const QString &use : l.Uses) {
            if (!IncludesAnyOf(included.value(l.Folder), use))
                problems << QString("layer %1 may use %2 and includes nothing of it").arg(l.Folder, use);
        }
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

// Drawing takes its parameters from the render context it is given: the drawing units of the
// document's objects and frames read no program-wide state.
TEST(LayeringTest, DrawingOfObjectsAndFramesReadsNoProgramGlobals)
{
    QStringList units;
    for (const QString &folder : {QStringLiteral("objects"), QStringLiteral("frame")})
        units << FilesBelow(RepositoryRoot() + "/document/" + folder, {"*Draw.cpp", "*Render.cpp"});
    ASSERT_GE(units.size(), 4);
    for (const QString &unit : units)
        EXPECT_FALSE(ReadText(unit).contains("TessaroGlobals()")) << unit.toStdString();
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
        // Naming a folder from outside gives all of it, its sub-folder listed apart included.
        Write("windows/Window.cpp", "#include \"model/parts/Part.h\"\n#include <QtWidgets/QDialog>\n");
        Write("windows/CMakeLists.txt", "tessaro_library(tessaro_windows\n  DEPS tessaro_model Qt6::Widgets) # links\n"
                                        "tessaro_plugin(WindowsPlugin NAME Plug FOLDER ${X}/Plugins SOURCES a.cpp DEPS tessaro_model)\n");
        Write("fuzz/reader/FuzzReader.cpp", "#include \"fuzz/common/Setup.h\"\n");
        Write("fuzz/common/Setup.h", "#include \"model/Model.h\"\n");
        Write("fuzz/reader/CMakeLists.txt", "tessaro_fuzz_target(reader DEPS tessaro_model)\n");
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
        {"model/CMakeLists.txt", "tessaro_library(tessaro_model DEPS tessaro_rt Qt6::Gui)\ntessaro_plugin(P NAME tessaro_x DEPS tessaro_windows)\n",
         "model/CMakeLists.txt links tessaro_windows: model may not use windows"},
        {"model/Model.cpp", "#include \"model/parts/Part.h\"\n", "model/Model.cpp:1: model may not use model/parts"},
        // What a folder links it must include something of.
        {"windows/CMakeLists.txt", "tessaro_library(tessaro_windows DEPS tessaro_model tessaro_rt Qt6::Widgets)\n",
         "windows/CMakeLists.txt links tessaro_rt: windows includes nothing of platform/rt"},
        {"fuzz/reader/CMakeLists.txt", "tessaro_fuzz_target(reader DEPS tessaro_model tessaro_windows)\n",
         "fuzz/reader/CMakeLists.txt links tessaro_windows: fuzz/reader includes nothing of windows"},
        {"fuzz/reader/CMakeLists.txt", "tessaro_fuzz_target(reader DEPS tessaro_gone)\n",
         "fuzz/reader/CMakeLists.txt links tessaro_gone, which no layer makes"},
        // A permission of the table that nothing takes.
        {"docs/architecture.md", "| folder | level | may use | holds |\n|---|---|---|---|\n| `platform/rt` | 1 | QtCore | |\n"
                                 "| `model/` | 2 | `platform/rt`, QtGui | |\n| `model/parts` | 3 | `model` | |\n"
                                 "| `windows/` | 4 | `model`, `platform/rt`, QtWidgets | |\n",
         "layer windows may use platform/rt and includes nothing of it"},
    };
    Write("tests/common/TestSupport.h", "");
    for (const TCase &c : cases) {
        SetUp();
        Write(c.File, c.Text);
        const QStringList problems = Problems();
        EXPECT_TRUE(problems.contains(c.Expected)) << c.Expected << "\n got: " << problems.join('\n').toStdString();
    }
}

// A library built from a folder and its sub-folder links what either of them includes.
TEST_F(LayeringFixtureTest, ALinkServesTheSubFoldersOfItsTarget)
{
    Write("docs/architecture.md", "| folder | level | may use | holds |\n|---|---|---|---|\n| `platform/rt` | 1 | QtCore | |\n"
                                  "| `model/` | 2 | `platform/rt` | |\n| `model/parts` | 3 | `model`, QtGui | |\n"
                                  "| `windows/` | 4 | `model`, QtWidgets | |\n");
    Write("model/Model.h", "#include \"platform/rt/Rt.h\"\n");
    Write("model/parts/Part.h", "#include \"model/Model.h\"\n#include <QImage>\n");
    EXPECT_EQ(Problems(), QStringList());
    Write("model/parts/CMakeLists.txt", "tessaro_library(tessaro_parts DEPS tessaro_model)\n");
    EXPECT_TRUE(Problems().contains("model/CMakeLists.txt links Qt6::Gui: model may not use QtGui"))
        << "a sub-folder with a library of its own is no part of its parent's";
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
