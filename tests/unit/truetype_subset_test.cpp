// The TrueType subset embedded in every boleto, loaded back as a font: each character keeps
// its outline and advance (composite glyphs, the accented letters, with their parts
// renumbered), and tables that do not hold together give no font instead of a bad one.
#include "boletorender/TrueTypeSubset.h"

#include <QFont>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRawFont>
#include <QTest>

using namespace tavo::boleto;

namespace {

// Hinting is turned off so that outlines compared at em size are not grid-fitted. The family may
// be substituted when it is not installed, which is why the tests check for a glyf table before
// running.
QRawFont dejaVuSans()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setHintingPreference(QFont::PreferNoHinting);
    return QRawFont::fromFont(font);
}

// Adapts a QRawFont to the FontTables callable, from table tag to table bytes. The lambda captures
// the font by value, so the callable stays valid after the caller's font is gone.
FontTables tablesOf(const QRawFont &font)
{
    return [font](const char *tag) { return font.fontTable(tag); };
}

} // namespace

class TrueTypeSubsetTest : public QObject
{
    Q_OBJECT

private slots:
    void outlinesAndAdvancesSurvive()
    {
        const QRawFont source = dejaVuSans();
        // Without a glyf table, the outlines are not TrueType (for example, a CFF font was
        // substituted), and there is nothing to subset.
        if (!source.isValid() || source.fontTable("glyf").isEmpty())
            QSKIP("DejaVu Sans (TrueType outlines) is not installed");
        // Accented letters, which are composites, sit beside an ordinal, an en dash, an ellipsis
        // and blanks. Each character maps to exactly one glyph, so glyphs[i] belongs to text[i].
        const QString text = QStringLiteral("Aã Çç ÉÕ º – …");
        const QList<quint32> glyphs = source.glyphIndexesForString(text);
        QList<quint16> wanted;
        for (quint32 g : glyphs)
            wanted << quint16(g);

        const TrueTypeSubset subset = subsetTrueType(tablesOf(source), wanted);
        QVERIFY(!subset.font.isEmpty());
        // The subset keeps the source's units per em, so advances and outlines stay in the same
        // units.
        QCOMPARE(subset.unitsPerEm, int(source.unitsPerEm()));
        // Only what was asked for, .notdef and the parts of the composites.
        QVERIFY2(subset.oldGlyphs.size() < 3 * text.size(),
                 qPrintable(QString::number(subset.oldGlyphs.size())));

        const double em = source.unitsPerEm();
        // Both the cut font and the scaled source are used at a pixel size equal to units per em.
        // One pixel is then one font unit, and the tolerance of less than 1 below means less than
        // one unit.
        const QRawFont cut(subset.font, em, QFont::PreferNoHinting);
        QVERIFY(cut.isValid());
        QRawFont scaled = source;
        scaled.setPixelSize(em);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // newGlyph maps an old glyph id to its id in the subset. 0 is .notdef, so only a
            // positive id means the character was kept.
            const int g = subset.newGlyph(quint16(glyphs[i]));
            QVERIFY2(g > 0, qPrintable(text.mid(i, 1)));
            const QRectF got = cut.pathForGlyph(quint32(g)).boundingRect();
            const QRectF want = scaled.pathForGlyph(glyphs[i]).boundingRect();
            // Only a blank may have an empty outline, so an empty box for any other character
            // means the reference glyph itself was not found.
            QVERIFY2(!want.isEmpty() || text[i].isSpace(), qPrintable(text.mid(i, 1)));
            QVERIFY2(qAbs(got.left() - want.left()) < 1 && qAbs(got.top() - want.top()) < 1 &&
                         qAbs(got.right() - want.right()) < 1 &&
                         qAbs(got.bottom() - want.bottom()) < 1,
                     qPrintable(text.mid(i, 1)));
            // advances is indexed by the new glyph id and holds font units. It must equal the
            // source advance at em size, rounded.
            QCOMPARE(subset.advances[g],
                     quint16(qRound(scaled.advancesForGlyphIndexes({glyphs[i]}).at(0).x())));
        }
    }

    void damagedTablesGiveNoFont_data()
    {
        QTest::addColumn<QByteArray>("tag");
        QTest::addColumn<int>("keep"); // bytes of the table left; -1 the whole table
        // Keeping 0 bytes of glyf makes the font look like one with CFF outlines.
        QTest::newRow("no glyf (CFF outlines)") << QByteArray("glyf") << 0;
        QTest::newRow("loca cut short") << QByteArray("loca") << 16;
        QTest::newRow("hmtx cut short") << QByteArray("hmtx") << 8;
        QTest::newRow("head cut short") << QByteArray("head") << 20;
    }
    void damagedTablesGiveNoFont()
    {
        QFETCH(QByteArray, tag);
        QFETCH(int, keep);
        const QRawFont source = dejaVuSans();
        if (!source.isValid() || source.fontTable("glyf").isEmpty())
            QSKIP("DejaVu Sans (TrueType outlines) is not installed");
        const QList<quint32> glyphs = source.glyphIndexesForString(QStringLiteral("Ãz"));
        // Returns every table whole, except the one named in this row, which is cut to its first
        // keep bytes.
        const FontTables damaged = [&](const char *t) {
            const QByteArray table = source.fontTable(t);
            return tag == t ? table.left(keep) : table;
        };
        const TrueTypeSubset subset =
            subsetTrueType(damaged, {quint16(glyphs[0]), quint16(glyphs[1])});
        // A damaged table must produce an empty font, never a partial one.
        QVERIFY(subset.font.isEmpty());
    }
};

QTEST_MAIN(TrueTypeSubsetTest)
#include "truetype_subset_test.moc"
