/*
 * Exercises the settings store, the private work folder, the replace-on-commit file writer and the
 * dialog service, using real files and scripted answers. Disk tests build what they need below
 * their own TTempFolder and judge results by reading the files, modes and folder listings back.
 * Some state is shared by the whole process: the work folder base with its cached path,
 * environment variables, the file size limit and the installed dialog service. The tests that
 * change such state put it back at the end, because later tests in the same process depend on the
 * defaults.
 */
#include "platform/rt/DialogService.h"
#include "platform/rt/SafeFileWriter.h"
#include "platform/rt/SettingsStore.h"
#include "platform/rt/WorkFolder.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The leading backslash belongs to the key as callers write it, not to the stored section name:
// the file text compared below begins with [Software.
const QString CategoryKey = "\\Software\\Zelvarine\\tessaro lumendrax\\Category";

TEST(SettingsStore, KeysAndValuesInOneIniFile)
{
    TTempFolder dir;
    const QString file = dir.File("config/tessaro/settings.ini");  // folder made on first write
    {
        // The inner scope destroys this store before the same file is opened again, so the second
        // store has to find the values on disk.
        TSettingsStore store(file);
        EXPECT_FALSE(store.KeyExists(CategoryKey));
        EXPECT_TRUE(store.CreateKey(CategoryKey));
        EXPECT_TRUE(store.KeyExists(CategoryKey));
        EXPECT_TRUE(store.KeyExists("\\software\\ZELVARINE"));  // a parent of an existing key
        // A created key exists before it holds any value, so KeyExists and ValueExists have to be
        // asked separately.
        EXPECT_FALSE(store.ValueExists(CategoryKey, "Folder"));
        EXPECT_TRUE(store.WriteString(CategoryKey, "Folder", "/home/u/cards/"));
        // An empty value name means the key's own default value, which the file keeps under the
        // name @.
        EXPECT_TRUE(store.WriteString(CategoryKey, "", "default value"));
        EXPECT_TRUE(store.WriteInteger(CategoryKey, "Count", 3));
    }
    TSettingsStore again(file);
    // Key and value name are both given in another case here, as lookup ignores case in each.
    EXPECT_EQ(again.ReadString(CategoryKey.toUpper(), "FOLDER"), "/home/u/cards/");
    EXPECT_EQ(again.ReadString(CategoryKey, ""), "default value");
    EXPECT_EQ(again.ReadInteger(CategoryKey, "Count", 0), 3);
    EXPECT_EQ(again.ReadString(CategoryKey, "missing", "def"), "def");
    // The exact text shows that names keep the spelling and order of writing, and that neither the
    // parent key nor the missing value that was asked for left an entry behind.
    EXPECT_EQ(dir.Read("config/tessaro/settings.ini"),
              "[Software\\Zelvarine\\tessaro lumendrax\\Category]\nFolder=/home/u/cards/\n@=default value\nCount=3\n");
    EXPECT_TRUE(TSettingsStore::DefaultFileName().endsWith("/tessaro/settings.ini"));
}

TEST(SettingsStore, WriteFailureIsReportedNotThrown)
{
    TTempFolder dir;
    dir.Write("blocker", "a file where the folder should be");
    // The path runs through a plain file, so the folder for the settings cannot be made and the
    // write has to fail whatever the user's rights are.
    TSettingsStore store(dir.File("blocker/settings.ini"));
    EXPECT_FALSE(store.WriteString(CategoryKey, "x", "1"));
    EXPECT_FALSE(store.LastError().isEmpty());
}

TEST(WorkFolder, CreatedPrivateAndCheckedAtStart)
{
    TTempFolder dir;
    // The base does not exist yet: the call makes it, adds the fixed folder name below it and
    // returns the path with a trailing slash.
    const TWorkFolderResult result = PreparePrivateWorkFolder(dir.File("base"));
    ASSERT_TRUE(result.Ok()) << result.Error.toStdString();
    EXPECT_EQ(result.Path, dir.File("base/tessaro-lumendrax/"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(result.Path).constData(), &st), 0);
    // The mask 07777 drops the file type but keeps the set-id and sticky bits, so the comparison
    // demands exactly 0700 with no extra bit set.
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Readable by others: our own folder, so the mode is tightened.
    ::chmod(QFile::encodeName(result.Path).constData(), 0755);
    EXPECT_TRUE(PreparePrivateWorkFolder(dir.File("base")).Ok());
    ::stat(QFile::encodeName(result.Path).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Writable by others: files may have been planted, refused.
    ::chmod(QFile::encodeName(result.Path).constData(), 0773);
    // Mode 0773 lets group and others write. Unlike the 0755 case it is not repaired, since
    // tightening the mode now would not undo what was already put there.
    EXPECT_FALSE(PreparePrivateWorkFolder(dir.File("base")).Ok());

    // A new base also discards the cached path, so the next PrivateWorkFolder call prepares and
    // checks the folder below it.
    SetWorkFolderBase(dir.File("other"));
    EXPECT_EQ(PrivateWorkFolder(), dir.File("other/tessaro-lumendrax/"));
    ::chmod(QFile::encodeName(dir.File("other/tessaro-lumendrax")).constData(), 0777);
    EXPECT_EQ(PrivateWorkFolder(), dir.File("other/tessaro-lumendrax/"));  // cached once checked
    // Setting the same base again is enough to drop the cache. The next call therefore sees mode
    // 0777 and throws, where PreparePrivateWorkFolder would return the error in its result.
    SetWorkFolderBase(dir.File("other"));
    EXPECT_THROW(PrivateWorkFolder(), EWorkFolderError);
    // An empty base returns to the default one and keeps this test's folder from being used by
    // later tests.
    SetWorkFolderBase(QString());
}

// Temporary work goes below the cache folder, never the runtime folder (a small memory file
// system meant for sockets).
TEST(WorkFolder, LivesInTheCacheFolder)
{
    TTempFolder dir;
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. The restore step below relies on that difference.
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR"), savedCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    // The runtime folder really exists, so it would be usable, and finding it empty at the end
    // shows that nothing was created in it.
    QDir().mkpath(dir.File("run"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.File("run")));
    qputenv("HOME", QFile::encodeName(dir.File("home")));
    struct TCase {
        QByteArray Cache;   // null: unset
        QString Base;
    } cases[] = {
        {QFile::encodeName(dir.File("cache")), dir.File("cache")},
        {QByteArray(), dir.File("home/.cache")},
        {"relative/cache", dir.File("home/.cache")},   // not absolute: ignored
    };
    for (const TCase &c : cases) {
        // The test is for null, not for empty, because only null stands for an unset variable in
        // the table.
        if (c.Cache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", c.Cache);
        EXPECT_EQ(DefaultWorkFolderBase(), c.Base) << c.Cache.constData();
    }
    // Forgets any path cached earlier. The default base is worked out at the next
    // PrivateWorkFolder call, so the variable set on the following line still counts.
    SetWorkFolderBase(QString());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.File("cache")));
    const QString folder = PrivateWorkFolder();
    EXPECT_EQ(folder, dir.File("cache/tessaro-lumendrax/"));
    struct stat st {};
    // lstat does not follow links, so the folder check below would fail for a symbolic link that
    // leads to a folder.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_TRUE(QDir(dir.File("run")).isEmpty());
    // The cached path lies in this test's temporary folder and must not outlive it.
    SetWorkFolderBase(QString());
    // Unsets a variable that was unset before instead of leaving it empty, which other code could
    // treat differently.
    auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("XDG_RUNTIME_DIR", savedRuntime);
    restore("XDG_CACHE_HOME", savedCache);
    restore("HOME", savedHome);
}

TEST(WorkFolder, SymbolicLinkAndForeignOwnerAreRefused)
{
    TTempFolder dir;
    QDir().mkpath(dir.File("target"));
    QDir().mkpath(dir.File("base"));
    // The link leads to an ordinary folder of the same user, so the link itself is the only ground
    // for refusal.
    ASSERT_TRUE(QFile::link(dir.File("target"), dir.File("base/tessaro-lumendrax")));
    TWorkFolderResult result = PreparePrivateWorkFolder(dir.File("base"));
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.Error.contains("symbolic link"));

    // A plain file in the folder's place is refused as well, and the call must not replace it with
    // a folder.
    dir.Write("filebase/tessaro-lumendrax", "not a folder");
    EXPECT_FALSE(PreparePrivateWorkFolder(dir.File("filebase")).Ok());

    // The checks that need no special rights come first, so they run for every user before the
    // rest is skipped.
    if (::geteuid() != 0)
        GTEST_SKIP() << "changing the owner needs root";
    QDir().mkpath(dir.File("foreign/tessaro-lumendrax"));
    // The new owner only has to differ from the effective user, which is root at this point.
    ASSERT_EQ(::chown(QFile::encodeName(dir.File("foreign/tessaro-lumendrax")).constData(), 65534, 65534), 0);
    result = PreparePrivateWorkFolder(dir.File("foreign"));
    EXPECT_FALSE(result.Ok());
    EXPECT_TRUE(result.Error.contains("another user"));
}

TEST(SafeFileWriter, ReplacesOnlyWhenComplete)
{
    TTempFolder dir;
    dir.Write("doc.qvf", "old");
    {
        TSafeFileWriter writer(dir.File("doc.qvf"));
        ASSERT_TRUE(writer.Open());
        // The writer serves as the stream's device, so streamed values and direct Write calls end
        // up in one sequence of bytes.
        QDataStream stream(&writer);
        stream << quint32(0x01020304);
        EXPECT_TRUE(writer.Write("tail"));
        EXPECT_EQ(dir.Read("doc.qvf"), "old");  // nothing visible before the commit
        EXPECT_TRUE(writer.Commit()) << writer.ErrorString().toStdString();
    }
    // QDataStream writes the high byte first by default, so 0x01020304 gives the bytes 1, 2, 3, 4,
    // and the four letters of "tail" make eight.
    EXPECT_EQ(dir.Read("doc.qvf"), QByteArray("\x01\x02\x03\x04tail", 8));
    {
        TSafeFileWriter writer(dir.File("closed.txt"));
        // There is no Open call here: the first Write opens the writer by itself.
        writer.Write("closed first");
        writer.close();  // as a stream's owner may do before the commit
        EXPECT_TRUE(writer.Commit()) << writer.ErrorString().toStdString();
        EXPECT_FALSE(writer.Open());  // a committed writer is done
    }
    EXPECT_EQ(dir.Read("closed.txt"), "closed first");
    // Removed so that the listing at the end has to show doc.qvf alone.
    QFile::remove(dir.File("closed.txt"));
    {
        TSafeFileWriter writer(dir.File("doc.qvf"));
        writer.Write("abandoned");
    }  // destroyed without commit
    EXPECT_EQ(dir.Read("doc.qvf"), QByteArray("\x01\x02\x03\x04tail", 8));
    // Neither the two commits nor the abandoned writer may leave a temporary file beside the
    // target.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList({"doc.qvf"}));
}

TEST(SafeFileWriter, CopyReplacesTheTargetOrKeepsItAndSaysWhy)
{
    TTempFolder dir;
    QByteArray big(3 << 20, 'x');   // more than one piece
    // A different first byte makes the pieces distinguishable, so a copy that mixed up their order
    // would not compare equal. The size is 3 * 1048576 = 3145728 bytes.
    big[0] = 'a';
    dir.Write("picture.jpg", big);
    dir.Write("old.jpg", "old");
    QString error;
    EXPECT_TRUE(TSafeFileWriter::CopyWhole(dir.File("picture.jpg"), dir.File("old.jpg"), &error));
    EXPECT_EQ(dir.Read("old.jpg"), big);
    // The source is missing, so the copy fails before the target is touched, and the message names
    // the source file.
    EXPECT_FALSE(TSafeFileWriter::CopyWhole(dir.File("missing.jpg"), dir.File("old.jpg"), &error));
    EXPECT_TRUE(error.contains("missing.jpg")) << error.toStdString();
    // Without this the text of the previous failure would satisfy the check after the next call.
    error.clear();
    // The target's folder is missing and is not created, unlike the settings store, which makes
    // its folder on the first write.
    EXPECT_FALSE(TSafeFileWriter::CopyWhole(dir.File("picture.jpg"), dir.File("no folder/x.jpg"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dir.Read("old.jpg"), big);
}

TEST(SafeFileWriter, FailedWriteKeepsOldFileAndFirstError)
{
    TTempFolder dir;
    dir.Write("doc.qvf", "old content");
    // A file size limit makes the write fail the way a full disk does, with a real errno.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. It has to be ignored
    // before the limit is set, so that the write returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays, so a process without special rights
    // can raise the soft one again.
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);

    TSafeFileWriter writer(dir.File("doc.qvf"));
    // Results are collected in ok rather than asserted, so that nothing leaves the function while
    // the limit is in force.
    bool ok = writer.Open();
    // 65536 bytes against a limit of 4096, so the data cannot fit.
    ok = ok && writer.Write(QByteArray(64 * 1024, 'x'));
    const QString afterWrite = writer.ErrorString();
    // The call stands left of && so that it runs even when ok is already false. The same order is
    // used for Commit, as the test needs both calls after the failure.
    ok = writer.Write("more") && ok;
    ok = writer.Commit() && ok;

    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so the default action is not active while the small limit still
    // applies.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(afterWrite.isEmpty());
    EXPECT_EQ(writer.ErrorString(), afterWrite);  // the first error, not a later one
    // This text would mean that the errno of the failed write was lost before the message was
    // made.
    EXPECT_FALSE(writer.ErrorString().contains("Unknown error"));
    EXPECT_TRUE(writer.ErrorString().contains("File too large")) << writer.ErrorString().toStdString();
    EXPECT_EQ(dir.Read("doc.qvf"), "old content");
    // The writer still exists here, so the failed commit itself, not the destructor, has to have
    // removed the temporary file.
    EXPECT_EQ(QDir(dir.Path()).entryList(QDir::Files), QStringList({"doc.qvf"}));
}

TEST(SafeFileWriter, UnwritableFolderFailsAtOpen)
{
    TTempFolder dir;
    dir.Write("file", "x");
    QString error;
    // The parent is a plain file, so this fails for root too, unlike the read-only folder below.
    EXPECT_FALSE(TSafeFileWriter::WriteWhole(dir.File("file/doc.qvf"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QDir().mkpath(dir.File("ro"));
    dir.Write("ro/doc.qvf", "old");
    ::chmod(QFile::encodeName(dir.File("ro")).constData(), 0500);
    // Mode 0500 lets the folder be entered but not changed. The old file is itself writable, yet
    // the replacement fails because it needs a new entry in the folder.
    EXPECT_FALSE(TSafeFileWriter::WriteWhole(dir.File("ro/doc.qvf"), "new", &error));
    ::chmod(QFile::encodeName(dir.File("ro")).constData(), 0700);
    EXPECT_EQ(dir.Read("ro/doc.qvf"), "old");
}

TEST(DialogService, ScriptedAnswersAndRecordedQuestions)
{
    TScriptedDialogService script;
    // Until the scope ends, the free functions and DialogService() are answered by the script.
    TDialogServiceScope scope(script);
    script.QueueAnswer(IDNO);
    script.QueueText("typed");
    // Cancelling applies to a kind of dialog, so the queued entry must match the question that
    // will meet it.
    script.QueueCancel(TScriptedDialogService::dkInput);
    script.QueueOpenFile("/tmp/a.qvf");
    script.QueueColor(Qt::red);

    EXPECT_EQ(MessageBox("Save changes?", "", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(DialogService().InputBox("Caption", "Name:", "def"), "typed");
    // The cancelled input box gives back the default text, so a caller cannot tell it from
    // accepting the default.
    EXPECT_EQ(DialogService().InputBox("Caption", "Name:", "def"), "def");
    TFileDialogRequest request;
    request.Title = "Open";
    EXPECT_EQ(DialogService().OpenFileName(request), "/tmp/a.qvf");
    QColor color(Qt::blue);
    EXPECT_TRUE(DialogService().ChooseColor(color));
    EXPECT_EQ(color, QColor(Qt::red));
    EXPECT_EQ(script.PendingAnswers(), 0);

    // Five answers were used by five questions. This is an assertion because the first element is
    // read next.
    ASSERT_EQ(script.Questions().size(), 5u);
    const auto &q = script.Questions()[0];
    EXPECT_EQ(q.Kind, TScriptedDialogService::dkMessage);
    EXPECT_EQ(q.Text, "Save changes?");
    EXPECT_EQ(q.Title, "");
    // The one flags argument is recorded in two parts, the button set here and the icon below.
    EXPECT_EQ(q.Buttons, MB_YESNOCANCEL);
    EXPECT_EQ(q.Icon, MB_ICONQUESTION);

    // One question too many fails at once instead of waiting.
    EXPECT_THROW(ShowMessage("surprise"), EUnexpectedDialog);
    // A queued answer of another kind is not used for the question; the mismatch counts as an
    // unexpected dialog.
    script.QueueText("wrong kind");
    EXPECT_THROW(MessageBox("q", "", MB_YESNO), EUnexpectedDialog);
    QStringList problems;
    script.SetUnexpectedHandler([&](const QString &p) { problems.append(p); });
    // Clear drops the queue but keeps the handler, which is called by the next question.
    script.Clear();
    // With a handler the question is reported and then answered by its default button, here the
    // second one, No, instead of throwing.
    EXPECT_EQ(MessageBox("q", "", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(problems.size(), 1);
}

TEST(DialogService, ButtonSetsAndDefaults)
{
    EXPECT_EQ(MessageBoxButtons(MB_OK), std::vector<int>({IDOK}));
    EXPECT_EQ(MessageBoxButtons(MB_OKCANCEL | MB_ICONWARNING), std::vector<int>({IDOK, IDCANCEL}));
    EXPECT_EQ(MessageBoxButtons(MB_YESNOCANCEL), std::vector<int>({IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(MessageBoxButtons(MB_YESNO), std::vector<int>({IDYES, IDNO}));
    EXPECT_EQ(MessageBoxDefaultResult(MB_YESNO), IDYES);
    EXPECT_EQ(MessageBoxDefaultResult(MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
    EXPECT_EQ(MessageBoxDefaultResult(MB_OK | MB_DEFBUTTON3), IDOK);  // no third button
    // Without a Cancel button Escape answers No, and with one it answers Cancel, whichever button
    // is the default.
    EXPECT_EQ(MessageBoxEscapeResult(MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxEscapeResult(MB_YESNOCANCEL), IDCANCEL);

    // Nothing installed: answered without a window.
    ASSERT_NE(dynamic_cast<TDefaultDialogService *>(&DialogService()), nullptr);
    EXPECT_EQ(MessageBox("q", "", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(DialogService().InputBox("c", "p", "def"), "def");
    // No choice is an empty string; the start folder is not returned in its place.
    EXPECT_EQ(DialogService().ChooseFolder("t", "/"), "");
}

} // namespace

namespace {

TEST(SafeFileWriter, KeepsTheModeOfTheFileItReplaces)
{
    TTempFolder dir;
    dir.Write("private.ini", "old");
    // The commit puts a new file in the old one's place, so without copying the mode the new file
    // would get the usual creation mode and could become readable by others.
    ASSERT_TRUE(QFile::setPermissions(dir.File("private.ini"), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(TSafeFileWriter::WriteWhole(dir.File("private.ini"), "new"));
    EXPECT_EQ(dir.Read("private.ini"), "new");
    // The owner, group and other flags are tested one by one because Qt also reports separate
    // flags for the current user.
    const QFile::Permissions mode = QFile::permissions(dir.File("private.ini"));
    EXPECT_TRUE(mode & QFile::ReadOwner);
    EXPECT_FALSE(mode & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

} // namespace
