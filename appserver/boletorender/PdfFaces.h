#pragma once
// The typefaces of the boleto made ready for PDF once per process: each face cut down to
// the characters of Portuguese (and the rest of Latin-1 and Latin Extended-A, typographic
// quotes and dashes, the ellipsis, the euro), compressed, with its widths and the map back
// to Unicode that text extraction reads. A boleto then only copies these bytes.

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QStringView>
#include <vector>

namespace tavo::boleto {

struct PdfFace
{
    QByteArray baseFont;          // PostScript-style name with its subset tag, "TAVOAA+DejaVuSans"
    QByteArray fontFile;          // the TrueType subset, deflated
    qsizetype fontFileLength = 0; // its length before deflating
    QByteArray widths;            // the CIDFont's W array
    QByteArray toUnicode;         // the ToUnicode CMap, deflated
    QByteArray descriptor;        // the FontDescriptor's metrics entries
    double ascent = 0, descent = 0; // in em, both positive
    std::vector<quint16> cidOf;     // UTF-16 code unit -> glyph in the subset (0: none)
    std::vector<double> advance;    // glyph in the subset -> advance in em

    bool isValid() const { return !fontFile.isEmpty(); }

    // The glyphs of `text` as big-endian hex for a Tj operator, and its width in em; false
    // when a character is not in the face (control characters are written as spaces).
    bool encode(QStringView text, QByteArray *hex, double *widthEm) const;
};

// The PDF form of the face Qt resolves for `font`; an invalid face when it is not a
// TrueType-outline font or its tables cannot be read. `tag` is the six capital letters of
// the subset name.
PdfFace buildPdfFace(const QFont &font, const QByteArray &tag);

} // namespace tavo::boleto
