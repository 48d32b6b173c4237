/*
 * Builds a smaller TrueType font that keeps only chosen glyphs. subsetTrueType reads the tables
 * through the caller's accessor and adds every part of each composite to the wanted set. It
 * renumbers glyphs in ascending old order, rewrites component references, strips hinting
 * instructions, and writes new loca, hmtx and glyf tables. sfnt then packs the tables into a file
 * with a directory and checksums. Short or inconsistent data gives an empty font. newGlyph maps
 * old numbers to new by binary search over oldGlyphs.
 */
#include "boletorender/TrueTypeSubset.h"

#include <QMap>
#include <algorithm>
#include <set>

namespace tavo::boleto {

namespace {

// Big-endian reads that answer 0 beyond the end instead of reading past it.
quint16 u16(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size())
        return 0;
    return quint16((quint8(b[at]) << 8) | quint8(b[at + 1]));
}

qint16 s16(const QByteArray &b, qsizetype at)
{
    return qint16(u16(b, at));
}

quint32 u32(const QByteArray &b, qsizetype at)
{
    return (quint32(u16(b, at)) << 16) | u16(b, at + 2);
}

void put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xff);
}

void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v >> 16));
    put16(b, at + 2, quint16(v & 0xffff));
}

void append16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xff));
}

void append32(QByteArray &b, quint32 v)
{
    append16(b, quint16(v >> 16));
    append16(b, quint16(v & 0xffff));
}

// Composite glyph flags.
constexpr quint16 kArgsAreWords = 0x0001, kHaveScale = 0x0008, kMoreComponents = 0x0020,
                  kHaveXYScale = 0x0040, kHaveTwoByTwo = 0x0080, kHaveInstructions = 0x0100;

// Calls `component(offsetOfFlags)` for each part of a composite glyph (its glyph number
// follows the flags); false when the glyph's data is cut short. `end` is where the parts
// end (and the glyph's instructions, if any, begin).
template <class F> bool forEachComponent(const QByteArray &glyph, F &&component, qsizetype *end)
{
    // Components start after the 10-byte glyph header of contour count and bounding box.
    qsizetype at = 10;
    for (;;) {
        if (at + 4 > glyph.size())
            return false;
        const quint16 flags = u16(glyph, at);
        component(at);
        // Each part is flags (2), glyph (2) and two arguments of 1 or 2 bytes, then 2, 4 or 8
        // bytes of scale. Word arguments with one scale make 4 + 4 + 2 = 10 bytes.
        at += 4 + ((flags & kArgsAreWords) ? 4 : 2);
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
        if (!(flags & kMoreComponents)) {
            *end = at;
            // Succeeds only when the last part ends inside the data.
            return at <= glyph.size();
        }
    }
}

// The glyph without its hinting instructions: the PDF's readers scale outlines without
// them, and they are most of a hinted face's bytes.
bool stripInstructions(QByteArray &glyph)
{
    // Glyphs too short to hold a header are left unchanged.
    if (glyph.size() < 10)
        return true;
    const qint16 contours = s16(glyph, 0);
    if (contours >= 0) {
        // A simple glyph's instruction length follows its endPtsOfContours entries: with 3
        // contours it sits at 10 + 6 = 16.
        const qsizetype lengthAt = 10 + 2 * qsizetype(contours);
        if (lengthAt + 2 > glyph.size())
            return false;
        const quint16 length = u16(glyph, lengthAt);
        if (lengthAt + 2 + length > glyph.size())
            return false;
        // Removes the instruction bytes and zeroes their length; the flags and coordinates after
        // them are unchanged.
        glyph.remove(lengthAt + 2, length);
        put16(glyph, lengthAt, 0);
        return true;
    }
    qsizetype lastFlags = -1, end = 0;
    if (!forEachComponent(
            glyph, [&](qsizetype at) { lastFlags = at; }, &end))
        return false;
    // A composite's instruction flag lives on its last part's flags; clearing it and cutting after
    // the parts drops the instructions.
    put16(glyph, lastFlags, u16(glyph, lastFlags) & ~kHaveInstructions);
    glyph.truncate(end);
    return true;
}

quint32 tableChecksum(const QByteArray &t)
{
    quint32 sum = 0;
    // Sums big-endian 32-bit words, padding the last with zeros; the sum wraps modulo 2^32.
    for (qsizetype i = 0; i < t.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < t.size() ? quint8(t[i + k]) : 0);
        sum += word;
    }
    return sum;
}

QByteArray sfnt(const QMap<QByteArray, QByteArray> &tables)
{
    const quint16 count = quint16(tables.size());
    quint16 entrySelector = 0;
    // entrySelector is floor(log2(count)): 7 tables give entrySelector 2, searchRange 64 and
    // rangeShift 112 − 64 = 48.
    while ((2u << entrySelector) <= count)
        ++entrySelector;
    const quint16 searchRange = quint16(16u << entrySelector);
    QByteArray out;
    append32(out, 0x00010000);
    append16(out, count);
    append16(out, searchRange);
    append16(out, entrySelector);
    append16(out, quint16(count * 16 - searchRange));
    // Table data starts after the 12-byte header and one 16-byte entry per table.
    qsizetype offset = 12 + 16 * count;
    qsizetype headAt = -1;
    QByteArray body;
    for (auto it = tables.begin(); it != tables.end(); ++it) { // QMap: sorted by tag
        out.append(it.key());
        append32(out, tableChecksum(it.value()));
        append32(out, quint32(offset + body.size()));
        append32(out, quint32(it.value().size()));
        if (it.key() == "head")
            headAt = offset + body.size();
        body.append(it.value());
        // Each table is padded to 4 bytes so that the next offset is aligned.
        while (body.size() % 4)
            body.append('\0');
    }
    out.append(body);
    if (headAt >= 0)
        put32(out, headAt + 8, 0xB1B0AFBA - tableChecksum(out));
    return out;
}

} // namespace

int TrueTypeSubset::newGlyph(quint16 oldGlyph) const
{
    // Needs oldGlyphs sorted, which holds because it is built from a std::set.
    const auto it = std::lower_bound(oldGlyphs.begin(), oldGlyphs.end(), oldGlyph);
    return it != oldGlyphs.end() && *it == oldGlyph ? int(it - oldGlyphs.begin()) : -1;
}

TrueTypeSubset subsetTrueType(const FontTables &tables, const QList<quint16> &wanted)
{
    TrueTypeSubset out;
    QByteArray head = tables("head");
    QByteArray hhea = tables("hhea");
    QByteArray maxp = tables("maxp");
    const QByteArray hmtx = tables("hmtx");
    const QByteArray loca = tables("loca");
    const QByteArray glyf = tables("glyf");
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6 || glyf.isEmpty() || loca.isEmpty())
        return out;
    // numGlyphs is at maxp offset 4, numberOfHMetrics at hhea offset 34 and indexToLocFormat at
    // head offset 50.
    const int glyphCount = u16(maxp, 4);
    const int metricCount = u16(hhea, 34);
    const bool longLoca = s16(head, 50) != 0;
    // These bounds keep every later loca and hmtx read inside its table.
    if (glyphCount == 0 || metricCount == 0 || metricCount > glyphCount ||
        loca.size() < (glyphCount + 1) * (longLoca ? 4 : 2) ||
        hmtx.size() < metricCount * 4 + (glyphCount - metricCount) * 2)
        return out;

    auto glyphData = [&](int g) -> QByteArray {
        // Short loca entries hold half the offset, hence the doubling.
        const quint32 from = longLoca ? u32(loca, g * 4) : quint32(u16(loca, g * 2)) * 2;
        const quint32 to = longLoca ? u32(loca, g * 4 + 4) : quint32(u16(loca, g * 2 + 2)) * 2;
        // An empty or out-of-range span gives empty data, a glyph with no outline.
        if (to <= from || to > quint32(glyf.size()))
            return {};
        return glyf.mid(from, to - from);
    };

    // The glyphs to keep: .notdef, the wanted ones, and every part of the composites.
    std::set<quint16> keep{0};
    QList<quint16> todo;
    for (quint16 g : wanted)
        if (g < glyphCount && keep.insert(g).second)
            todo << g;
    // A work list that also reaches parts of nested composites; insert().second stops a glyph from
    // being visited twice.
    while (!todo.isEmpty()) {
        const QByteArray data = glyphData(todo.takeLast());
        qsizetype end = 0;
        if (data.size() >= 10 && s16(data, 0) < 0)
            forEachComponent(
                data,
                [&](qsizetype at) {
                    const quint16 part = u16(data, at + 2);
                    if (part < glyphCount && keep.insert(part).second)
                        todo << part;
                },
                &end);
    }
    // std::set is ascending, so .notdef stays glyph 0 and new numbers keep the old order.
    out.oldGlyphs = QList<quint16>(keep.begin(), keep.end());

    QByteArray newGlyf, newLoca, newHmtx;
    for (quint16 g : out.oldGlyphs) {
        // Each loca entry is written before its glyph, which gives the glyph's start offset; the
        // final entry after the loop gives the end.
        append32(newLoca, quint32(newGlyf.size()));
        QByteArray data = glyphData(g);
        qsizetype end = 0;
        if (data.size() >= 10 && s16(data, 0) < 0 &&
            !forEachComponent(
                data,
                [&](qsizetype at) {
                    // Parts were all added to keep, so newGlyph finds them; qMax turns a −1 into
                    // .notdef.
                    put16(data, at + 2, quint16(qMax(0, out.newGlyph(u16(data, at + 2)))));
                },
                &end))
            return {};
        if (!stripInstructions(data))
            return {};
        newGlyf.append(data);
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
        // Glyphs past numberOfHMetrics share the last advance and take their side bearing from the
        // array that follows. Every kept glyph gets a full metric here, so the new
        // numberOfHMetrics is the glyph count.
        const quint16 advance = u16(hmtx, qMin(int(g), metricCount - 1) * 4);
        const qint16 lsb = g < metricCount ? s16(hmtx, g * 4 + 2)
                                           : s16(hmtx, metricCount * 4 + (g - metricCount) * 2);
        append16(newHmtx, advance);
        append16(newHmtx, quint16(lsb));
        out.advances << advance;
    }
    append32(newLoca, quint32(newGlyf.size()));

    const auto count = quint16(out.oldGlyphs.size());
    // Long offsets, because newLoca was written with 32-bit entries.
    put16(head, 50, 1); // long loca offsets
    put32(head, 8, 0);  // checksum adjustment, set over the whole file
    put16(hhea, 34, count);
    put16(maxp, 4, count);

    QMap<QByteArray, QByteArray> t{{"head", head},    {"hhea", hhea},    {"maxp", maxp},
                                   {"hmtx", newHmtx}, {"loca", newLoca}, {"glyf", newGlyf}};
    const QByteArray post = tables("post");
    // Version 3 keeps only the 32-byte header, dropping glyph names that referred to the old
    // numbers.
    if (post.size() >= 32) { // version 3: no glyph names
        QByteArray p = post.left(32);
        put32(p, 0, 0x00030000);
        t.insert("post", p);
    }
    out.font = sfnt(t);
    // unitsPerEm is at head offset 18, the bounding box at 36 to 42, and ascender and descender at
    // hhea offsets 4 and 6.
    out.unitsPerEm = u16(head, 18);
    out.xMin = s16(head, 36);
    out.yMin = s16(head, 38);
    out.xMax = s16(head, 40);
    out.yMax = s16(head, 42);
    out.ascender = s16(hhea, 4);
    out.descender = s16(hhea, 6);
    if (out.unitsPerEm == 0)
        return {};
    return out;
}

} // namespace tavo::boleto
