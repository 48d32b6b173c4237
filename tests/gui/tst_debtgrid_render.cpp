// The debt grid as painted: row colours, the current row, and the pictures in the mark and
// due-state cells, read back from an offscreen rendering of the grid.
#include "DebtListFixture.h"
#include "FixedClock.h"

#include "debtwindow/DebtGridModel.h"
#include "debtwindow/GridDelegates.h"
#include "debtwindow/UConsDivTAVO.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

using namespace tavo;
using namespace tavo::test;

namespace {

enum Col { MARCA = 0, VENC = 1, RECEITA = 2, VRDESCONTO = 13 };

// Rows: 0 overdue, 1 not yet due, 2 overdue and blocked, 3 not yet due.
QList<FixtureRow> rows()
{
    return {
        {QStringLiteral("2019"), QDate(2019, 3, 15), 1},
        {QStringLiteral("2019"), QDate(2025, 7, 10), 2},
        {QStringLiteral("2020"), QDate(2020, 5, 20), 4, QStringLiteral("S")},
        {QStringLiteral("2021"), QDate(2025, 8, 1), 8},
    };
}

int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

bool isRed(QColor c)
{
    return c.red() > 170 && c.green() < 90 && c.blue() < 90;
}
bool isGreen(QColor c)
{
    return c.green() > 120 && c.red() < 100 && c.blue() < 100;
}
bool isOrange(QColor c)
{
    return c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60;
}

} // namespace

class DebtGridRenderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<TFConsDivTavo> m_window;

    QImage render() { return m_window->DBGrid1->viewport()->grab().toImage(); }
    QRect cell(int row, int column)
    {
        return m_window->DBGrid1->visualRect(m_window->dsVis->index(row, column));
    }
    // A point of the cell's background: right of any left-aligned text, left of the grid line.
    QColor background(const QImage &image, int row, int column)
    {
        const QRect r = cell(row, column);
        return image.pixelColor(r.right() - 2, r.top() + 2);
    }

private slots:
    void init()
    {
        m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        m_window = std::make_unique<TFConsDivTavo>();
        m_window->DBGrid1->resize(865, 334);
        QVERIFY(m_window->showDebtList(debtListPacket(rows())));
        Carregando = false;
    }
    void cleanup()
    {
        m_window.reset();
        m_clock.reset();
    }

    void rowColoursFollowTheRecordNumber()
    {
        const QImage image = render();
        // Row 0 is current: its colour on every cell, though the grid has no focus.
        QVERIFY(!m_window->DBGrid1->hasFocus());
        for (int column : {int(RECEITA), 6, int(VRDESCONTO)})
            QCOMPARE(background(image, 0, column), GridRowDelegate::selectedRowColour());
        QCOMPARE(background(image, 1, RECEITA), GridRowDelegate::evenRowColour());
        QCOMPARE(background(image, 2, RECEITA), GridRowDelegate::oddRowColour());
        QCOMPARE(background(image, 3, 6), GridRowDelegate::evenRowColour());
        // After a title click the first row is current again and the colours start over.
        m_window->DBGrid1TitleClick(VENC); // "A" rows first
        const QImage sorted = render();
        QCOMPARE(background(sorted, 0, RECEITA), GridRowDelegate::selectedRowColour());
        QCOMPARE(background(sorted, 1, RECEITA), GridRowDelegate::evenRowColour());
        QCOMPARE(background(sorted, 2, RECEITA), GridRowDelegate::oddRowColour());
    }

    void markAndDueStatePictures()
    {
        m_window->btnMarcaTodosClick(); // marks every row, the blocked one too
        const QImage image = render();
        QVERIFY(countPixels(image, cell(0, MARCA), isGreen) > 5); // ticked box
        QCOMPARE(countPixels(image, cell(2, MARCA), isGreen),
                 0); // blocked: the padlock, marked or not
        QVERIFY(countPixels(image, cell(2, MARCA), isOrange) > 10);
        QVERIFY(countPixels(image, cell(0, VENC), isRed) > 10); // overdue: red light
        QCOMPARE(countPixels(image, cell(0, VENC), isGreen), 0);
        QVERIFY(countPixels(image, cell(1, VENC), isGreen) > 10); // not yet due: green light
        QCOMPARE(countPixels(image, cell(1, VENC), isRed), 0);
        m_window->btnDesmarcarClick();
        QCOMPARE(countPixels(render(), cell(0, MARCA), isGreen), 0); // empty box
    }

    void picturesFollowTheFieldWhenColumnsMove()
    {
        QHeaderView *titles = m_window->DBGrid1->horizontalHeader();
        titles->moveSection(titles->visualIndex(MARCA), 5);
        titles->moveSection(titles->visualIndex(VENC), 0);
        const QImage image = render();
        QVERIFY(countPixels(image, cell(2, MARCA), isOrange) > 10);
        QVERIFY(countPixels(image, cell(0, VENC), isRed) > 10);
    }

    void discountsArePaintedBlack()
    {
        const QImage image = render();
        const QRect r = cell(1, VRDESCONTO);
        QCOMPARE(countPixels(image, r, isRed), 0);
        QVERIFY(countPixels(image, r, [](QColor c) { return c.lightness() < 80; }) > 5);
    }
};

QTEST_MAIN(DebtGridRenderTest)
#include "tst_debtgrid_render.moc"
