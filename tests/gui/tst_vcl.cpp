#include "FixedClock.h"
#include "RecordingMessageBackend.h"
#include "RecordingShellOpener.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/Clock.h"
#include "platform/vcl/MessageDialog.h"
#include "platform/vcl/ShellOpen.h"
#include "shared/common/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace tavo;

namespace {

// An object whose event handler fails the way application code does.
class ThrowingObject : public QObject
{
public:
    std::function<void()> thrower;
    int eventsSeen = 0;

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++eventsSeen;
        if (thrower)
            thrower();
        return true;
    }
};

MessageRequest errorBox(const QString &text)
{
    return MessageRequest{MsgSource::PlatformMessageBox, MsgKind::Error, Application::title(), text,
                          MsgButton::OK};
}

} // namespace

class TestVcl : public QObject
{
    Q_OBJECT

private slots:
    void init() { Application::setTitle(QStringLiteral("Consulta Débitos TAVO")); }

    void exceptionLeavingAnEventHandlerIsShown_data();
    void exceptionLeavingAnEventHandlerIsShown();
    void exceptionFromSlotOfTimerIsShownAndLoopGoesOn();
    void exceptionFromClickHandlerIsShown();
    void handleExceptionOutsideTheLoop();

    void msgComponentRecordsKindCaptionAndButtons_data();
    void msgComponentRecordsKindCaptionAndButtons();
    void queuedAnswersAreReturnedInOrder();
    void plainMessageCarriesTheTitle();
    void recordersRestoreWhatTheyReplaced();

    void exeFolderEndsWithSlash();
    void configFileIsLookedForInOrder_data();
    void configFileIsLookedForInOrder();
    void outputFileGoesBesideTheExecutableWhenWritable();
    void versionText();
    void windowFontsHaveAStandIn();
};

void TestVcl::exceptionLeavingAnEventHandlerIsShown_data()
{
    QTest::addColumn<std::function<void()>>("thrower");
    QTest::addColumn<QString>("text");

    QTest::newRow("platform error")
        << std::function<void()>([] { throw EDBXError(QStringLiteral("Tabela não encontrada")); })
        << "Tabela não encontrada";
    QTest::newRow("conversion error") << std::function<void()>([] {
        throw EConvertError(QStringLiteral("'31/02/2025' is not a valid date"));
    }) << "'31/02/2025' is not a valid date";
    QTest::newRow("standard exception")
        << std::function<void()>([] { throw std::runtime_error("falha de leitura"); })
        << "falha de leitura";
    QTest::newRow("anything else")
        << std::function<void()>([] { throw 42; }) << "Exceção desconhecida.";
}

void TestVcl::exceptionLeavingAnEventHandlerIsShown()
{
    QFETCH(std::function<void()>, thrower);
    QFETCH(QString, text);
    RecordingMessageBackend recorder;
    ThrowingObject target;
    target.thrower = thrower;

    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    QCOMPARE(recorder.questions(), QList<MessageRequest>{errorBox(text)});

    // The program goes on: the next event is delivered normally.
    target.thrower = nullptr;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(target.eventsSeen, 2);
    QCOMPARE(recorder.count(), 1);
}

void TestVcl::exceptionFromSlotOfTimerIsShownAndLoopGoesOn()
{
    RecordingMessageBackend recorder;
    bool later = false;
    QTimer::singleShot(0, this,
                       [] { throw EDatabaseError(QStringLiteral("Field 'VALOR' not found")); });
    QTimer::singleShot(20, this, [&later] { later = true; });
    QTRY_VERIFY_WITH_TIMEOUT(later, 5000);
    QCOMPARE(recorder.questions(),
             QList<MessageRequest>{errorBox(QStringLiteral("Field 'VALOR' not found"))});
}

void TestVcl::exceptionFromClickHandlerIsShown()
{
    RecordingMessageBackend recorder;
    QPushButton button(QStringLiteral("Gerar Boleto"));
    int clicks = 0;
    connect(&button, &QPushButton::clicked, this, [&clicks] {
        if (++clicks == 1)
            throw EInvalidOperation(QStringLiteral("Dataset not in edit or insert mode"));
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Dataset not in edit or insert mode")});
    QCOMPARE(recorder.last().kind, MsgKind::Error);

    // The button is still usable afterwards.
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);
    QCOMPARE(recorder.count(), 1);
}

void TestVcl::handleExceptionOutsideTheLoop()
{
    RecordingMessageBackend recorder;
    try {
        throw EDBXError(QStringLiteral("Connection refused"));
    } catch (...) {
        Application::handleException(std::current_exception());
    }
    Application::handleException(std::runtime_error("disco cheio"));
    QCOMPARE(recorder.questions(),
             (QList<MessageRequest>{errorBox(QStringLiteral("Connection refused")),
                                    errorBox(QStringLiteral("disco cheio"))}));
}

void TestVcl::msgComponentRecordsKindCaptionAndButtons_data()
{
    QTest::addColumn<MsgKind>("kind");
    QTest::addColumn<QString>("caption");

    QTest::newRow("warning") << MsgKind::Warning << "Atenção";
    QTest::newRow("error") << MsgKind::Error << "Erro";
    QTest::newRow("information") << MsgKind::Information << "Informação";
    QTest::newRow("confirmation") << MsgKind::Confirmation << "Confirmação";
}

void TestVcl::msgComponentRecordsKindCaptionAndButtons()
{
    QFETCH(MsgKind, kind);
    QFETCH(QString, caption);
    RecordingMessageBackend recorder;
    TMsgDialog msg;
    const QString text = QStringLiteral("Primeira linha\rSegunda linha");

    QCOMPARE(msg.Execute(kind, text, MsgButton::Yes | MsgButton::No), MsgButton::OK);
    const MessageRequest expected{MsgSource::MsgComponent, kind, caption, text,
                                  MsgButton::Yes | MsgButton::No};
    QCOMPARE(recorder.questions(), QList<MessageRequest>{expected});
}

void TestVcl::queuedAnswersAreReturnedInOrder()
{
    RecordingMessageBackend recorder;
    recorder.queueAnswer(MsgButton::No);
    recorder.queueAnswer(MsgButton::Yes);
    TMsgDialog msg;
    const MsgButtons yesNo = MsgButton::Yes | MsgButton::No;
    QCOMPARE(msg.Execute(MsgKind::Confirmation, QStringLiteral("Um?"), yesNo), MsgButton::No);
    QCOMPARE(msg.Execute(MsgKind::Confirmation, QStringLiteral("Dois?"), yesNo), MsgButton::Yes);
    QCOMPARE(msg.Execute(MsgKind::Information, QStringLiteral("Três")), MsgButton::OK);
}

void TestVcl::plainMessageCarriesTheTitle()
{
    RecordingMessageBackend recorder;
    Application::showMessage(QStringLiteral("Arquivo copiado com sucesso."));
    const MessageRequest expected{MsgSource::PlatformMessageBox, MsgKind::Plain,
                                  QStringLiteral("Consulta Débitos TAVO"),
                                  QStringLiteral("Arquivo copiado com sucesso."), MsgButton::OK};
    QCOMPARE(recorder.questions(), QList<MessageRequest>{expected});
}

void TestVcl::recordersRestoreWhatTheyReplaced()
{
    RecordingMessageBackend outer;
    {
        RecordingMessageBackend inner;
        TMsgDialog().Execute(MsgKind::Error, QStringLiteral("interno"));
        QCOMPARE(inner.count(), 1);
    }
    TMsgDialog().Execute(MsgKind::Error, QStringLiteral("externo"));
    QCOMPARE(outer.texts(), QStringList{QStringLiteral("externo")});

    const QDateTime fixed(QDate(2025, 3, 5), QTime(23, 59, 59));
    {
        FixedClock clock(fixed);
        QCOMPARE(tavo::now(), fixed);
        QCOMPARE(tavo::today(), QDate(2025, 3, 5));
    }
    QVERIFY(qAbs(tavo::now().secsTo(QDateTime::currentDateTime())) < 5);

    RecordingShellOpener opener;
    opener.setResult(false);
    QVERIFY(!tavo::shellOpen(QStringLiteral("/tmp/quaro.pdf")));
    QCOMPARE(opener.opened(), QStringList{QStringLiteral("/tmp/quaro.pdf")});
}

void TestVcl::exeFolderEndsWithSlash()
{
    QCOMPARE(Application::exeFolder(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    Application::setExeFolderOverride(QStringLiteral("/opt/quaro"));
    QCOMPARE(Application::exeFolder(), QStringLiteral("/opt/quaro/"));
    Application::setExeFolderOverride(QString());
}

// quaro.ini beside the executable first, then the user's configuration folder, then the
// machine's; beside the executable when there is none at all.
void TestVcl::configFileIsLookedForInOrder_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << QStringList{} << "exe";
    QTest::newRow("all three") << QStringList{"exe", "user", "etc"} << "exe";
    QTest::newRow("user and machine") << QStringList{"user", "etc"} << "user";
    QTest::newRow("machine only") << QStringList{"etc"} << "etc";
}

void TestVcl::configFileIsLookedForInOrder()
{
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QHash<QString, QString> folders{{"exe", dir.filePath("desk")},
                                          {"user", dir.filePath("xdg/quaro")},
                                          {"etc", dir.filePath("etc/quaro")}};
    for (const QString &f : folders)
        QVERIFY(QDir().mkpath(f));
    for (const QString &p : present) {
        QFile file(folders[p] + "/quaro.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", dir.filePath("xdg").toUtf8());
    Application::setExeFolderOverride(folders["exe"]);
    Application::setSystemConfigFolderOverride(folders["etc"]);
    const QString found = Application::configFilePath(QStringLiteral("quaro.ini"));
    Application::setExeFolderOverride(QString());
    Application::setSystemConfigFolderOverride(QString());
    qputenv("XDG_CONFIG_HOME", oldXdg);
    QCOMPARE(found, folders[expected] + "/quaro.ini");
}

void TestVcl::outputFileGoesBesideTheExecutableWhenWritable()
{
    QTemporaryDir dir;
    Application::setExeFolderOverride(dir.path());
    QCOMPARE(Application::outputFilePath(QStringLiteral("quaro.pdf")), dir.filePath("quaro.pdf"));
    // A folder this process may not write (not testable as root, who may write anywhere).
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool writable = QFileInfo(dir.path()).isWritable();
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const QString path = Application::outputFilePath(QStringLiteral("quaro.pdf"));
    qputenv("XDG_CACHE_HOME", oldCache);
    Application::setExeFolderOverride(QString());
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (writable)
        QSKIP("running as a user who may write any folder");
    QCOMPARE(path, cache.filePath("quaro/quaro.pdf"));
    QVERIFY(QFileInfo(cache.filePath("quaro")).isDir());
}

void TestVcl::versionText()
{
    QCOMPARE(Application::versionText(), QStringLiteral("7.5.15.2"));
}

void TestVcl::windowFontsHaveAStandIn()
{
    if (!QFontDatabase::families().contains(QStringLiteral("DejaVu Sans Condensed")))
        QSKIP("fonts-dejavu-extra is not installed");
    const bool ownTahoma = QFontDatabase::families().contains(QStringLiteral("Tahoma"));
    const QString tahoma = Application::loadWindowFonts();
    QCOMPARE(tahoma,
             ownTahoma ? QStringLiteral("Tahoma") : QStringLiteral("DejaVu Sans Condensed"));
    QFont title(QStringLiteral("MS Sans Serif"));
    title.setPixelSize(16);
    title.setBold(true);
    const QFontInfo drawn(title);
    QCOMPARE(drawn.pixelSize(), 16); // not a 13-pixel bitmap
    QVERIFY(drawn.bold());
}

int main(int argc, char **argv)
{
    TavoApplication app(argc, argv);
    TestVcl test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vcl.moc"
