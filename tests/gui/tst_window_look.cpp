// The debt window and the selection dialog as the clerk sees them: fonts (bold that is bold,
// the sizes of the layout), the title under the mouse, the two-line hint and the focus mark
// of the flat buttons, read back from offscreen renderings.
#include "DebtListFixture.h"
#include "FixedClock.h"
#include "RecordingMessageBackend.h"

#include "debtwindow/DebtGridModel.h"
#include "debtwindow/GridTitleHeader.h"
#include "debtwindow/UConsDivTAVO.h"
#include "debtwindow/USelecao.h"
#include "platform/vcl/Application.h"

#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace tavo;
using namespace tavo::test;

namespace {

// The mean width of the horizontal runs of dark pixels of a text drawn black on white with
// `font`: the stroke width, as the eye judges weight.
double strokeWidth(const QFont &font)
{
    QImage image(700, 80, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(4, 56), QStringLiteral("Consulta Débitos Total Geral 4028,22"));
    }
    qint64 runs = 0, dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        int run = 0;
        for (int x = 0; x <= image.width(); ++x) {
            if (x < image.width() && line[x] < 128) {
                ++run;
            } else if (run > 0) {
                ++runs;
                dark += run;
                run = 0;
            }
        }
    }
    return runs ? double(dark) / double(runs) : 0.0;
}

QLabel *labelWithText(QWidget *window, const QString &text)
{
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->text() == text)
            return l;
    return nullptr;
}

} // namespace

class WindowLookTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixedClock> m_clock;
    std::unique_ptr<RecordingMessageBackend> m_messages;
    std::unique_ptr<TFConsDivTavo> m_window;

private slots:
    void initTestCase() { Application::loadWindowFonts(); }

    void init()
    {
        m_clock = std::make_unique<FixedClock>(QDateTime(QDate(2025, 6, 15), QTime(10, 0)));
        m_messages = std::make_unique<RecordingMessageBackend>();
        m_window = std::make_unique<TFConsDivTavo>();
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Its first showing looks the taxpayer up; without a CNPJ it says so and closes. Shown
        // again, it stays, with a hand-made list (no server here).
        m_window->show();
        QTRY_COMPARE(m_messages->count(), 1);
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(m_window->showDebtList(
            debtListPacket({{QStringLiteral("2019"), QDate(2019, 3, 15), 1},
                            {QStringLiteral("2020"), QDate(2025, 7, 10), 2}})));
        Carregando = false;
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void cleanup()
    {
        m_window.reset();
        m_messages.reset();
        m_clock.reset();
    }

    // Every bold text of the window is drawn with a face whose strokes are wider than the
    // regular one's, not a regular face with a bold name.
    void boldIsBolderThanRegular()
    {
        TFConsDivTavo &w = *m_window;
        const QList<std::pair<const char *, QWidget *>> bold = {
            {"title", w.Label2},
            {"heading Resumo", labelWithText(&w, QStringLiteral("Resumo"))},
            {"counter", w.LParcelas},
            {"heading Total Geral", labelWithText(&w, QStringLiteral("Total Geral"))},
            {"total", w.lTotal},
            {"Gerar Boleto", w.BtnImprimir},
        };
        for (const auto &[what, widget] : bold) {
            QVERIFY2(widget, what);
            const QFont font = widget->font();
            QVERIFY2(QFontInfo(font).bold(), what);
            QFont regular = font;
            regular.setBold(false);
            const double boldStroke = strokeWidth(font);
            const double regularStroke = strokeWidth(regular);
            QVERIFY2(boldStroke >= 1.25 * regularStroke,
                     qPrintable(QStringLiteral("%1: stroke %2 px bold, %3 px regular (%4)")
                                    .arg(QLatin1String(what))
                                    .arg(boldStroke, 0, 'f', 2)
                                    .arg(regularStroke, 0, 'f', 2)
                                    .arg(QFontInfo(font).family())));
        }
        // The grid's Total column is bold too, in the grid's own font.
        const QFont cell = w.dsVis->data(w.dsVis->index(0, 7), Qt::FontRole)
                               .value<QFont>()
                               .resolve(w.DBGrid1->font());
        QVERIFY(cell.bold());
        QFont plainCell = cell;
        plainCell.setBold(false);
        QVERIFY(strokeWidth(cell) >= 1.25 * strokeWidth(plainCell));
    }

    void fontSizesOfTheLayout()
    {
        TFConsDivTavo &w = *m_window;
        // The marking buttons and the year list sit under style sheets, which must not take
        // the window's font away from them.
        for (QWidget *widget : std::initializer_list<QWidget *>{
                 w.btnMarcaTodos, w.btnDesmarcar, w.btnVencidas, w.btnAVencer, w.LSTAno}) {
            widget->ensurePolished();
            QCOMPARE(widget->font().family(), QStringLiteral("Tahoma"));
            QCOMPARE(widget->font().pixelSize(), 11);
            QCOMPARE(QFontInfo(widget->font()).pixelSize(), 11);
            QVERIFY(!widget->font().bold());
        }
        const QFontInfo title(w.Label2->font());
        QCOMPARE(title.pixelSize(), 16);
        QVERIFY(title.bold());
    }

    void titleUnderTheMouseIsHighlighted()
    {
        auto *titles = qobject_cast<GridTitleHeader *>(m_window->DBGrid1->horizontalHeader());
        QVERIFY(titles);
        const auto sectionPoint = [&](int logical) {
            return QPoint(titles->sectionViewportPosition(logical) + 3, titles->height() - 4);
        };
        const auto colourAt = [&](int logical) {
            return titles->viewport()->grab().toImage().pixelColor(sectionPoint(logical));
        };
        QCOMPARE(titles->hoveredSection(), -1);
        QVERIFY(colourAt(2) != GridTitleHeader::hotColour());

        QTest::mouseMove(titles->viewport(), sectionPoint(2));
        QTRY_COMPARE(titles->hoveredSection(), 2);
        QCOMPARE(colourAt(2), GridTitleHeader::hotColour());
        QVERIFY(colourAt(3) != GridTitleHeader::hotColour());

        QTest::mouseMove(titles->viewport(), sectionPoint(3));
        QTRY_COMPARE(titles->hoveredSection(), 3);
        QVERIFY(colourAt(2) != GridTitleHeader::hotColour());

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(titles->viewport(), &leave);
        QCOMPARE(titles->hoveredSection(), -1);
        QVERIFY(colourAt(3) != GridTitleHeader::hotColour());
    }

    void flatButtonsShowTheKeyboardFocus()
    {
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        for (QPushButton *button : {m_window->btnVencidas, m_window->BtnSair}) {
            QVERIFY(!button->hasFocus());
            const QImage without = button->grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            const QImage with = button->grab().toImage();
            QCOMPARE(with.size(), without.size());
            // The mark runs around the button, inside its edge.
            int changed = 0;
            for (int x = 0; x < with.width(); ++x)
                for (int y = 0; y < with.height(); ++y)
                    changed += with.pixel(x, y) != without.pixel(x, y) ? 1 : 0;
            QVERIFY2(changed >= (with.width() + with.height()) / 2,
                     qPrintable(button->text() + QStringLiteral(": %1 pixels").arg(changed)));
            m_window->DBGrid1->setFocus();
        }
    }

    void selectionHintShowsOnTwoLines()
    {
        TFSelecao dialog;
        DataPacket registrations(
            FieldDefs{{QStringLiteral("COD_CNT"), FieldType::String, 25, false},
                      {QStringLiteral("NOME_CNT"), FieldType::String, 60, false},
                      {QStringLiteral("CNPJ_CNT"), FieldType::String, 20, false}});
        registrations.appendRow();
        dialog.Dados = registrations;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint at(20, 40);
        QHelpEvent help(QEvent::ToolTip, at, dialog.DBGrid1->mapToGlobal(at));
        QApplication::sendEvent(dialog.DBGrid1, &help);
        QLabel *tip = nullptr;
        QTRY_VERIFY((tip = [] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    return qobject_cast<QLabel *>(w);
            return static_cast<QLabel *>(nullptr);
        }()));
        QCOMPARE(tip->text().split(u'\n'),
                 (QStringList{
                     QStringLiteral("Clique 2x para Selecionar um Registro."),
                     QStringLiteral("Ou Marque o Registro Clicando 1x e Clique em [Confirma].")}));
        QVERIFY(tip->sizeHint().height() >= 2 * tip->fontMetrics().lineSpacing());
    }
};

QTEST_MAIN(WindowLookTest)
#include "tst_window_look.moc"
