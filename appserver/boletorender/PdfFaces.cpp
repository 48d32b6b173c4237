/*
 * Turns a font that Qt resolves into the pieces a PDF needs to embed it. buildPdfFace maps the
 * repertoire to glyphs with QRawFont and subsets the TrueType tables with subsetTrueType. From the
 * subset it derives a code-unit-to-CID table, per-glyph advances in em, the W array, descriptor
 * metrics and a ToUnicode CMap. encode later uses cidOf and advance to turn text into hex CIDs and
 * a width, for both PdfDocument and DirectPageSurface. A failed step returns a default face, whose
 * empty fontFile makes isValid false.
 */
#include "boletorender/PdfFaces.h"

#include "boletorender/TrueTypeSubset.h"

#include <QRawFont>
#include <QString>

namespace tavo::boleto {

namespace {

// The characters a face is made ready for.
QString repertoire()
{
    // Printable ASCII, then 0xA0 up to 0x17F.
    QString s;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        s += QChar(c);
    for (char16_t c = 0xa0; c < 0x180; ++c)
        s += QChar(c);
    for (char16_t c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201a, 0x201c, 0x201d, 0x201e, 0x2022,
                       0x2026, 0x20ac, 0x2122})
        s += QChar(c);
    return s;
}

// cidOf has this many entries; code units at or above it get CID 0 and are refused.
constexpr char16_t kLastCodeUnit = 0x2200; // above every character of the repertoire

QByteArray deflated(const QByteArray &data)
{
    return qCompress(data, 9).mid(4); // qCompress puts the length before the zlib stream
}

QByteArray hex4(quint32 v)
{
    return QByteArray::number(v, 16).rightJustified(4, '0').toUpper();
}

QByteArray number(double v)
{
    return QByteArray::number(v, 'f', 0);
}

QByteArray toUnicodeCMap(const QList<QPair<quint16, char16_t>> &map)
{
    QByteArray s = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                   "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                   "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                   "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // At most 100 mappings per beginbfchar block: 250 entries give blocks of 100, 100 and 50.
    for (qsizetype i = 0; i < map.size(); i += 100) {
        const qsizetype n = qMin<qsizetype>(100, map.size() - i);
        s += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k)
            s += '<' + hex4(map[k].first) + "> <" + hex4(map[k].second) + ">\n";
        s += "endbfchar\n";
    }
    s += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return s;
}

} // namespace

bool PdfFace::encode(QStringView text, QByteArray *hex, double *widthEm) const
{
    double width = 0;
    for (QChar ch : text) {
        // Control characters such as tab or newline are written as spaces.
        char16_t c = ch.unicode() < 0x20 ? u' ' : ch.unicode();
        const quint16 cid = c < cidOf.size() ? cidOf[c] : 0;
        // CID 0 is .notdef in the subset. On false, hex may already hold the codes before the
        // missing character, and widthEm is left unchanged.
        if (cid == 0)
            return false;
        width += advance[cid];
        if (hex)
            hex->append(hex4(cid));
    }
    if (widthEm)
        *widthEm = width;
    return true;
}

PdfFace buildPdfFace(const QFont &font, const QByteArray &tag)
{
    PdfFace face;
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid())
        return face;
    const QString chars = repertoire();
    const QList<quint32> glyphs = raw.glyphIndexesForString(chars);
    // Every character of the repertoire must get an index, or the face is invalid.
    if (glyphs.size() != chars.size())
        return face;
    QList<quint16> wanted;
    // Glyph 0, the font's missing glyph, and indices above 16 bits are not asked for.
    for (quint32 g : glyphs)
        if (g != 0 && g <= 0xffff)
            wanted << quint16(g);
    const TrueTypeSubset subset =
        subsetTrueType([&](const char *t) { return raw.fontTable(t); }, wanted);
    if (subset.font.isEmpty())
        return face;

    const double em = subset.unitsPerEm;
    face.cidOf.assign(kLastCodeUnit, 0);
    QList<QPair<quint16, char16_t>> unicodeOf;
    QList<bool> mapped(subset.oldGlyphs.size(), false);
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // newGlyph gives the subset number. 0 is .notdef and −1 means not kept, and both leave the
        // character unmapped.
        const int cid = glyphs[i] ? subset.newGlyph(quint16(glyphs[i])) : -1;
        if (cid <= 0)
            continue;
        face.cidOf[chars[i].unicode()] = quint16(cid);
        if (!mapped[cid]) { // a glyph shared by two characters reads back as the first
            mapped[cid] = true;
            unicodeOf << qMakePair(quint16(cid), chars[i].unicode());
        }
    }
    // Sorted by CID for the CMap.
    std::sort(unicodeOf.begin(), unicodeOf.end());

    QByteArray w = "[0 [";
    for (quint16 a : subset.advances) {
        face.advance.push_back(a / em);
        // The W array starts at CID 0, with widths in thousandths of an em: an advance of 1233
        // units in a 2048-unit em gives 602.
        w += number(a * 1000 / em) + ' ';
    }
    w += "]]";

    QByteArray name; // a PDF name: letters, digits and hyphens only
    for (QChar c : raw.familyName() + raw.styleName())
        if ((c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'-')
            name += char(c.unicode());
    face.baseFont = tag + '+' + (name.isEmpty() ? QByteArray("Font") : name);
    face.ascent = subset.ascender / em;
    // hhea's descender is negative, so negating it stores a positive depth.
    face.descent = -subset.descender / em;
    face.descriptor = "/Flags 4 /FontBBox [" + number(subset.xMin * 1000 / em) + ' ' +
                      number(subset.yMin * 1000 / em) + ' ' + number(subset.xMax * 1000 / em) +
                      ' ' + number(subset.yMax * 1000 / em) + "] /ItalicAngle 0 /Ascent " +
                      number(face.ascent * 1000) + " /Descent " + number(-face.descent * 1000) +
                      " /CapHeight " + number(face.ascent * 1000) + " /StemV 80";
    face.widths = w;
    face.toUnicode = deflated(toUnicodeCMap(unicodeOf));
    // The descriptor's Length1 needs the size before compression.
    face.fontFileLength = subset.font.size();
    face.fontFile = deflated(subset.font);
    return face;
}

} // namespace tavo::boleto
