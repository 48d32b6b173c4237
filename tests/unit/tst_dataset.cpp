// The client dataset: declared fields, conversions, edit/post, index order, notifications.
#include "shared/common/Exceptions.h"
#include "shared/dataset/ClientDataSet.h"

#include <QTest>

using namespace tavo;

namespace {

// Builds a packet of four rows in a fixed order that the later tests depend on. PARCELA equals the
// row position plus one (1 to 4), and row 0 holds MARCA "S".
DataPacket debts()
{
    DataPacket p(FieldDefs{{QStringLiteral("MARCA"), FieldType::String, 1},
                           {QStringLiteral("EXERCICIO"), FieldType::String, 4},
                           {QStringLiteral("PARCELA"), FieldType::Integer},
                           {QStringLiteral("VRTOTAL"), FieldType::Float}});
    const QList<QVariantList> rows{{"S", "2020", 1, 10.0},
                                   {"N", "2019", 2, 20.0},
                                   {"S", "2019", 3, 30.0},
                                   {"N", "2020", 4, 40.0}};
    for (const QVariantList &r : rows) {
        // appendRow returns the index of the new row. Values are then set by column position, so
        // each list must follow the order of the field definitions above.
        const int i = p.appendRow();
        for (int c = 0; c < r.size(); ++c)
            p.setValue(i, c, r[c]);
    }
    return p;
}

// Observer that only counts notifications. currentChanged does nothing, so moving the cursor never
// changes either count.
struct Counter : DataSetObserver
{
    int resets = 0, rows = 0;
    void dataSetReset() override { ++resets; }
    void rowChanged(int) override { ++rows; }
    void currentChanged(int) override {}
};

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT

private slots:
    // The packet from debts() has MARCA but no VENC. setData must throw EDatabaseError with the
    // dataset name and the missing field in its message.
    void declaredFieldMissingFromThePacketIsAClearError()
    {
        ClientDataSet ds;
        ds.name = QStringLiteral("cdsVis");
        ds.addFieldDef(QStringLiteral("MARCA"), FieldType::String, 1);
        ds.addFieldDef(QStringLiteral("VENC"), FieldType::FixedChar, 1, true);
        try {
            ds.setData(debts());
            // Reached only if setData returned instead of throwing.
            QFAIL("opened without VENC");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("cdsVis: Field 'VENC' not found"));
        }
        // Checked after the catch, so a refused packet must leave the dataset closed, not half
        // open.
        QVERIFY(!ds.active());
    }

    // The declared fields replace the packet's four, so fieldCount is 2. The declared type wins
    // over the packet's: the integer 1 reads back as "1", and the text "2020" reads back as 2020.
    // "exercicio" still finds EXERCICIO, so the column lookup ignores case.
    void declaredFieldsConvertThePacket()
    {
        ClientDataSet ds;
        ds.addFieldDef(QStringLiteral("PARCELA"), FieldType::String, 4); // integer in the packet
        ds.addFieldDef(QStringLiteral("exercicio"),
                       FieldType::Integer); // text in the packet, any case
        ds.setData(debts());
        QCOMPARE(ds.fieldCount(), 2);
        // These are the values of packet row 0, so the test expects setData to leave the cursor on
        // the first row.
        QCOMPARE(ds.fieldByName(u"PARCELA").asString(), QStringLiteral("1"));
        QCOMPARE(ds.fieldByName(u"EXERCICIO").asInteger(), 2020);
    }

    // Each row gives a type, a size, an input and the value expected after post. "null stays null"
    // has an invalid input and an invalid result, so it goes through post and compares invalid
    // with invalid.
    void assignmentsConvertOrFail_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QVariant>("in");
        QTest::addColumn<QVariant>("stored"); // invalid: must throw EConvertError
        QTest::newRow("fixed char cut")
            << int(FieldType::FixedChar) << 3 << QVariant("ABCDE") << QVariant("ABC");
        QTest::newRow("text holding an integer")
            << int(FieldType::Integer) << 0 << QVariant("57") << QVariant(57);
        QTest::newRow("empty text into integer")
            << int(FieldType::Integer) << 0 << QVariant("") << QVariant();
        QTest::newRow("letters into integer")
            << int(FieldType::Integer) << 0 << QVariant("5a") << QVariant();
        QTest::newRow("null stays null")
            << int(FieldType::Integer) << 0 << QVariant() << QVariant();
        // The date part of 12/12/2026 15:30 is kept, and the time is dropped.
        QTest::newRow("date-time into date")
            << int(FieldType::Date) << 0 << QVariant(QDateTime(QDate(2026, 12, 12), QTime(15, 30)))
            << QVariant(QDate(2026, 12, 12));
        // A day that February does not have is refused, not rolled over into March.
        QTest::newRow("31 February")
            << int(FieldType::Date) << 0 << QVariant("31/02/2025") << QVariant();
    }

    void assignmentsConvertOrFail()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QVariant, in);
        QFETCH(QVariant, stored);
        ClientDataSet ds;
        ds.addFieldDef(QStringLiteral("F"), FieldType(type), size);
        ds.createDataSet();
        ds.append();
        const bool nullIn = !in.isValid();
        // Only rows with a valid input and an invalid result are failure rows. The null input
        // falls through to the assign, post and compare path.
        if (!stored.isValid() && !nullIn) {
            QVERIFY_THROWS_EXCEPTION(EConvertError, ds.fieldByName(u"F").setValue(in));
            return;
        }
        ds.fieldByName(u"F").setValue(in);
        ds.post();
        QCOMPARE(ds.fieldByName(u"F").value(), stored);
    }

    // A required field left null makes post throw, and the dataset stays in Insert so the caller
    // can still cancel.
    void requiredFieldBlocksThePostAndCancelDiscardsTheRecord()
    {
        ClientDataSet ds;
        ds.addFieldDef(QStringLiteral("VENC"), FieldType::FixedChar, 1, true);
        ds.createDataSet();
        ds.append();
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.post());
        QCOMPARE(ds.state(), ClientDataSet::State::Insert);
        ds.cancel();
        QCOMPARE(ds.recordCount(), 0);
        // The packet's own row count is checked too, so cancel must remove the appended row from
        // storage, not just hide it from recordCount.
        QCOMPARE(ds.data().rowCount(), 0);
    }

    // Sorting on MARCA is stable: the N rows (PARCELA 2 and 4) come before the S rows (1 and 3),
    // and each group keeps packet order.
    void indexOrderIsStableAndEditsDoNotMoveRows()
    {
        ClientDataSet ds;
        ds.setData(debts());
        ds.setIndexFieldNames(QStringLiteral("MARCA"));
        QStringList order;
        for (ds.first(); !ds.eof(); ds.next())
            order << ds.fieldByName(u"PARCELA").asString();
        QCOMPARE(order, (QStringList{"2", "4", "1", "3"})); // N before S, packet order kept within
        // After next() reaches eof, the test expects recNo to still be 4, the last record.
        QCOMPARE(ds.recNo(), 4);
        // Marking every row while walking the sorted list reaches every row.
        int marked = 0;
        // All four keys become "S". Posting leaves each edited row where it was, so the forward
        // walk neither skips nor revisits rows, and first() still reads PARCELA 2.
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.fieldByName(u"MARCA").setAsString(QStringLiteral("S"));
            ds.post();
            ++marked;
        }
        QCOMPARE(marked, 4);
        ds.first();
        QCOMPARE(ds.fieldByName(u"PARCELA").asInteger(), 2);
    }

    // With controls disabled, four edit/post cycles send no rowChanged, and enableControls sends
    // one dataSetReset. Once controls are enabled again, one post gives one rowChanged.
    void bulkWorkWithControlsDisabledNotifiesOnce()
    {
        ClientDataSet ds;
        ds.setData(debts());
        Counter counter;
        ds.addObserver(&counter);
        ds.disableControls();
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.fieldByName(u"MARCA").setAsString(QStringLiteral("N"));
            ds.post();
        }
        ds.enableControls();
        QCOMPARE(counter.resets, 1);
        // Zero rather than four shows the per-row notifications were suppressed, not replayed
        // later.
        QCOMPARE(counter.rows, 0);
        ds.edit();
        ds.fieldByName(u"MARCA").setAsString(QStringLiteral("S"));
        ds.post();
        QCOMPARE(counter.rows, 1);
        // counter is declared after ds and is destroyed first, so it is unregistered here before
        // that happens.
        ds.removeObserver(&counter);
    }

    void packetTakenFromTheDataSetIsACopy()
    {
        ClientDataSet ds;
        ds.setData(debts());
        const DataPacket before = ds.data();
        ds.edit();
        ds.fieldByName(u"MARCA").setAsString(QStringLiteral("N"));
        ds.post();
        // The copy taken before the edit still reads "S", while a fresh data() reads "N", so
        // data() returns an independent packet.
        QCOMPARE(before.value(0, 0).toString(), QStringLiteral("S"));
        QCOMPARE(ds.data().value(0, 0).toString(), QStringLiteral("N"));
    }

    void loadedColumnsAreSharedUntilWritten()
    {
        // A packet of the declared kinds is loaded without copying its columns; a write
        // copies the one column written, and the packet keeps its values.
        const DataPacket packet = debts();
        ClientDataSet ds;
        // Fields are declared with the packet's own names, types, sizes and required flags, so no
        // column needs conversion.
        for (const FieldDef &f : packet.fields())
            ds.addFieldDef(f.name, f.type, f.size, f.required);
        ds.setData(packet);
        // Equal buffer addresses mean the integer column is the same memory as the packet's.
        QCOMPARE(ds.table().column(2).ints.data(), packet.column(2).ints.data());
        ds.edit();
        ds.fieldByName(u"MARCA").setAsString(QStringLiteral("N"));
        ds.post();
        QCOMPARE(packet.value(0, 0).toString(), QStringLiteral("S"));
        QCOMPARE(ds.table().value(0, 0).toString(), QStringLiteral("N"));
        QVERIFY(ds.table().column(0).codes.data() != packet.column(0).codes.data());
        QCOMPARE(ds.table().column(2).ints.data(), packet.column(2).ints.data());
    }

    void marksSetAgainAndAgainStayFewTexts()
    {
        // A clerk marks and unmarks the same rows all day: the column keeps "S" and "N" once
        // each, whatever the number of clicks; null and empty stay apart.
        DataPacket p(FieldDefs{{"MARCA", FieldType::String, 1}});
        // resize(3) gives three rows whose values are then written by the loop.
        p.resize(3);
        for (int i = 0; i < 1000; ++i)
            for (int r = 0; r < 3; ++r)
                p.setValue(r, 0, QString::fromLatin1((i + r) % 2 ? "S" : "N"));
        // Two pool entries after 3000 writes means repeated text reuses its entry instead of
        // adding a new one.
        QCOMPARE(p.column(0).pool.size(), size_t(2));
        QCOMPARE(p.value(0, 0).toString(), QStringLiteral("S"));
        QCOMPARE(p.value(1, 0).toString(), QStringLiteral("N"));
        p.setValue(1, 0, QVariant());
        p.setValue(2, 0, QStringLiteral(""));
        QVERIFY(p.isNull(1, 0));
        QVERIFY(!p.isNull(2, 0));
        QCOMPARE(p.value(2, 0).toString(), QStringLiteral(""));
        // Removing row 1 shifts the old row 2 (empty text, not null) into index 1, so it reads as
        // not null.
        p.removeRow(1);
        QCOMPARE(p.value(0, 0).toString(), QStringLiteral("S"));
        QVERIFY(!p.isNull(1, 0));
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
