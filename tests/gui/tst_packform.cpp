/*
 * Tests the package window TFrmPKG and the copy function CopiaArquivos. Before each test, init
 * builds a fresh temporary tree: source/ holds sample files, a folder named like a text file and a
 * folder holding only subfolders, while exe/ stands in for the executable's folder through
 * ExeFolderOverride. The form tests check the layout, the minimized show, the short timer that
 * closes the window, and Escape. The copy tests compare the destination's file list and contents
 * with the source. The command tests put one entry in TreeView1, trigger a menu action and inspect
 * what the recording message backend and shell opener captured.
 */
#include "ExeFolderOverride.h"
#include "RecordingMessageBackend.h"
#include "RecordingShellOpener.h"

#include "diagnostics/PackForm.h"
#include "platform/vcl/Application.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLayout>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace tavo;

namespace {

// QVERIFY2 returns only from this helper, so on a failed open the calling test keeps running, but
// the failure is still recorded against it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields the "<missing>" marker instead of an empty array, so a copy that
    // never arrived does not compare equal to a source file that exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList filesIn(const QString &folder)
{
    // QDir::Hidden is needed so that ".hidden.txt" is listed, and QDir::Files leaves out folders
    // such as the sub.txt folder and BPL/. The extra sort makes the order match the literal lists
    // in the data rows, where ".hidden.txt" comes before "a.txt".
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.sort();
    return names;
}

} // namespace

class TestPackForm : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void layoutAndComponents();
    void shownMinimizedAndClosedByItsTimer();
    void execReturnsWhenTheTimerCloses();
    void escapeClosesBeforeTheTimer();

    void copiaArquivos_data();
    void copiaArquivos();
    void copiaArquivosOverwrites();
    void copiaArquivosStopsAtAFolderInTheWay();
    void failedCopyKeepsTheOldFile();

    void commandsWithNothingSelectedDoNothing();
    void copyCommandsReportSuccessOnly_data();
    void copyCommandsReportSuccessOnly();
    void irNaPastaOpensTheEntrysFolder_data();
    void irNaPastaOpensTheEntrysFolder();

private:
    // source/ holds files and folders to copy; exe/ plays the executable's folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Both paths end in '/', so file names and patterns are appended directly, for example
    // m_source + "a.txt".
    QString m_source;
    QString m_exe;
};

// init runs before every test. Reassigning the unique_ptr destroys the previous QTemporaryDir,
// which removes its tree, so no test sees files left by another.
void TestPackForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_source = m_dir->filePath(QStringLiteral("source/"));
    m_exe = m_dir->filePath(QStringLiteral("exe/"));
    // A folder whose name matches "*.txt" and "*.*" lets the wildcard rows prove that folders are
    // skipped.
    QVERIFY(QDir().mkpath(m_source + QStringLiteral("sub.txt")));
    // onlydirs holds nothing but subfolders, which the "folders only" row relies on.
    QVERIFY(QDir().mkpath(m_source + QStringLiteral("onlydirs/d1")));
    QVERIFY(QDir().mkpath(m_source + QStringLiteral("onlydirs/d2")));
    QVERIFY(QDir().mkpath(m_exe));
    // Each file's content names the file, so a content comparison also shows that the right source
    // reached each destination.
    for (const char *name : {"a.txt", "b.txt", "c.dat", ".hidden.txt", "noext", "x[1].txt"})
        writeFile(m_source + QLatin1String(name), QByteArray("content of ") + name);
}

void TestPackForm::layoutAndComponents()
{
    TFrmPKG form;
    // Constructing the form sets FrmPKG to point at it.
    QCOMPARE(FrmPKG, &form);
    QCOMPARE(form.windowTitle(), QStringLiteral("Package Information"));
    QCOMPARE(form.size(), QSize(506, 371));
    // The window state is already minimized before the form is shown.
    QVERIFY(form.windowState() & Qt::WindowMinimized);
    QCOMPARE(form.TreeView1->indentation(), 19);
    QCOMPARE(form.TreeView1->topLevelItemCount(), 0);
    QCOMPARE(form.TreeView1->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(form.PopupMenu1->actions(),
             (QList<QAction *>{form.IrnaPasta1, form.CopiarparaoDiretorio1,
                               form.CopiarparaoDiretorioBPL1}));
    QCOMPARE(form.IrnaPasta1->text(), QStringLiteral("Ir na Pasta"));
    QCOMPARE(form.CopiarparaoDiretorio1->text(),
             QStringLiteral("Copiar para o Diretorio do (EXE)"));
    QCOMPARE(form.CopiarparaoDiretorioBPL1->text(),
             QStringLiteral("Copiar para o Diretorio (BPL)"));
    // Timer1 fires after 5 ms, but only once the form is shown; until then it is inactive.
    QCOMPARE(form.Timer1->interval(), 5);
    QVERIFY(!form.Timer1->isActive());

    form.resize(800, 600);
    form.layout()->activate();
    // After a resize, TreeView1 fills the whole form with no margins.
    QCOMPARE(form.TreeView1->geometry(), QRect(QPoint(), QSize(800, 600)));
}

void TestPackForm::shownMinimizedAndClosedByItsTimer()
{
    // The form is created on the heap so the test can delete it and then check that FrmPKG is
    // cleared.
    auto *form = new TFrmPKG;
    form->show();
    QVERIFY(form->Timer1->isActive());
    QVERIFY(form->isMinimized());
    // QTRY polls while running the event loop, so the 5 ms timer gets the chance to fire and hide
    // the form within the 2 s limit.
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 2000);
    QVERIFY(!form->Timer1->isActive());
    delete form;
    QCOMPARE(FrmPKG, nullptr);
}

void TestPackForm::execReturnsWhenTheTimerCloses()
{
    // As start-up runs it: create, show modally, destroy. A window that never closes
    // is rejected by the guard and fails the test instead of hanging it.
    bool guardFired = false;
    auto *form = new TFrmPKG;
    QTimer::singleShot(3000, form, [&guardFired, form] {
        guardFired = true;
        // done(-1) gives a result of -1, which differs from QDialog::Rejected, so a run ended by
        // the guard also fails the result check.
        form->done(-1);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    const int result = form->exec();
    QVERIFY(!guardFired);
    // A close by the timer ends exec with Rejected, which is 0.
    QCOMPARE(result, int(QDialog::Rejected));
    QVERIFY(elapsed.elapsed() < 3000);
    delete form;
    QCOMPARE(FrmPKG, nullptr);
}

void TestPackForm::escapeClosesBeforeTheTimer()
{
    TFrmPKG form;
    form.show();
    // With the interval raised to a minute, only the key presses below can close the form.
    form.Timer1->setInterval(60 * 1000); // keep the timer out of the way
    form.Timer1->start();

    // An ordinary key is not enough to close the form.
    QTest::keyClick(form.TreeView1, Qt::Key_A);
    QVERIFY(form.isVisible());
    QTest::keyClick(form.TreeView1, Qt::Key_Escape);
    QVERIFY(!form.isVisible());

    form.show();
    // Escape also closes the form when it is sent to the form rather than to the tree.
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

void TestPackForm::copiaArquivos_data()
{
    QTest::addColumn<QString>("pattern");     // below source/
    QTest::addColumn<QString>("destination"); // below the temporary folder
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("copied");

    // Because of the folder source/sub.txt, this row also shows that a folder matching the pattern
    // is not copied.
    QTest::newRow("wildcard, hidden files included, folders skipped")
        << "*.txt"
        << "exe/" << true << QStringList{".hidden.txt", "a.txt", "b.txt", "x[1].txt"};
    QTest::newRow("star dot star is every file")
        << "*.*"
        << "exe/" << true
        << QStringList{".hidden.txt", "a.txt", "b.txt", "c.dat", "noext", "x[1].txt"};
    QTest::newRow("question mark") << "?.txt"
                                   << "exe/" << true << QStringList{"a.txt", "b.txt"};
    QTest::newRow("plain file") << "c.dat"
                                << "exe/" << true << QStringList{"c.dat"};
    // The brackets are taken literally rather than as a character set, so only the file named
    // x[1].txt matches.
    QTest::newRow("bracket is an ordinary character") << "x[1].txt"
                                                      << "exe/" << true << QStringList{"x[1].txt"};
    QTest::newRow("names match without regard to case") << "A.TXT"
                                                        << "exe/" << true << QStringList{"a.txt"};
    QTest::newRow("no match") << "*.xyz"
                              << "exe/" << true << QStringList{};
    QTest::newRow("folders only") << "onlydirs/*"
                                  << "exe/" << true << QStringList{};
    // With an empty pattern the source is the folder "source/" itself: nothing is copied, yet the
    // call still reports true.
    QTest::newRow("folder without a name") << ""
                                           << "exe/" << true << QStringList{};
    // The only row expecting false: exe/BPL/ does not exist, and the copy must neither create it
    // nor put files there.
    QTest::newRow("missing destination folder is not created")
        << "*.txt"
        << "exe/BPL/" << false << QStringList{};
}

void TestPackForm::copiaArquivos()
{
    QFETCH(QString, pattern);
    QFETCH(QString, destination);
    QFETCH(bool, result);
    QFETCH(QStringList, copied);

    // destination is relative to the temporary folder, so "exe/BPL/" becomes a subfolder of m_exe.
    const QString target = m_dir->filePath(destination);
    QCOMPARE(CopiaArquivos(m_source + pattern, target), result);
    QCOMPARE(filesIn(target), copied);
    if (!result)
        QVERIFY2(!QFileInfo::exists(target), "the destination folder was created");
    // Comparing content per name shows that each listed file is a full copy of its source.
    for (const QString &name : copied)
        QCOMPARE(readFile(target + name), readFile(m_source + name));
}

void TestPackForm::copiaArquivosOverwrites()
{
    // A stale "old" a.txt is placed first, so the check below proves that the copy replaced it.
    writeFile(m_exe + QStringLiteral("a.txt"), "old");
    QVERIFY(CopiaArquivos(m_source + QStringLiteral("a.txt"), m_exe));
    QCOMPARE(readFile(m_exe + QStringLiteral("a.txt")), QByteArray("content of a.txt"));

    // Copying a file onto itself fails and leaves it whole.
    QVERIFY(!CopiaArquivos(m_source + QStringLiteral("a.txt"), m_source));
    QCOMPARE(readFile(m_source + QStringLiteral("a.txt")), QByteArray("content of a.txt"));
}

void TestPackForm::copiaArquivosStopsAtAFolderInTheWay()
{
    // A folder named b.txt sits in exe/, where "?.txt" wants to put the file b.txt.
    QVERIFY(QDir().mkpath(m_exe + QStringLiteral("b.txt")));
    QVERIFY(!CopiaArquivos(m_source + QStringLiteral("?.txt"), m_exe));
    QVERIFY(QFileInfo(m_exe + QStringLiteral("b.txt")).isDir());
}

void TestPackForm::failedCopyKeepsTheOldFile()
{
    // A source that cannot be read (a link to nothing): the copy fails, and the file of that
    // name already in the destination is neither lost nor cut short; no temporary file stays.
    QVERIFY(QFile::link(m_source + QStringLiteral("gone.bin"), m_source + QStringLiteral("d.txt")));
    writeFile(m_exe + QStringLiteral("d.txt"), "old");
    QVERIFY(!CopiaArquivos(m_source + QStringLiteral("d.txt"), m_exe));
    QCOMPARE(readFile(m_exe + QStringLiteral("d.txt")), QByteArray("old"));
    // Only d.txt remains in exe/, so no temporary file from the failed copy was left behind.
    QCOMPARE(filesIn(m_exe), QStringList{QStringLiteral("d.txt")});
}

void TestPackForm::commandsWithNothingSelectedDoNothing()
{
    RecordingMessageBackend messages;
    RecordingShellOpener opener;
    // Redirecting the exe folder to m_exe makes any stray copy appear where filesIn looks.
    ExeFolderOverride exe(m_exe);
    TFrmPKG form;

    form.IrnaPasta1->trigger();
    form.CopiarparaoDiretorio1->trigger();
    form.CopiarparaoDiretorioBPL1->trigger();

    // An entry that exists but is not selected is not acted on either.
    auto *item = new QTreeWidgetItem(form.TreeView1, {m_source + QStringLiteral("*.txt")});
    form.TreeView1->setCurrentItem(item);
    // The item is current but deselected; the commands check the selection, not just the current
    // item.
    item->setSelected(false);
    form.CopiarparaoDiretorio1->trigger();
    form.IrnaPasta1->trigger();

    QCOMPARE(messages.count(), 0);
    QCOMPARE(opener.opened(), QStringList());
    QCOMPARE(filesIn(m_exe), QStringList());
}

void TestPackForm::copyCommandsReportSuccessOnly_data()
{
    // entry is the tree item's text relative to source/, toBpl picks the BPL command, makeBpl
    // creates exe/BPL first, and messages is the expected count of success boxes.
    QTest::addColumn<QString>("entry"); // below source/
    QTest::addColumn<bool>("toBpl");
    QTest::addColumn<bool>("makeBpl");
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<int>("messages");

    QTest::newRow("to exe folder")
        << "?.txt" << false << false << QStringList{"a.txt", "b.txt"} << 1;
    QTest::newRow("to BPL folder") << "c.dat" << true << true << QStringList{"c.dat"} << 1;
    // Copying nothing still counts as success and shows the message once.
    QTest::newRow("no match still reports success")
        << "*.xyz" << false << false << QStringList{} << 1;
    // Without an exe/BPL folder the copy fails and no message is shown, not even an error.
    QTest::newRow("no BPL folder: silent failure")
        << "c.dat" << true << false << QStringList{} << 0;
}

void TestPackForm::copyCommandsReportSuccessOnly()
{
    QFETCH(QString, entry);
    QFETCH(bool, toBpl);
    QFETCH(bool, makeBpl);
    QFETCH(QStringList, copied);
    QFETCH(int, messages);

    // The application title becomes the caption of the success message checked below.
    Application::setTitle(QStringLiteral("Consulta Débitos TAVO"));
    RecordingMessageBackend recorder;
    ExeFolderOverride exe(m_exe);
    if (makeBpl)
        QVERIFY(QDir().mkpath(m_exe + QStringLiteral("BPL")));
    TFrmPKG form;
    // The entry is made current, which also leaves it selected, unlike the earlier test that
    // clears the selection.
    form.TreeView1->setCurrentItem(new QTreeWidgetItem(form.TreeView1, {m_source + entry}));

    (toBpl ? form.CopiarparaoDiretorioBPL1 : form.CopiarparaoDiretorio1)->trigger();

    QCOMPARE(filesIn(toBpl ? m_exe + QStringLiteral("BPL/") : m_exe), copied);
    QCOMPARE(recorder.count(), messages);
    if (messages) {
        const MessageRequest expected{
            MsgSource::PlatformMessageBox, MsgKind::Plain, QStringLiteral("Consulta Débitos TAVO"),
            QStringLiteral("Arquivo copiado com sucesso."), MsgButton::OK};
        QCOMPARE(recorder.last(), expected);
    }
}

void TestPackForm::irNaPastaOpensTheEntrysFolder_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("folder");

    // The folder passed to the opener is the entry's text up to and including its last '/';
    // "vcl.bpl" has none, which gives an empty string.
    QTest::newRow("pattern") << "/opt/pacotes/*.bpl"
                             << "/opt/pacotes/";
    QTest::newRow("folder itself") << "/opt/pacotes/"
                                   << "/opt/pacotes/";
    QTest::newRow("no folder part") << "vcl.bpl"
                                    << "";
}

void TestPackForm::irNaPastaOpensTheEntrysFolder()
{
    QFETCH(QString, entry);
    QFETCH(QString, folder);
    RecordingMessageBackend messages;
    RecordingShellOpener opener;
    // The opener refuses every request, which checks that a failed open shows no message.
    opener.setResult(false);
    TFrmPKG form;
    form.TreeView1->setCurrentItem(new QTreeWidgetItem(form.TreeView1, {entry}));

    form.IrnaPasta1->trigger();
    QCOMPARE(opener.opened(), QStringList{folder});
    QCOMPARE(messages.count(), 0); // a refused request shows nothing
}

QTEST_MAIN(TestPackForm)
#include "tst_packform.moc"
