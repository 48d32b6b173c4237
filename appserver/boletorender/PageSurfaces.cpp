/*
 * Two implementations of the page-drawing interface that the boleto layout calls with millimetre
 * coordinates. QtPageSurface passes each call to a QPainter on a QPdfWriter and scales millimetres
 * to device pixels by the writer's dpi. DirectPageSurface measures text with the prepared PdfFaces
 * and writes PDF operators through a PdfDocument, in points. preparedFaces builds every face once
 * per process and keeps it. Text holding a character the face lacks sets m_lacked; the drawing
 * call still returns normally.
 */
#include "boletorender/PageSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>

namespace tavo::boleto {

namespace {

// 72 points per inch over 25.4 mm per inch, so 1 mm is about 2.835 pt.
constexpr double kPtPerMm = 72 / 25.4;

class QtPageSurface : public PageSurface
{
public:
    // k is device pixels per millimetre; at 300 dpi it is 300 / 25.4 ≈ 11.81.
    QtPageSurface(QPdfWriter &writer, QPainter &painter, int dpi)
        : w(writer), p(painter), k(dpi / 25.4)
    {
    }

    double advance(const QString &text, const TypeStyle &style) override
    {
        // Qt measures in pixels of the painter's device, so dividing by k gives millimetres, the
        // unit the layout works in.
        return QFontMetricsF(qtFont(style), p.device()).horizontalAdvance(text) / k;
    }

    QString elided(const QString &text, const TypeStyle &style, double width) override
    {
        // The width is turned into device pixels for Qt, and the string comes back already cut and
        // ending in the ellipsis.
        return QFontMetricsF(qtFont(style), p.device()).elidedText(text, Qt::ElideRight, width * k);
    }

    void text(const QRectF &rect, int flags, const QString &text, const TypeStyle &style) override
    {
        p.setFont(qtFont(style));
        p.drawText(device(rect), flags, text);
    }

    void line(QPointF from, QPointF to, double width, Qt::PenStyle style) override
    {
        // The pen width is scaled as well, so a 0.2 mm rule stays 0.2 mm at any dpi.
        p.setPen(QPen(Qt::black, width * k, style));
        p.drawLine(from * k, to * k);
    }

    void box(const QRectF &rect, double penWidth) override
    {
        p.setPen(QPen(Qt::black, penWidth * k));
        // Only the outline is drawn, whatever brush was set before.
        p.setBrush(Qt::NoBrush);
        p.drawRect(device(rect));
    }

    void fill(const QList<QRectF> &rects, const QColor &colour) override
    {
        for (const QRectF &r : rects)
            p.fillRect(device(r), colour);
    }

    void newPage() override { w.newPage(); }

private:
    QRectF device(const QRectF &r) const
    {
        return {r.x() * k, r.y() * k, r.width() * k, r.height() * k};
    }

    QPdfWriter &w;
    QPainter &p;
    const double k;
};

// Millimetres to PDF points, origin still at the top-left; PdfDocument flips y itself.
QRectF points(const QRectF &mm)
{
    return {mm.x() * kPtPerMm, mm.y() * kPtPerMm, mm.width() * kPtPerMm, mm.height() * kPtPerMm};
}

} // namespace

QFont qtFont(const TypeStyle &style)
{
    QFont font;
    // Bold is worked out apart from the family switch, so Bold and NarrowBold share the family
    // lists of their regular forms.
    const bool bold = style.face == Face::Bold || style.face == Face::NarrowBold;
    switch (style.face) {
    case Face::Regular:
    case Face::Bold:
        font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("Arial"), QStringLiteral("Helvetica")});
        font.setStyleHint(QFont::SansSerif);
        break;
    case Face::Narrow:
    case Face::NarrowBold:
        font.setFamilies({QStringLiteral("Liberation Sans Narrow"),
                          QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
        font.setStyleHint(QFont::SansSerif);
        break;
    case Face::Mono:
        font.setFamily(QStringLiteral("DejaVu Sans Mono"));
        font.setStyleHint(QFont::Monospace);
        break;
    }
    font.setPointSizeF(style.points);
    font.setBold(bold);
    return font;
}

std::unique_ptr<PageSurface> qtPageSurface(QPdfWriter &writer, QPainter &painter, int dpi)
{
    return std::make_unique<QtPageSurface>(writer, painter, dpi);
}

const QList<PdfFace> &preparedFaces()
{
    // Built on the first call; initialising a function-local static is thread-safe in C++. Each
    // face is built at 10 pt because its widths are kept per em, which does not depend on size.
    // The tag gets one letter per face index, so every subset name differs.
    static const QList<PdfFace> faces = [] {
        QList<PdfFace> all;
        for (int f = 0; f < kFaceCount; ++f) {
            const QByteArray tag = QByteArray("TAVOA") + char('A' + f);
            all << buildPdfFace(qtFont({Face(f), 10}), tag);
            // One failed face discards the whole list, so callers get every face or none.
            if (!all.last().isValid())
                return QList<PdfFace>();
        }
        return all;
    }();
    return faces;
}

double DirectPageSurface::advance(const QString &text, const TypeStyle &style)
{
    double em = 0;
    // encode gives the width in em, and em × points ÷ kPtPerMm gives millimetres: 2.5 em at 10 pt
    // is 25 pt ≈ 8.82 mm. When a character is missing, em stays 0.
    if (!preparedFaces()[int(style.face)].encode(text, nullptr, &em))
        m_lacked = true;
    return em * style.points / kPtPerMm;
}

QString DirectPageSurface::elided(const QString &text, const TypeStyle &style, double width)
{
    if (advance(text, style) <= width)
        return text;
    const PdfFace &face = preparedFaces()[int(style.face)];
    const QString ellipsis(QChar(0x2026));
    // Millimetres to em: 20 mm at 10 pt is 56.69 pt / 10 = 5.669 em, minus the ellipsis's width.
    double room = width * kPtPerMm / style.points; // in em
    double dots = 0;
    face.encode(ellipsis, nullptr, &dots);
    room -= dots;
    double used = 0;
    qsizetype keep = 0;
    // Counts code units one at a time. A unit that encode rejects, such as a surrogate half,
    // leaves w at 0 and adds no width.
    for (; keep < text.size(); ++keep) {
        double w = 0;
        face.encode(QStringView(text).mid(keep, 1), nullptr, &w);
        if (used + w > room)
            break;
        used += w;
    }
    // Keeps a surrogate pair whole rather than ending the kept text on its first half.
    if (keep > 0 && text[keep - 1].isHighSurrogate())
        --keep;
    // When even the ellipsis does not fit, room is negative and nothing is drawn.
    return room < 0 ? QString() : text.left(keep) + ellipsis;
}

void DirectPageSurface::text(const QRectF &rect, int flags, const QString &text,
                             const TypeStyle &style)
{
    const PdfFace &face = preparedFaces()[int(style.face)];
    // 10 pt gives an em of 3.528 mm.
    const double size = style.points / kPtPerMm; // the em in millimetres
    const double width = advance(text, style);
    double x = rect.left();
    // AlignRight wins over AlignHCenter; with neither, text starts at the left edge.
    if (flags & Qt::AlignRight)
        x = rect.right() - width;
    else if (flags & Qt::AlignHCenter)
        x = rect.left() + (rect.width() - width) / 2;
    const double ascent = face.ascent * size, descent = face.descent * size;
    double baseline = rect.top() + ascent;
    // Centres the span from ascent to descent: with height 6, ascent 3 and descent 1, the baseline
    // lands at top + (6 − 4) / 2 + 3 = top + 4.
    if (flags & Qt::AlignVCenter)
        baseline = rect.top() + (rect.height() - ascent - descent) / 2 + ascent;
    else if (flags & Qt::AlignBottom)
        baseline = rect.bottom() - descent;
    // PdfDocument draws nothing when a character is missing, and that case is recorded in
    // m_lacked.
    if (!m_doc.text(x * kPtPerMm, baseline * kPtPerMm, int(style.face), style.points, text))
        m_lacked = true;
}

void DirectPageSurface::line(QPointF from, QPointF to, double width, Qt::PenStyle style)
{
    const double w = width * kPtPerMm;
    // Dash lengths follow the pen width. A dotted 0.5 pt pen gives [0.5 1], a dashed one [2 1].
    // Any other style leaves the list empty, which draws a solid line.
    QList<double> dash; // Qt's patterns, in pen widths
    if (style == Qt::DotLine)
        dash = {w, 2 * w};
    else if (style == Qt::DashLine)
        dash = {4 * w, 2 * w};
    m_doc.strokeLine(from * kPtPerMm, to * kPtPerMm, w, dash);
}

void DirectPageSurface::box(const QRectF &rect, double penWidth)
{
    m_doc.strokeRect(points(rect), penWidth * kPtPerMm);
}

void DirectPageSurface::fill(const QList<QRectF> &rects, const QColor &colour)
{
    QList<QRectF> pt;
    pt.reserve(rects.size());
    for (const QRectF &r : rects)
        pt << points(r);
    m_doc.fillRects(pt, colour);
}

} // namespace tavo::boleto
