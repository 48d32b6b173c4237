#pragma once
// What the boleto is drawn on, in millimetres from the page's top-left corner: the faces
// and sizes of its type, and the two ways of making the PDF — Qt's PDF writer, and the
// direct writer with faces prepared once per process (the usual, much cheaper one).

#include "boletorender/PdfDocument.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <memory>

class QPainter;
class QPdfWriter;

namespace tavo::boleto {

enum class Face { Regular, Bold, Narrow, NarrowBold, Mono };
inline constexpr int kFaceCount = 5;

struct TypeStyle
{
    Face face = Face::Regular;
    double points = 10;
};

// The Qt font of a style: DejaVu Sans (Liberation Sans, Arial when present instead); the
// narrow faces Liberation Sans Narrow, else DejaVu Sans Condensed; DejaVu Sans Mono.
QFont qtFont(const TypeStyle &style);

class PageSurface
{
public:
    virtual ~PageSurface() = default;
    virtual double advance(const QString &text, const TypeStyle &style) = 0;
    // `text` cut at the right with an ellipsis to fit `width`.
    virtual QString elided(const QString &text, const TypeStyle &style, double width) = 0;
    // One line of text placed in `rect` by Qt alignment `flags`.
    virtual void text(const QRectF &rect, int flags, const QString &text,
                      const TypeStyle &style) = 0;
    virtual void line(QPointF from, QPointF to, double width, Qt::PenStyle style) = 0;
    virtual void box(const QRectF &rect, double penWidth) = 0;
    virtual void fill(const QList<QRectF> &rects, const QColor &colour) = 0;
    virtual void newPage() = 0;
};

// Drawing through QPainter on a QPdfWriter at `dpi`.
std::unique_ptr<PageSurface> qtPageSurface(QPdfWriter &writer, QPainter &painter, int dpi);

// The faces prepared for the direct writer, in the order of Face; empty when one of them
// could not be prepared (no such font on the machine, CFF outlines).
const QList<PdfFace> &preparedFaces();

// Drawing straight into `doc`, whose faces are preparedFaces(). Text with a character the
// faces lack is left out and remembered: the caller then draws the page with Qt instead.
class DirectPageSurface : public PageSurface
{
public:
    explicit DirectPageSurface(PdfDocument &doc) : m_doc(doc) {}
    double advance(const QString &text, const TypeStyle &style) override;
    QString elided(const QString &text, const TypeStyle &style, double width) override;
    void text(const QRectF &rect, int flags, const QString &text, const TypeStyle &style) override;
    void line(QPointF from, QPointF to, double width, Qt::PenStyle style) override;
    void box(const QRectF &rect, double penWidth) override;
    void fill(const QList<QRectF> &rects, const QColor &colour) override;
    void newPage() override { m_doc.newPage(); }

    bool lackedGlyphs() const { return m_lacked; }

private:
    PdfDocument &m_doc;
    bool m_lacked = false;
};

} // namespace tavo::boleto
