/*
 * Turns a BoletoDocument into an A4 PDF: statement pages listing its installments and, on the last
 * page, a total row and a detachable slip, which is either a bank slip or an arrecadação slip.
 * boletoCodes supplies the bar code, linha digitável and value once. BoletoPainter then draws
 * everything in millimetres through Canvas onto a PageSurface, and paginate decides how many rows
 * each page holds. The direct PDF writer is tried first; when its faces are missing or lack a
 * character, the whole document is drawn again through QPdfWriter. A superseded boleto is drawn
 * with a stamp in place of its payment codes, and its result carries no codes.
 */
#include "boletorender/BoletoRenderer.h"

#include "boletorender/ItfBars.h"
#include "boletorender/PageSurface.h"
#include "boletorender/QrModules.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace tavo::boleto {

namespace {

// 1200 dpi puts the 0.254 mm narrow bar on exactly 12 device units.
constexpr int kDpi = 1200;

// Page geometry in millimetres (A4 portrait).
constexpr double kLeft = 10, kWidth = 190, kRight = kLeft + kWidth;
// The table's caption sits 5 mm above kTableTop, below the header box (10–32 mm) and the two rows
// of fields (35–55 mm). Its header row is kHeaderRowH tall, and each installment row is kRowH, the
// step paginate divides the page by.
constexpr double kTableTop = 62, kHeaderRowH = 5, kRowH = 4.5;
// Lowest y the rows of a page without the slip may reach: (280 − 67) / 4.5 leaves room for 47
// whole rows.
constexpr double kPageBottom = 280;

// Bar code: FEBRABAN narrow bar 0.254 mm, wide 3x, 13 mm tall, clear zones >= 5 mm.
constexpr double kNarrowMm = 0.254, kBarHeightMm = 13, kBarLeft = 15;

// Pix QR code: at most 0.5 mm a module and 25 mm a side, right of the bar code, with more
// than four modules of white around it.
constexpr double kQrModuleMm = 0.5, kQrMaxSideMm = 25, kQrLeft = 172;

// General type of the page; the table uses tableFont's narrow faces instead.
TypeStyle makeFont(double points, bool bold = false)
{
    return {bold ? Face::Bold : Face::Regular, points};
}

QString dateText(const QDate &date)
{
    // An invalid date, including a default-constructed QDate, prints as an empty cell rather than
    // as text.
    return date.isValid() ? date.toString(u"dd/MM/yyyy") : QString();
}

QString cnpjCpfText(const QString &text)
{
    // Only a text that digitsOnly leaves at its full length is punctuated, so an input containing
    // any character digitsOnly drops is returned as given.
    const QString d = digitsOnly(text);
    // Fourteen digits take the CNPJ mask: 12345678000190 becomes 12.345.678/0001-90.
    if (d.size() == 14 && d.size() == text.size())
        return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' +
               d.mid(12, 2);
    // Eleven digits take the CPF mask: 12345678901 becomes 123.456.789-01.
    if (d.size() == 11 && d.size() == text.size())
        return d.left(3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    // Any other length, including an empty text, is printed unchanged.
    return text;
}

// The boleto's drawing vocabulary, in millimetres, on either surface.
class Canvas
{
public:
    // Holds a reference to the surface, which must outlive the Canvas; every coordinate passed in
    // is millimetres from the page's top-left corner.
    explicit Canvas(PageSurface &surface) : s(surface) {}

    void text(double x, double y, double w, double h, const QString &text, const TypeStyle &font,
              int flags = Qt::AlignLeft | Qt::AlignVCenter)
    {
        // Always one line: elided cuts the text at the right with an ellipsis to width w, so it
        // never runs into the next cell.
        s.text(QRectF(x, y, w, h), flags | Qt::TextSingleLine, s.elided(text, font, w), font);
    }

    // Text that must stay whole (amounts, the TOTAL line): set smaller when it does not fit
    // its cell at `font`'s size, never cut.
    void wholeText(double x, double y, double w, double h, const QString &text, TypeStyle font,
                   int flags = Qt::AlignRight | Qt::AlignVCenter)
    {
        // The text is measured at the requested size. When it is too wide, the size scales by w /
        // advance with a further 2% margin: 6 pt text 30 mm wide in a 12 mm cell is set at 6 × 12
        // / 30 × 0.98 ≈ 2.35 pt.
        const double advance = s.advance(text, font);
        if (advance > w && advance > 0)
            font.points = font.points * w / advance * 0.98;
        s.text(QRectF(x, y, w, h), flags | Qt::TextSingleLine, text, font);
    }

    void line(double x1, double y1, double x2, double y2, double widthMm = 0.2,
              Qt::PenStyle style = Qt::SolidLine)
    {
        s.line(QPointF(x1, y1), QPointF(x2, y2), widthMm, style);
    }

    void box(double x, double y, double w, double h) { s.box(QRectF(x, y, w, h), 0.2); }

    void fill(double x, double y, double w, double h, const QColor &colour)
    {
        s.fill({QRectF(x, y, w, h)}, colour);
    }

    // A labelled cell of a form: small caption on top, the value under it.
    void field(double x, double y, double w, double h, const QString &label, const QString &value,
               bool bold = false, int align = Qt::AlignLeft)
    {
        // Frame first, then a 5.5 pt caption in the top 3 mm, then the 8.5 pt value in the rest of
        // the cell, inset 1 mm on each side.
        box(x, y, w, h);
        text(x + 1, y + 0.4, w - 2, 3, label, makeFont(5.5));
        // Right alignment selects wholeText, so dates and amounts shrink instead of being elided;
        // left-aligned values such as names may be cut.
        if (align & Qt::AlignRight) // amounts and dates: whole, never cut
            wholeText(x + 1, y + 3.2, w - 2, h - 3.6, value, makeFont(8.5, bold),
                      align | Qt::AlignVCenter);
        else
            text(x + 1, y + 3.2, w - 2, h - 3.6, value, makeFont(8.5, bold),
                 align | Qt::AlignVCenter);
    }

    void modules(const QrModules &symbol, double x, double y)
    {
        // The symbol's dark modules are relative to its own top-left corner, so they are shifted
        // to (x, y) and filled in one call.
        s.fill(translated(symbol.dark, x, y), Qt::black);
    }

    void bars(const ItfBars &symbol, double x, double y)
    {
        s.fill(translated(symbol.bars, x, y), Qt::black);
    }

private:
    // Returns a copy of every rectangle moved by (x, y); the input list is left as it was.
    static QList<QRectF> translated(const QList<QRectF> &rects, double x, double y)
    {
        QList<QRectF> out;
        out.reserve(rects.size());
        for (const QRectF &r : rects)
            out << r.translated(x, y);
        return out;
    }

    PageSurface &s;
};

// One statement column: its title in UTF-8 (decoded with fromUtf8 when drawn), its width in
// millimetres and its horizontal Qt alignment.
struct Column
{
    const char *title;
    double width;
    int align;
};

// The statement's columns: the debt list's own (revenue, year, installment, kind, due
// date) and its amounts, with costs and surcharge apart from the fees. In the table's
// narrow type every amount column takes 999.999.999,99 whole; a longer sum (or a machine
// without the narrow type) sets that cell smaller, never cut.
const Column kColumns[] = {
    {"Receita", 25, Qt::AlignLeft},       {"Exercício", 8.5, Qt::AlignHCenter},
    {"Parc.", 6.5, Qt::AlignHCenter},     {"Tipo", 17.2, Qt::AlignLeft},
    {"Vencimento", 14, Qt::AlignHCenter}, {"Original", 13.2, Qt::AlignRight},
    {"Correção", 13.2, Qt::AlignRight},   {"Multa", 13.2, Qt::AlignRight},
    {"Juros", 13.2, Qt::AlignRight},      {"Honorários", 13.2, Qt::AlignRight},
    {"Custas", 13.2, Qt::AlignRight},     {"Acréscimo", 13.2, Qt::AlignRight},
    {"Desconto", 13.2, Qt::AlignRight},   {"Total", 13.2, Qt::AlignRight},
};
// The widths add up to 71.2 mm for the five text columns plus 9 × 13.2 = 118.8 mm for the amounts,
// exactly kWidth (190 mm). Widening one column means narrowing another.
constexpr int kColumnCount = int(std::size(kColumns));
// Columns from this index on are amounts, filled in the order amounts() returns them, so
// kAmountCount comes to 9.
constexpr int kFirstAmount = 5;
constexpr int kAmountCount = kColumnCount - kFirstAmount;

// Converts each amount to cents in column order, from Original to Total. Adding, removing or
// reordering an amount column must change this list in step.
QList<qint64> amounts(const BoletoItem &item)
{
    return {toCents(item.original),  toCents(item.correcao),   toCents(item.multa),
            toCents(item.juros),     toCents(item.honorarios), toCents(item.custas),
            toCents(item.acrescimo), toCents(item.desconto),   toCents(item.total)};
}

// The statement's type: Liberation Sans Narrow (Debian's fonts-liberation), else a
// condensed DejaVu, so that fourteen columns fit the portrait page.
TypeStyle tableFont(double points, bool bold = false)
{
    return {bold ? Face::NarrowBold : Face::Narrow, points};
}

class BoletoPainter
{
public:
    // Keeps references to the document, the codes and, through Canvas, the surface; all three must
    // outlive the painter.
    BoletoPainter(const BoletoDocument &doc, const BoletoCodes &codes, PageSurface &surface)
        : doc(doc), codes(codes), c(surface)
    {
    }

    // The bank slip moves up to make room for the Pix code under its bar code.
    double slipTop() const
    {
        // Slip tops are 165 mm for a bank slip with Pix, 178 mm without it, and 212 mm for an
        // arrecadação slip. With Pix the bank slip's bars start at 244 mm and its payload line
        // ends near 244 + 25 + 1.5 + 6.2 ≈ 276.7 mm; without the 13 mm lift it would reach about
        // 289.7 mm.
        if (doc.tipoGuia == GuiaBanco)
            return hasPix() ? 165 : 178;
        return 212;
    }

    // Draws the parts repeated on every page: issuer box, title, issue date, page count, the
    // taxpayer's fields and the table's heading row. Page numbers start at 1.
    void header(int page, int pageCount)
    {
        c.box(kLeft, 10, kWidth, 22);
        c.text(kLeft + 3, 11.5, 110, 7, doc.municipio, makeFont(13, true));
        c.text(kLeft + 3, 18.5, 110, 5, QStringLiteral("CNPJ: ") + cnpjCpfText(doc.municipioCnpj),
               makeFont(8));
        c.text(kLeft + 3, 24, 110, 5, QStringLiteral("Dívida Ativa e Tributos Municipais"),
               makeFont(8));
        const QString title = doc.tipoGuia == GuiaBanco
                                  ? QStringLiteral("BOLETO DE PAGAMENTO")
                                  : QStringLiteral("DOCUMENTO DE ARRECADAÇÃO");
        c.text(kLeft + 100, 11.5, 87, 7, title, makeFont(11, true),
               Qt::AlignRight | Qt::AlignVCenter);
        c.text(kLeft + 100, 18.5, 87, 5, QStringLiteral("Emissão: ") + dateText(doc.emissao),
               makeFont(8), Qt::AlignRight | Qt::AlignVCenter);
        c.text(kLeft + 100, 24, 87, 5, QStringLiteral("Página %1 de %2").arg(page).arg(pageCount),
               makeFont(8), Qt::AlignRight | Qt::AlignVCenter);

        c.field(kLeft, 35, 125, 10, QStringLiteral("Contribuinte"), doc.contribuinte, true);
        c.field(kLeft + 125, 35, 65, 10, QStringLiteral("CNPJ/CPF"),
                cnpjCpfText(doc.contribuinteCnpj));
        c.field(kLeft, 45, 45, 10, QStringLiteral("Cadastro"), doc.cadastro);
        c.field(kLeft + 45, 45, 40, 10, QStringLiteral("Dívida nº"), QString::number(doc.divida));
        c.field(kLeft + 85, 45, 45, 10, QStringLiteral("Vencimento"), dateText(doc.vencimento),
                true);
        // The value shown is codes.totalCents, the same value the bar code carries, not a sum
        // computed here.
        c.field(kLeft + 130, 45, 60, 10, QStringLiteral("Valor total (R$)"),
                formatReais(codes.totalCents), true, Qt::AlignRight);
        tableHeader();
    }

    // Draws `rows` and returns the y below the last one.
    double rows(const QList<BoletoItem> &items, double y)
    {
        // Draws the given slice of items starting at y; each row steps down kRowH and ends with a
        // dotted rule.
        const TypeStyle font = tableFont(6);
        for (const BoletoItem &item : items) {
            const QList<qint64> money = amounts(item);
            // The five text cells, in the order of the first five entries of kColumns; an invalid
            // installment due date leaves its cell blank.
            const QStringList cells = {item.receita, item.exercicio, QString::number(item.parcela),
                                       item.tipo, dateText(item.vencimento)};
            double x = kLeft;
            for (int col = 0; col < kColumnCount; ++col) {
                // Each cell is inset 0.4 mm on both sides of its column, hence 0.8 mm comes off
                // the width.
                const double w = kColumns[col].width - 0.8;
                const int align = kColumns[col].align | Qt::AlignVCenter;
                // Text columns are elided; amount columns go through wholeText, so an amount is
                // shrunk, never cut.
                if (col < kFirstAmount)
                    c.text(x + 0.4, y, w, kRowH, cells[col], font, align);
                else
                    c.wholeText(x + 0.4, y, w, kRowH, formatReais(money[col - kFirstAmount]), font,
                                align);
                x += kColumns[col].width;
            }
            c.line(kLeft, y + kRowH, kRight, y + kRowH, 0.1, Qt::DotLine);
            y += kRowH;
        }
        return y;
    }

    double totals(double y)
    {
        // Sums run over every item of the document, not only those on the last page, so the total
        // row covers the whole statement.
        QList<qint64> sums(kAmountCount, 0);
        for (const BoletoItem &item : doc.itens) {
            const QList<qint64> money = amounts(item);
            for (int i = 0; i < kAmountCount; ++i)
                sums[i] += money[i];
        }
        // The Total column shows the slip's value, so the table's last figure matches the slip and
        // the bar code.
        sums[kAmountCount - 1] = codes.totalCents;
        c.fill(kLeft, y, kWidth, kRowH + 0.5, QColor(230, 230, 230));
        c.line(kLeft, y, kRight, y, 0.3);
        const TypeStyle font = tableFont(6, true);
        double labelWidth = 0;
        for (int col = 0; col < kFirstAmount; ++col)
            labelWidth += kColumns[col].width;
        // The label spans the five text columns (71.2 mm, less 1 mm of padding) and reads, for
        // example, TOTAL (1 parcela) or TOTAL (3 parcelas).
        c.wholeText(kLeft + 0.5, y, labelWidth - 1.0, kRowH + 0.5,
                    QStringLiteral("TOTAL (%1 parcela%2)")
                        .arg(doc.itens.size())
                        .arg(doc.itens.size() == 1 ? "" : "s"),
                    font, Qt::AlignLeft | Qt::AlignVCenter);
        double x = kLeft;
        for (int col = 0; col < kColumnCount; ++col) {
            if (col >= kFirstAmount)
                c.wholeText(x + 0.4, y, kColumns[col].width - 0.8, kRowH + 0.5,
                            formatReais(sums[col - kFirstAmount]), font);
            x += kColumns[col].width;
        }
        c.line(kLeft, y + kRowH + 0.5, kRight, y + kRowH + 0.5, 0.3);
        // The total row is kRowH + 0.5 mm tall, so the caller receives y advanced by 5 mm.
        return y + kRowH + 0.5;
    }

    void slip()
    {
        const double top = slipTop();
        // The dashed cut line runs 5 mm above the slip, with its caption 4 mm higher still, inside
        // the space paginate leaves between the last row and the slip.
        c.line(kLeft, top - 5, kRight, top - 5, 0.2, Qt::DashLine);
        c.text(kLeft, top - 9, kWidth, 3.5, QStringLiteral("Corte na linha pontilhada"),
               makeFont(6), Qt::AlignRight | Qt::AlignVCenter);
        // Any tipoGuia other than GuiaBanco gets the arrecadação layout.
        if (doc.tipoGuia == GuiaBanco)
            bankSlip(top);
        else
            arrecadacaoSlip(top);
    }

private:
    bool superseded() const { return doc.substituidoPor != 0; }
    // A superseded boleto shows no Pix code even when pixBrCode is set. slipTop, besideBarsRight
    // and pix all depend on this test.
    bool hasPix() const { return !doc.pixBrCode.isEmpty() && !superseded(); }

    // Right edge of the text beside the bar code: the QR code's left side when there is one.
    double besideBarsRight() const { return hasPix() ? kQrLeft - 3 : kRight; }

    // The Pix code: its QR beside the bar code, top-aligned with the bars, and the payload on
    // one line under both for the taxpayer to copy.
    void pix(double barTop)
    {
        if (!hasPix())
            return;
        // The code is built first with 0.5 mm modules. If its side then exceeds 25 mm, it is built
        // again with the module shrunk to 25 mm divided by the module count; 57 modules, for
        // example, give about 0.44 mm.
        QrModules qr = qrModules(doc.pixBrCode, kQrModuleMm);
        if (qr.sideMm > kQrMaxSideMm)
            qr = qrModules(doc.pixBrCode, kQrMaxSideMm / qr.modules);
        c.modules(qr, kQrLeft, barTop);
        // The heading and the payload go 1.5 mm under the QR code, which reaches lower than the 13
        // mm bars.
        const double below = barTop + qr.sideMm + 1.5;
        const TypeStyle mono{Face::Mono, 5.2};
        c.text(kLeft, below, 60, 3, QStringLiteral("Pix Copia e Cola (pague também pelo QR code):"),
               makeFont(5.5, true));
        // The payload is set whole in monospace across the full width, shrinking for a long code
        // rather than losing characters the taxpayer must copy.
        c.wholeText(kLeft, below + 3, kWidth, 3.2, doc.pixBrCode, mono,
                    Qt::AlignLeft | Qt::AlignVCenter);
    }

    // Where a live boleto has its payment codes, a superseded one says it is not to be paid.
    void supersededStamp(double x, double y, double w, double h)
    {
        c.box(x, y, w, h);
        // The stamp fills the upper 62% of the box, and the explanation fills the lower part from
        // 58% of its height.
        c.wholeText(x + 1, y, w - 2, h * 0.62, QString::fromUtf16(kSubstituidoNaoPagar),
                    makeFont(14, true), Qt::AlignCenter);
        c.text(x + 1, y + h * 0.58, w - 2, h * 0.36,
               QStringLiteral("Este boleto foi substituído pelo boleto nº %1 em %2. Pague "
                              "somente o boleto novo.")
                   .arg(doc.substituidoPor)
                   .arg(dateText(doc.substituidoEm)),
               makeFont(7.5), Qt::AlignCenter);
    }

    void tableHeader()
    {
        // On a superseded boleto, the stamp with the replacing boleto's number takes the place of
        // the table caption on every page.
        if (superseded())
            c.text(kLeft, kTableTop - 5, kWidth, 4.5,
                   QString::fromUtf16(kSubstituidoNaoPagar) +
                       QStringLiteral(" – substituído pelo boleto nº %1").arg(doc.substituidoPor),
                   makeFont(8, true));
        else
            c.text(kLeft, kTableTop - 5, kWidth, 4.5,
                   QStringLiteral("Parcelas incluídas neste documento"), makeFont(8, true));
        c.fill(kLeft, kTableTop, kWidth, kHeaderRowH, QColor(215, 215, 215));
        const TypeStyle font = tableFont(6, true);
        double x = kLeft;
        // Column titles go through wholeText, so a title wider than its column is set smaller
        // rather than cut.
        for (const Column &col : kColumns) {
            c.wholeText(x + 0.5, kTableTop, col.width - 1.0, kHeaderRowH,
                        QString::fromUtf8(col.title), font, col.align | Qt::AlignVCenter);
            x += col.width;
        }
    }

    void linhaDigitavel(double x, double y, double w, double h, double points, int align)
    {
        // The linha digitável is formatted for display here; codes keeps it unformatted.
        c.text(x, y, w, h, formatLinhaDigitavel(codes.linhaDigitavel), makeFont(points, true),
               align | Qt::AlignVCenter);
    }

    // Draws the bars with their top at y: a narrow bar of 0.254 mm and a height of 13 mm. A
    // 44-digit code at a 3:1 ratio spans 405 narrow widths, about 102.9 mm, so the bars end near
    // 118 mm.
    void barcode(double y)
    {
        // Left of the bars stays clear from the page edge to kBarLeft (15 mm).
        c.bars(itfBars(codes.barcode44, kNarrowMm, kBarHeightMm), kBarLeft, y);
    }

    // Lays out the arrecadação slip from the top down: a title row, two 10 mm rows of fields, then
    // the linha digitável, the bars and the Pix code, or else the stamp.
    void arrecadacaoSlip(double top)
    {
        c.text(kLeft, top, 120, 6, doc.municipio, makeFont(10, true));
        c.text(kLeft + 100, top, 90, 6, QStringLiteral("Documento de Arrecadação – Via do Banco"),
               makeFont(7.5), Qt::AlignRight | Qt::AlignVCenter);
        double y = top + 7;
        c.field(kLeft, y, 120, 10, QStringLiteral("Contribuinte"), doc.contribuinte, true);
        c.field(kLeft + 120, y, 35, 10, QStringLiteral("Vencimento"), dateText(doc.vencimento),
                true);
        c.field(kLeft + 155, y, 35, 10, QStringLiteral("Valor a pagar (R$)"),
                formatReais(codes.totalCents), true, Qt::AlignRight);
        y += 10;
        c.field(kLeft, y, 40, 10, QStringLiteral("CNPJ/CPF"), cnpjCpfText(doc.contribuinteCnpj));
        c.field(kLeft + 40, y, 40, 10, QStringLiteral("Cadastro"), doc.cadastro);
        c.field(kLeft + 80, y, 40, 10, QStringLiteral("Dívida nº"), QString::number(doc.divida));
        c.field(kLeft + 120, y, 35, 10, QStringLiteral("Emissão"), dateText(doc.emissao));
        c.field(kLeft + 155, y, 35, 10, QStringLiteral("Código FEBRABAN"), doc.febrabanCode);
        y += 12;
        // A superseded boleto stops after the stamp, so no linha digitável, bar code or Pix code
        // is drawn.
        if (superseded()) {
            supersededStamp(kLeft, y, kWidth, 20);
            return;
        }
        linhaDigitavel(kLeft, y, kWidth, 7, 12.5, Qt::AlignHCenter);
        y += 10;
        barcode(y);
        // The caption starts 110 mm right of kBarLeft, at 125 mm, clear of the bars, and is shrunk
        // if it does not fit its width.
        c.wholeText(kBarLeft + 110, y, besideBarsRight() - kBarLeft - 107, 4,
                    QStringLiteral("Autenticação mecânica"), makeFont(6.5),
                    Qt::AlignRight | Qt::AlignVCenter);
        pix(y);
    }

    void bankSlip(double top)
    {
        // The bank slip is a grid: a 28 mm bank code box and the linha digitável in the top row,
        // then 9 mm rows with a right-hand column at 150 mm, 50 mm wide.
        const double r = kLeft + 140, rw = 50; // right-hand column of the form
        c.box(kLeft, top, 28, 9);
        c.text(kLeft, top, 28, 9, bancoComDigito(doc.banco), makeFont(13, true), Qt::AlignCenter);
        c.box(kLeft + 28, top, kWidth - 28, 9);
        // On a superseded boleto the stamp takes the linha digitável's place in the top row.
        if (superseded())
            c.wholeText(kLeft + 30, top, kWidth - 32, 9, QString::fromUtf16(kSubstituidoNaoPagar),
                        makeFont(11, true), Qt::AlignRight | Qt::AlignVCenter);
        else
            linhaDigitavel(kLeft + 30, top, kWidth - 32, 9, 11, Qt::AlignRight);
        double y = top + 9;
        c.field(kLeft, y, 140, 9, QStringLiteral("Local de pagamento"),
                QStringLiteral("Pagável em qualquer banco até o vencimento"));
        c.field(r, y, rw, 9, QStringLiteral("Vencimento"), dateText(doc.vencimento), true,
                Qt::AlignRight);
        y += 9;
        c.field(kLeft, y, 140, 9, QStringLiteral("Beneficiário"),
                doc.municipio + QStringLiteral(" – CNPJ ") + cnpjCpfText(doc.municipioCnpj));
        c.field(r, y, rw, 9, QStringLiteral("Agência / Código do beneficiário"),
                codes.bank.agenciaCodigo, false, Qt::AlignRight);
        y += 9;
        c.field(kLeft, y, 35, 9, QStringLiteral("Data do documento"), dateText(doc.emissao));
        c.field(kLeft + 35, y, 35, 9, QStringLiteral("Nº do documento"),
                QString::number(doc.divida));
        c.field(kLeft + 70, y, 35, 9, QStringLiteral("Cadastro"), doc.cadastro);
        c.field(kLeft + 105, y, 35, 9, QStringLiteral("Data de processamento"),
                dateText(doc.emissao));
        c.field(r, y, rw, 9, QStringLiteral("Nosso número"), codes.bank.nossoNumero, false,
                Qt::AlignRight);
        y += 9;
        // The instructions box is three rows (27 mm) tall, beside the three value fields on the
        // right.
        c.box(kLeft, y, 140, 27);
        c.text(kLeft + 1, y + 0.4, 100, 3,
               QStringLiteral("Instruções (texto de responsabilidade do beneficiário)"),
               makeFont(5.5));
        const TypeStyle instr = makeFont(7.5);
        c.text(kLeft + 2, y + 5, 136, 4,
               QStringLiteral("Tributos municipais – dívida nº %1, %2 parcela(s).")
                   .arg(doc.divida)
                   .arg(doc.itens.size()),
               instr);
        c.text(kLeft + 2, y + 9.5, 136, 4, QStringLiteral("Não receber após o vencimento."), instr);
        c.text(kLeft + 2, y + 14, 136, 4, QStringLiteral("Carteira ") + codes.bank.carteira, instr);
        c.field(r, y, rw, 9, QStringLiteral("(=) Valor do documento"),
                formatReais(codes.totalCents), true, Qt::AlignRight);
        // The discount and charged-value fields are left blank.
        c.field(r, y + 9, rw, 9, QStringLiteral("(-) Desconto / Abatimento"), QString());
        c.field(r, y + 18, rw, 9, QStringLiteral("(=) Valor cobrado"), QString());
        y += 27;
        c.box(kLeft, y, kWidth, 12);
        c.text(kLeft + 1, y + 0.4, 50, 3, QStringLiteral("Pagador"), makeFont(5.5));
        c.text(kLeft + 2, y + 3.5, 186, 4,
               doc.contribuinte + QStringLiteral(" – CNPJ/CPF ") +
                   cnpjCpfText(doc.contribuinteCnpj),
               makeFont(8.5, true));
        c.text(kLeft + 2, y + 7.5, 186, 4, QStringLiteral("Cadastro ") + doc.cadastro,
               makeFont(7.5));
        // The Pagador box is 12 mm tall and y moves 14 mm, so the caption sits 2 mm below the box
        // and the bars 4 mm below it.
        y += 14;
        // On a superseded boleto the stamp replaces the bars, the caption and the Pix code.
        if (superseded()) {
            supersededStamp(kLeft, y + 2, kWidth, 16);
            return;
        }
        barcode(y + 2);
        c.wholeText(kBarLeft + 110, y, besideBarsRight() - kBarLeft - 107, 4,
                    QStringLiteral("Autenticação mecânica – Ficha de Compensação"),
                    makeFont(6.5, true), Qt::AlignRight | Qt::AlignVCenter);
        pix(y + 2);
    }

    const BoletoDocument &doc;
    const BoletoCodes &codes;
    Canvas c;
};

// How many installment rows each page carries; the last page also holds the
// total row and the slip, so it takes fewer.
QList<qsizetype> paginate(qsizetype rowCount, double slipTop)
{
    // Rows start right under the table's header row, 67 mm down.
    const double firstRow = kTableTop + kHeaderRowH;
    const auto fullPage = qsizetype((kPageBottom - firstRow) / kRowH);
    // With slip tops of 165, 178 and 212 mm, the last page takes 18, 21 or 28 rows. For example,
    // (212 − 12 − 67) / 4.5 = 29.6 truncates to 29, less 1; the margin keeps the total row and the
    // cut-line caption clear.
    const auto lastPage = qsizetype((slipTop - 12 - firstRow) / kRowH) - 1;
    QList<qsizetype> pages;
    qsizetype left = rowCount;
    // Full pages are taken while the remainder would not fit on the last page; 50 rows with room
    // for 28 on the last page give [47, 3].
    while (left > lastPage) {
        // When everything left would fit one full page, one row is held back: 40 rows give [39,
        // 1].
        qsizetype take = std::min(left, fullPage);
        if (take == left)
            --take; // leave at least one row to stand above the total on the last page
        pages.append(take);
        left -= take;
    }
    // Zero rows still give one page, [0], which carries the header, an empty table, the total row
    // and the slip.
    pages.append(left);
    return pages;
}

void paintPages(const BoletoDocument &doc, const BoletoCodes &codes, PageSurface &surface)
{
    // One painter draws every page. The surface begins on its first page, so newPage is called
    // only before each later page.
    BoletoPainter page(doc, codes, surface);
    const QList<qsizetype> pages = paginate(doc.itens.size(), page.slipTop());
    qsizetype first = 0;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            surface.newPage();
        page.header(int(i + 1), int(pages.size()));
        // Each page draws its own slice of the items, taken in order with mid().
        const double y = page.rows(doc.itens.mid(first, pages[i]), kTableTop + kHeaderRowH);
        first += pages[i];
        // Only the last page gets the total row and the slip.
        if (i + 1 == pages.size()) {
            page.totals(y);
            page.slip();
        }
    }
}

QString pdfTitle(const BoletoDocument &doc)
{
    return QStringLiteral("Boleto – dívida %1").arg(doc.divida);
}

// Creator name written into the PDF metadata by both writers.
const QString kCreator = QStringLiteral("tavo-server");

// The PDF written directly in the faces prepared once per process; empty when they are
// missing or lack a character of this boleto.
QByteArray directPdf(const BoletoDocument &doc, const BoletoCodes &codes)
{
    // An empty list means a face could not be prepared; the empty result sends the caller to
    // qtPdf.
    const QList<PdfFace> &faces = preparedFaces();
    if (faces.isEmpty())
        return {};
    // The direct writer works in PostScript points, so A4's size is given in points.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    PdfDocument pdf(faces, a4.width(), a4.height());
    DirectPageSurface surface(pdf);
    paintPages(doc, codes, surface);
    // A character missing from the faces discards the whole document rather than keeping a page
    // with gaps; renderBoleto then draws it again with Qt.
    if (surface.lackedGlyphs())
        return {};
    return pdf.finish(pdfTitle(doc), kCreator);
}

// The PDF by Qt's writer, which embeds whatever the machine's fonts have.
QByteArray qtPdf(const BoletoDocument &doc, const BoletoCodes &codes)
{
    QByteArray bytes;
    // QPdfWriter writes into bytes through the buffer, which is opened for writing before the
    // writer is attached.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Zero margins go with this resolution, so device coordinates start at the paper's top-left
    // corner, like the millimetre layout.
    writer.setResolution(kDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setTitle(pdfTitle(doc));
    writer.setCreator(kCreator);

    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("boleto: could not start the PDF");
    const std::unique_ptr<PageSurface> surface = qtPageSurface(writer, painter, kDpi);
    paintPages(doc, codes, *surface);
    // Ending the painter finishes the PDF; bytes is complete only after this call.
    painter.end();
    return bytes;
}

} // namespace

RenderedBoleto renderBoleto(const BoletoDocument &doc)
{
    // The codes are computed before any drawing, so a field that does not fit the code throws
    // before a PDF is attempted.
    const BoletoCodes codes = boletoCodes(doc);

    QByteArray bytes = directPdf(doc, codes);
    // Qt's writer is used only when the direct writer returned nothing.
    if (bytes.isEmpty())
        bytes = qtPdf(doc, codes);
    if (bytes.isEmpty())
        throw std::runtime_error("boleto: the PDF came out empty");

    RenderedBoleto out;
    out.pdf = bytes;
    if (doc.substituidoPor == 0) { // a superseded boleto gives no payment codes
        out.barcode44 = codes.barcode44;
        out.linhaDigitavel = codes.linhaDigitavel;
    }
    // The value is returned even for a superseded boleto.
    out.totalCents = codes.totalCents;
    return out;
}

QByteArray renderBoletoPdf(const BoletoDocument &doc)
{
    // Every other part of the result, including the codes, is discarded.
    return renderBoleto(doc).pdf;
}

} // namespace tavo::boleto
