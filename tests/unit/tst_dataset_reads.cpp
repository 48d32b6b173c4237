// Reading fields as text and as float: stored values, nulls, and an edit not yet posted.
#include "shared/common/FormatSettings.h"
#include "shared/dataset/ClientDataSet.h"

#include <QTest>

using namespace tavo;

// One dataset member is shared by the test functions. init runs before each of them and rebuilds
// it, so edits made in one test do not carry into the next.
class DataSetReadsTest : public QObject
{
    Q_OBJECT

    ClientDataSet m_ds;

private slots:
    void init()
    {
        m_ds.close();
        // Cleared so that each init starts from an empty definition list before the four fields
        // are added.
        m_ds.fieldDefs().clear();
        m_ds.addFieldDef(QStringLiteral("NOME"), FieldType::String, 10);
        m_ds.addFieldDef(QStringLiteral("COD"), FieldType::FixedChar, 1);
        m_ds.addFieldDef(QStringLiteral("VALOR"), FieldType::Float);
        m_ds.addFieldDef(QStringLiteral("QTD"), FieldType::Integer);
        m_ds.createDataSet();
        // Two rows are appended. Only the first gets values, and the second is posted with every
        // field null.
        for (int i = 0; i < 2; ++i) {
            m_ds.append();
            if (i == 0) {
                m_ds.fieldByName(u"NOME").setAsString(QStringLiteral("ANA"));
                m_ds.fieldByName(u"COD").setAsString(QStringLiteral("S"));
                m_ds.fieldByName(u"VALOR").setAsFloat(12.5);
                m_ds.fieldByName(u"QTD").setAsInteger(3);
            }
            m_ds.post();
        }
        m_ds.setIndexFieldNames(QStringLiteral("NOME")); // the null row sorts first
        // With NOME as index, first() lands on the all-null row, and next() reaches "ANA".
        m_ds.first();
    }

    // A null String reads as empty but not null text, a null Float reads as 0.0, and a null
    // Integer reads as empty text.
    void nullsReadEmptyAndZero()
    {
        QVERIFY(m_ds.fieldByName(u"NOME").isNull());
        QCOMPARE(m_ds.fieldByName(u"NOME").asString(), QStringLiteral(""));
        QVERIFY(!m_ds.fieldByName(u"NOME").asString().isNull());
        QCOMPARE(m_ds.fieldByName(u"VALOR").asFloat(), 0.0);
        QCOMPARE(m_ds.fieldByName(u"QTD").asString(), QStringLiteral(""));
    }

    void storedValuesInTheCurrentOrder()
    {
        m_ds.next();
        QCOMPARE(m_ds.fieldByName(u"NOME").asString(), QStringLiteral("ANA"));
        QCOMPARE(m_ds.fieldByName(u"COD").asString(), QStringLiteral("S"));
        QCOMPARE(m_ds.fieldByName(u"VALOR").asFloat(), 12.5);
        // The text of a Float field matches floatToStr, so it follows the global decimal
        // separator.
        QCOMPARE(m_ds.fieldByName(u"VALOR").asString(), floatToStr(12.5));
        // An Integer field read as float gives 3.0.
        QCOMPARE(m_ds.fieldByName(u"QTD").asFloat(), 3.0);
    }

    // An edit in progress is what the row reads, before and after post; cancel restores.
    void pendingEditIsRead()
    {
        m_ds.next();
        m_ds.edit();
        m_ds.fieldByName(u"COD").setAsString(QStringLiteral("N"));
        m_ds.fieldByName(u"VALOR").setAsFloat(7.25);
        QCOMPARE(m_ds.fieldByName(u"COD").asString(), QStringLiteral("N"));
        QCOMPARE(m_ds.fieldByName(u"VALOR").asFloat(), 7.25);
        QCOMPARE(m_ds.fieldByName(u"NOME").asString(), QStringLiteral("ANA"));
        // cancel drops both pending changes at once, and the stored "S" and 12.5 read again.
        m_ds.cancel();
        QCOMPARE(m_ds.fieldByName(u"COD").asString(), QStringLiteral("S"));
        QCOMPARE(m_ds.fieldByName(u"VALOR").asFloat(), 12.5);
        m_ds.edit();
        m_ds.fieldByName(u"VALOR").clear();
        QCOMPARE(m_ds.fieldByName(u"VALOR").asFloat(), 0.0);
        m_ds.post();
        QCOMPARE(m_ds.fieldByName(u"VALOR").asFloat(), 0.0);
        QVERIFY(m_ds.fieldByName(u"VALOR").isNull());
    }
};

QTEST_MAIN(DataSetReadsTest)
#include "tst_dataset_reads.moc"
