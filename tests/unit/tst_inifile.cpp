/*
 * Tests IniFile lookups against small files written into a temporary directory, each under a fresh
 * numbered name. value returns an empty optional when the section or key is absent, which is kept
 * apart from a present but empty value. readString uses its fallback only in the absent case. The
 * rows cover name matching, trimming and quotes, comments, repeated keys and sections, line
 * endings, byte-order marks and encodings, a length cap, and a missing file.
 */
#include "connection/IniFile.h"

#include <QTemporaryDir>
#include <QTest>

using tavo::IniFile;

// Lets std::optional<QString> be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // Fails the run before any file is written if the temporary directory could not be created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void value_data();
    void value();
    void encodings_data();
    void encodings();
    void missingFileReadsAsAbsent();
    void valueIsCutAt2047Characters();
    void readStringFallsBackOnlyWhenAbsent();

private:
    QString write(const QByteArray &bytes)
    {
        // The pre-increment gives each call a new file name, so rows never share or overwrite a
        // file.
        const QString path = m_dir.filePath(QStringLiteral("quaro%1.ini").arg(++m_files));
        QFile file(path);
        // A partly written file would make the later comparisons meaningless, so any write failure
        // aborts the whole run.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

void TestIniFile::value_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<QString>>("expected");

    const std::optional<QString> absent;
    auto v = [](const char *text) { return std::optional<QString>(QString::fromUtf8(text)); };

    QTest::newRow("plain") << QByteArray("[TAVO]\nServidor=srv1\n") << "TAVO"
                           << "Servidor" << v("srv1");
    // Section and key names match regardless of case.
    QTest::newRow("names ignore case") << QByteArray("[tavo]\nSERVIDOR=srv1\n") << "TAVO"
                                       << "servidor" << v("srv1");
    // Blanks around names are ignored, both in the file and in the names asked for (next row).
    QTest::newRow("blanks around names in the file")
        << QByteArray("  [ TAVO ]  \n   Servidor   =srv1\n") << "TAVO"
        << "Servidor" << v("srv1");
    QTest::newRow("blanks around names asked for")
        << QByteArray("[TAVO]\nServidor=srv1\n") << " TAVO "
        << "\tServidor " << v("srv1");
    QTest::newRow("blanks around the value")
        << QByteArray("[TAVO]\nPORTACON=   3063  \t\n") << "TAVO"
        << "PORTACON" << v("3063");
    // A matching pair of quotes is removed, and the blanks inside it are kept.
    QTest::newRow("double quotes") << QByteArray("[TAVO]\nServidor=\" srv 1 \"\n") << "TAVO"
                                   << "Servidor" << v(" srv 1 ");
    QTest::newRow("single quotes") << QByteArray("[TAVO]\nServidor='srv1'\n") << "TAVO"
                                   << "Servidor" << v("srv1");
    // Only the outer pair is removed, so the inner quotes stay part of the value.
    QTest::newRow("only one pair of quotes")
        << QByteArray("[TAVO]\nServidor=\"\"srv1\"\"\n") << "TAVO"
        << "Servidor" << v("\"srv1\"");
    // Mismatched quotes, or a single quote, are kept as literal characters.
    QTest::newRow("quotes that do not match") << QByteArray("[TAVO]\nServidor=\"srv1'\n") << "TAVO"
                                              << "Servidor" << v("\"srv1'");
    QTest::newRow("a lone quote") << QByteArray("[TAVO]\nServidor=\"\n") << "TAVO"
                                  << "Servidor" << v("\"");
    QTest::newRow("quoted blanks") << QByteArray("[TAVO]\nServidor=\"\"\n") << "TAVO"
                                   << "Servidor" << v("");
    QTest::newRow("empty value is present") << QByteArray("[TAVO]\nServidor=\n") << "TAVO"
                                            << "Servidor" << v("");
    // Blanks trim to an empty value that still counts as present.
    QTest::newRow("blank value is present") << QByteArray("[TAVO]\nServidor=   \n") << "TAVO"
                                            << "Servidor" << v("");
    // The line is split at the first '=', so later ones belong to the value.
    QTest::newRow("equals sign inside the value") << QByteArray("[TAVO]\nServidor=a=b\n") << "TAVO"
                                                  << "Servidor" << v("a=b");
    // A line without '=' defines no key.
    QTest::newRow("line without equals sign") << QByteArray("[TAVO]\nServidor\n") << "TAVO"
                                              << "Servidor" << absent;
    QTest::newRow("missing key") << QByteArray("[TAVO]\nPORTACON=1\n") << "TAVO"
                                 << "Servidor" << absent;
    QTest::newRow("missing section") << QByteArray("[QUARO]\nServidor=srv1\n") << "TAVO"
                                     << "Servidor" << absent;
    QTest::newRow("key of another section")
        << QByteArray("[QUARO]\nServidor=srv1\n[TAVO]\nPORTACON=1\n") << "TAVO"
        << "Servidor" << absent;
    QTest::newRow("key before any section") << QByteArray("Servidor=srv1\n[TAVO]\n") << "TAVO"
                                            << "Servidor" << absent;
    // A ';' at the start of a line makes it a comment, while one inside a value is kept (row at
    // 668).
    QTest::newRow("comment line") << QByteArray("[TAVO]\n;Servidor=old\nServidor=new\n") << "TAVO"
                                  << "Servidor" << v("new");
    QTest::newRow("commented-out key is absent") << QByteArray("[TAVO]\n; Servidor=old\n") << "TAVO"
                                                 << "Servidor" << absent;
    QTest::newRow("semicolon inside a value is kept")
        << QByteArray("[TAVO]\nServidor=srv1 ; main\n") << "TAVO"
        << "Servidor" << v("srv1 ; main");
    // For a repeated key, the first occurrence wins.
    QTest::newRow("repeated key: first wins")
        << QByteArray("[TAVO]\nServidor=first\nServidor=second\n") << "TAVO"
        << "Servidor" << v("first");
    // A second section with the same name, in any case, is not searched, so its keys read as
    // absent.
    QTest::newRow("repeated section: only the first is searched")
        << QByteArray("[TAVO]\nPORTACON=1\n[TAVO]\nServidor=late\n") << "TAVO"
        << "Servidor" << absent;
    QTest::newRow("repeated section: first value wins")
        << QByteArray("[TAVO]\nServidor=first\n[tavo]\nServidor=second\n") << "TAVO"
        << "Servidor" << v("first");
    QTest::newRow("header without closing bracket is no section")
        << QByteArray("[QUARO]\nServidor=srv1\n[TAVO\nServidor=srv2\n") << "QUARO"
        << "Servidor" << v("srv1");
    // Text after the closing bracket does not stop the header from naming the section.
    QTest::newRow("text after the closing bracket")
        << QByteArray("[TAVO] ; servidor\nServidor=srv1\n") << "TAVO"
        << "Servidor" << v("srv1");
    QTest::newRow("CRLF line ends")
        << QByteArray("[TAVO]\r\nServidor=srv1\r\nPORTACON=3063\r\n") << "TAVO"
        << "Servidor" << v("srv1");
    // A lone CR also ends a line.
    QTest::newRow("CR line ends") << QByteArray("[TAVO]\rServidor=srv1\rPORTACON=3063\r") << "TAVO"
                                  << "PORTACON" << v("3063");
    QTest::newRow("no line end at the end") << QByteArray("[TAVO]\nServidor=srv1") << "TAVO"
                                            << "Servidor" << v("srv1");
    QTest::newRow("empty file") << QByteArray() << "TAVO"
                                << "Servidor" << absent;
}

void TestIniFile::value()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(std::optional<QString>, expected);

    const IniFile ini(write(content));
    QCOMPARE(ini.value(section, key), expected);
}

// The same text in five byte forms must decode to the same value. The marks EF BB BF, FF FE and FE
// FF select UTF-8, UTF-16 LE and UTF-16 BE. Without a mark, UTF-8 and Latin-1 bytes must both
// decode correctly.
void TestIniFile::encodings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const QString text = QStringLiteral("[TAVO]\r\nServidor=São José\r\n");
    const QString expected = QStringLiteral("São José");

    QTest::newRow("UTF-8 without mark") << text.toUtf8() << expected;
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << expected;
    QTest::newRow("ANSI (Latin-1)") << text.toLatin1() << expected;
    QByteArray utf16le("\xFF\xFE", 2);
    // Raw 16-bit code units follow the FF FE mark, size() * 2 bytes in all.
    utf16le.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QTest::newRow("UTF-16 LE with mark") << utf16le << expected;
    QByteArray utf16be("\xFE\xFF", 2);
    // Big-endian bytes are built by hand: high byte first for each character.
    for (QChar c : text) {
        utf16be.append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() & 0xff));
    }
    QTest::newRow("UTF-16 BE with mark") << utf16be << expected;
}

void TestIniFile::encodings()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    // Lowercase names check case-insensitive lookup alongside the non-ASCII value.
    QCOMPARE(IniFile(write(content)).value(QStringLiteral("tavo"), QStringLiteral("servidor")),
             std::optional<QString>(expected));
}

void TestIniFile::missingFileReadsAsAbsent()
{
    // The subdirectory does not exist, so no file is read. Lookups are absent and readString
    // returns its fallback.
    const IniFile ini(m_dir.filePath(QStringLiteral("nowhere/quaro.ini")));
    QCOMPARE(ini.value(QStringLiteral("TAVO"), QStringLiteral("Servidor")), std::nullopt);
    QCOMPARE(
        ini.readString(QStringLiteral("TAVO"), QStringLiteral("PORTACON"), QStringLiteral("x")),
        QStringLiteral("x"));
}

void TestIniFile::valueIsCutAt2047Characters()
{
    const QByteArray longValue(3000, 'a');
    // The quoted value is expected as 2047 letters with no quote characters, so the quotes are
    // removed before the cut.
    const IniFile ini(write("[TAVO]\nServidor=" + longValue + "\nQuoted=\"" + longValue + "\"\n"));
    QCOMPARE(ini.value(QStringLiteral("TAVO"), QStringLiteral("Servidor")),
             std::optional<QString>(QString(2047, QLatin1Char('a'))));
    QCOMPARE(ini.value(QStringLiteral("TAVO"), QStringLiteral("Quoted")),
             std::optional<QString>(QString(2047, QLatin1Char('a'))));

    // A value of exactly 2047 characters is kept whole.
    const IniFile exact(write("[TAVO]\nServidor=" + QByteArray(2047, 'b') + "\n"));
    QCOMPARE(exact.value(QStringLiteral("TAVO"), QStringLiteral("Servidor"))->size(), 2047);
}

void TestIniFile::readStringFallsBackOnlyWhenAbsent()
{
    const IniFile ini(write("[QUARO]\nServidor=srv1\n[TAVO]\nServidor=\n"));
    const QString quaro =
        ini.readString(QStringLiteral("QUARO"), QStringLiteral("Servidor"), QString());
    QCOMPARE(quaro, QStringLiteral("srv1"));
    // Present but empty: the empty text, not the fallback.
    QCOMPARE(ini.readString(QStringLiteral("TAVO"), QStringLiteral("Servidor"), quaro), QString());
    QCOMPARE(
        ini.readString(QStringLiteral("TAVO"), QStringLiteral("PORTACON"), QStringLiteral("none")),
        QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
