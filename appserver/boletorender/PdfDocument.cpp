/*
 * Builds a PDF file in memory. Each page's content stream grows as the drawing calls append
 * operators to it, and finish assembles the catalog, page tree, information, pages and fonts into
 * numbered objects with a cross-reference table. Callers give coordinates in points with y
 * measured down from the top, and every operator flips y against m_height because PDF's origin is
 * the bottom-left corner. Drawing always goes to the last page. m_used records the faces that text
 * used, and finish embeds only those.
 */
#include "boletorender/PdfDocument.h"

#include <QMap>

namespace tavo::boleto {

namespace {

// Three decimals with trailing zeros and a bare point dropped: 1.500 gives "1.5", 2.000 gives "2",
// and -0.0004 prints "-0.000", which becomes "-0" and then "0".
QByteArray num(double v)
{
    QByteArray s = QByteArray::number(v, 'f', 3);
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    return s == "-0" ? QByteArray("0") : s;
}

// A UTF-16BE hex string with a byte-order mark; "é" gives "<FEFF00E9>". Each QChar is one code
// unit, so a surrogate pair is written as two.
QByteArray textString(const QString &s)
{
    QByteArray hex = "<FEFF";
    for (QChar c : s)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray stream(const QByteArray &dict, const QByteArray &data)
{
    // Length counts only the data bytes; the newlines around them are not part of it.
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

} // namespace

PdfDocument::PdfDocument(const QList<PdfFace> &faces, double widthPt, double heightPt)
    : m_faces(faces), m_width(widthPt), m_height(heightPt)
{
    // The document starts with one page, so drawing calls made before any newPage have a target.
    newPage();
}

void PdfDocument::newPage()
{
    m_pages.append(QByteArray());
    page().reserve(16 * 1024);
}

void PdfDocument::stroking(double widthPt, const QList<double> &dash)
{
    QByteArray &p = page();
    // Width and dash are set again before every stroke because graphics state carries over in the
    // stream. Solid lines get line cap 2, which projects half the width beyond the ends. Dashed
    // lines get cap 0, so the gaps keep their length.
    p += num(widthPt) + " w [";
    for (double d : dash)
        p += num(d) + ' ';
    p += dash.isEmpty() ? "] 0 d 2 J\n" : "] 0 d 0 J\n";
}

void PdfDocument::strokeLine(QPointF from, QPointF to, double widthPt, const QList<double> &dash)
{
    stroking(widthPt, dash);
    page() += num(from.x()) + ' ' + num(m_height - from.y()) + " m " + num(to.x()) + ' ' +
              num(m_height - to.y()) + " l S\n";
}

void PdfDocument::strokeRect(const QRectF &r, double widthPt)
{
    stroking(widthPt, {});
    // The re operator takes the lower-left corner, so y is the page height minus the rectangle's
    // bottom.
    page() += num(r.x()) + ' ' + num(m_height - r.bottom()) + ' ' + num(r.width()) + ' ' +
              num(r.height()) + " re S\n";
}

void PdfDocument::fillRects(const QList<QRectF> &rects, const QColor &colour)
{
    if (rects.isEmpty())
        return;
    QByteArray &p = page();
    // All rectangles form one path filled once by f. The trailing "0 g" sets the fill back to
    // black, and text, which sets no colour, relies on that.
    p += num(colour.redF()) + ' ' + num(colour.greenF()) + ' ' + num(colour.blueF()) + " rg\n";
    for (const QRectF &r : rects)
        p += num(r.x()) + ' ' + num(m_height - r.bottom()) + ' ' + num(r.width()) + ' ' +
             num(r.height()) + " re\n";
    p += "f 0 g\n";
}

bool PdfDocument::text(double x, double baseline, int face, double sizePt, QStringView text)
{
    QByteArray hex;
    hex.reserve(text.size() * 4);
    // An unknown face index or a character missing from the face returns false before anything
    // reaches the page.
    if (face < 0 || face >= m_faces.size() || !m_faces[face].encode(text, &hex, nullptr))
        return false;
    // Empty text draws nothing and does not mark the face as used.
    if (hex.isEmpty())
        return true;
    m_used.insert(face);
    // The resource name /F<index> matches the font dictionary that finish builds.
    page() += "BT /F" + QByteArray::number(face) + ' ' + num(sizePt) + " Tf " + num(x) + ' ' +
              num(m_height - baseline) + " Td <" + hex + "> Tj ET\n";
    return true;
}

QByteArray PdfDocument::finish(const QString &title, const QString &creator) const
{
    // Numbers: 1 catalog, 2 page tree, 3 information, then each page and its content, then
    // five objects per face used.
    const int pageCount = int(m_pages.size());
    // With 2 pages, the pages and their contents are objects 4 to 7, and the first face's objects
    // start at 8.
    const int firstFace = 4 + 2 * pageCount;
    QMap<int, int> faceObject; // face index -> its Type0 font object
    int next = firstFace;
    // std::set runs in ascending order, so faces take their object numbers in index order, five
    // apiece.
    for (int f : m_used) {
        faceObject.insert(f, next);
        next += 5;
    }

    QByteArray fonts = "<< ";
    // One font dictionary, naming every used face, is shared by all pages.
    for (auto it = faceObject.begin(); it != faceObject.end(); ++it)
        fonts +=
            "/F" + QByteArray::number(it.key()) + ' ' + QByteArray::number(it.value()) + " 0 R ";
    fonts += ">>";

    QList<QByteArray> objects; // objects[i] is object number i + 1
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    QByteArray kids;
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageCount) +
                   " >>";
    objects << "<< /Title " + textString(title) + " /Creator " + textString(creator) +
                   " /Producer " + textString(creator) + " >>";
    const QByteArray mediaBox = "[0 0 " + num(m_width) + ' ' + num(m_height) + ']';
    for (int i = 0; i < pageCount; ++i) {
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox + " /Resources << /Font " +
                       fonts + " >> /Contents " + QByteArray::number(5 + 2 * i) + " 0 R >>";
        // qCompress puts a 4-byte length before the zlib stream; mid(4) leaves the stream that
        // FlateDecode reads.
        objects << stream("/Filter /FlateDecode", qCompress(m_pages[i], 6).mid(4));
    }
    for (auto it = faceObject.begin(); it != faceObject.end(); ++it) {
        const PdfFace &f = m_faces[it.key()];
        auto ref = [&](int k) { return QByteArray::number(it.value() + k) + " 0 R"; };
        // Each face's five objects run in this order: Type0 font (+0), CIDFont (+1), descriptor
        // (+2), font file (+3) and ToUnicode (+4). ref(k) relies on this order, which must match
        // the step of 5 above.
        objects << "<< /Type /Font /Subtype /Type0 /BaseFont /" + f.baseFont +
                       " /Encoding /Identity-H /DescendantFonts [" + ref(1) + "] /ToUnicode " +
                       ref(4) + " >>";
        // The Identity CIDToGIDMap works because the CIDs that encode writes are the subset's
        // glyph numbers.
        objects << "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + f.baseFont +
                       " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 "
                       ">> /FontDescriptor " +
                       ref(2) + " /DW 0 /W " + f.widths + " /CIDToGIDMap /Identity >>";
        objects << "<< /Type /FontDescriptor /FontName /" + f.baseFont + ' ' + f.descriptor +
                       " /FontFile2 " + ref(3) + " >>";
        objects << stream("/Filter /FlateDecode /Length1 " + QByteArray::number(f.fontFileLength),
                          f.fontFile);
        objects << stream("/Filter /FlateDecode", f.toUnicode);
    }

    QByteArray out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    qsizetype size = out.size();
    // Estimates the output size, with 32 bytes per object for its header and trailer, to reserve
    // once.
    for (const QByteArray &o : objects)
        size += o.size() + 32;
    out.reserve(size + 64 + 20 * objects.size());
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Each object's byte offset, for the cross-reference table.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // Every xref entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, a flag and
    // its spacing. Entry 0 heads the free list.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // Size counts object 0, hence objects.size() + 1.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) +
           " /Root 1 0 R /Info 3 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace tavo::boleto
