#pragma once
// A PDF file written directly: pages of lines, rectangles and text in faces prepared once
// per process (PdfFaces), in points with the origin at the top-left corner of the page.

#include "boletorender/PdfFaces.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <set>

namespace tavo::boleto {

class PdfDocument
{
public:
    // `faces` must outlive the document; text names a face by its index there.
    PdfDocument(const QList<PdfFace> &faces, double widthPt, double heightPt);

    void newPage(); // the first page exists from the start

    void strokeLine(QPointF from, QPointF to, double widthPt, const QList<double> &dash);
    void strokeRect(const QRectF &r, double widthPt);
    void fillRects(const QList<QRectF> &rects, const QColor &colour);
    // Text in black on `baseline`, from `x`; false (and nothing drawn) when a character is
    // not in the face.
    bool text(double x, double baseline, int face, double sizePt, QStringView text);

    QByteArray finish(const QString &title, const QString &creator) const;

private:
    QByteArray &page() { return m_pages.last(); }
    void stroking(double widthPt, const QList<double> &dash);

    const QList<PdfFace> &m_faces;
    double m_width, m_height;
    QList<QByteArray> m_pages;
    std::set<int> m_used;
};

} // namespace tavo::boleto
