#pragma once
// A TrueType font cut down to a chosen set of glyphs, numbered again from 0, for embedding
// in a PDF: the glyph outlines and their horizontal metrics, and nothing else (no hinting,
// which the PDF's readers do not need, and no cmap: the PDF addresses glyphs by number).

#include <QByteArray>
#include <QList>
#include <functional>

namespace tavo::boleto {

// The font's tables by tag ("glyf", "head", ...); an empty array when the font has none.
using FontTables = std::function<QByteArray(const char *tag)>;

struct TrueTypeSubset
{
    QByteArray font;          // the sfnt file; empty when the font cannot be cut
    QList<quint16> oldGlyphs; // new glyph number -> glyph number in the source font
    QList<quint16> advances;  // new glyph number -> advance width in font units
    int unitsPerEm = 0;
    int ascender = 0, descender = 0; // hhea, font units (descender negative)
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;

    // New number of a source glyph, -1 when it is not in the subset.
    int newGlyph(quint16 oldGlyph) const;
};

// The glyphs `wanted` of a TrueType-outline font (glyph 0, .notdef, and the parts of
// composite glyphs come along). Fonts without glyf/loca (CFF outlines) or with damaged
// tables give an empty `font`.
TrueTypeSubset subsetTrueType(const FontTables &tables, const QList<quint16> &wanted);

} // namespace tavo::boleto
