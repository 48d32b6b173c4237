/*
 * Implements the out-of-line parts of a strict, one-pass pull reader over an in-memory JSON text:
 * entering and leaving containers, unescaping strings and checking their UTF-8, and parsing
 * numbers, with the header's inline fast paths handing off here when input is unusual. One cursor,
 * m_p, only moves forward, except when readAt in the header moves it back to a kept Mark. m_depth
 * indexes the per-level flags m_first and m_isObject, which are set on entry and dropped at the
 * closing bracket. Numbers pass through layers: exact 64-bit integers, then a one-rounding double
 * path, then fast_float's Eisel-Lemire, and last a full reread of the text. Each failure throws
 * WireError through syntaxError, with m_p first moved to the fault so the offset points at it.
 */
#include "JsonReader.h"

#include "Messages.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace tavo {

namespace {

// Eight ASCII digits at once (little-endian load): true when all eight bytes are digits.
bool eightDigits(const char *p, uint64_t &value)
{
    // On big-endian hosts the lane arithmetic below would take the digits in the wrong order, so
    // it refuses and callers fall back to one digit at a time.
    if constexpr (std::endian::native != std::endian::little)
        return false;
    uint64_t v;
    memcpy(&v, p, 8);
    // The mask test accepts the word only when every one of its eight bytes lies in '0'..'9'. Any
    // other byte, such as a sign, dot or quote, sends the caller to its per-digit loop.
    if (((v & 0xF0F0F0F0F0F0F0F0u) | (((v + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
        0x3333333333333333u)
        return false;
    // Turns each byte into its digit value. The next steps merge neighbouring digits into pairs
    // and then combine those into one eight-digit number, with the first byte in memory as the
    // most significant digit, so "12345678" gives 12345678.
    v -= 0x3030303030303030u;
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000FF000000FFu) * 0x000F424000000064u) +
         (((v >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
        32;
    // The result is below 10^8, so it fits 32 bits.
    value = uint32_t(v);
    return true;
}

// mantissa × 10^scale, rounded once (Eisel-Lemire); false in the rare cases it cannot
// settle, which the exact reader takes.
bool eiselLemire(bool negative, uint64_t mantissa, int scale, double &out)
{
    // compute_float reports a negative power2 when the truncated product cannot decide the
    // rounding, and those inputs go to the full text reader.
    const fast_float::adjusted_mantissa am =
        fast_float::compute_float<fast_float::binary_format<double>>(scale, mantissa);
    if (am.power2 < 0)
        return false;
    fast_float::to_float(negative, am, out);
    return true;
}

// Reads the digits at q into mantissa (which wraps past 19 digits: the caller counts them).
const char *scanDigits(const char *q, const char *end, uint64_t &mantissa)
{
    uint64_t eight = 0;
    // Full eight-digit blocks go first, then the tail one digit at a time: "123456789" is
    // 12345678, then times 10 plus 9. Callers measure the digit run from the returned pointer, and
    // that count decides whether mantissa can be trusted.
    while (end - q >= 8 && eightDigits(q, eight)) {
        mantissa = mantissa * 100000000u + eight;
        q += 8;
    }
    while (q < end && JsonReader::isDigit(*q))
        mantissa = mantissa * 10 + uint64_t(*q++ - '0');
    return q;
}

// Encodes one code point in one to four bytes. For example, U+00E9 becomes 0xC3 0xA9.
// readStringSlow only passes scalar values, because it rejects lone surrogates before calling.
void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

} // namespace

bool JsonNumber::isInt() const
{
    switch (kind) {
    case Kind::Signed:
        // Signed holds only zero or negative values, so the lower bound is the only check needed.
        return i >= INT_MIN;
    case Kind::Unsigned:
        return u <= uint64_t(INT_MAX);
    case Kind::Real:
        return false;
    }
    return false;
}

bool JsonNumber::isInt64() const
{
    // Unsigned values above INT64_MAX fit only uint64_t. Real never counts as a 64-bit integer,
    // even when its value is whole.
    return kind == Kind::Signed || (kind == Kind::Unsigned && u <= uint64_t(INT64_MAX));
}

JsonReader::JsonReader(QByteArrayView json)
    : m_begin(json.data()), m_p(json.data()), m_end(json.data() + json.size())
{
}

void JsonReader::syntaxError(const char *what) const
{
    throw WireError(QStringLiteral("JSON inválido na posição %1: %2")
                        .arg(offset())
                        .arg(QString::fromUtf8(what)));
}

void JsonReader::enter()
{
    // Checked before m_depth grows, so the per-depth arrays are written at most up to index
    // kMaxJsonDepth.
    if (m_depth >= kMaxJsonDepth) {
        throw WireError(QStringLiteral("JSON inválido na posição %1: aninhado além de %2 níveis")
                            .arg(offset())
                            .arg(kMaxJsonDepth));
    }
    ++m_depth;
    // The new level starts with no element, so its first nextMember or nextElement does not expect
    // a comma. The cursor then steps over the bracket that peek saw.
    m_first[m_depth] = true;
    ++m_p;
}

void JsonReader::beginObject()
{
    // peek skips blanks, so m_p sits on the '{' when enter steps past it.
    if (peek() != Type::Object)
        syntaxError("objeto esperado");
    enter();
    m_isObject[m_depth] = true;
}

void JsonReader::beginArray()
{
    if (peek() != Type::Array)
        syntaxError("lista esperada");
    enter();
    m_isObject[m_depth] = false;
}

bool JsonReader::nextMember(std::string_view &key)
{
    skipBlanks();
    if (m_p >= m_end)
        syntaxError("fim inesperado do texto");
    // A brace closes the object, whether it is empty or its last member was just read. A '}' right
    // after a comma fails below, because the comma branch then demands a quote.
    if (*m_p == '}') {
        ++m_p;
        --m_depth;
        return false;
    }
    if (!m_first[m_depth]) {
        if (*m_p != ',')
            syntaxError("esperado ',' ou '}'");
        ++m_p;
        skipBlanks();
    }
    m_first[m_depth] = false;
    if (m_p >= m_end || *m_p != '"')
        syntaxError("esperado o nome de um membro");
    // The key may be a view into m_scratch when it had escapes or non-ASCII bytes, so the next
    // string read overwrites it.
    key = readString();
    skipBlanks();
    if (m_p >= m_end || *m_p != ':')
        syntaxError("esperado ':'");
    // Leaves m_p just after the colon. The caller reads the member's value next, and the value
    // readers skip their own leading blanks.
    ++m_p;
    return true;
}

void JsonReader::expectLiteral(const char *word, int n)
{
    // The length is checked first, so memcmp never reads past the end.
    if (m_end - m_p < n || memcmp(m_p, word, size_t(n)) != 0)
        syntaxError("valor inválido");
    m_p += n;
}

// Reached from peek when m_p is on a blank, at the end, or on 't' or 'f', which the inline switch
// leaves out. Only the first byte is classified here; the value's own reader checks the rest.
JsonReader::Type JsonReader::peekSlow()
{
    skipBlanks();
    if (m_p >= m_end)
        syntaxError("fim inesperado do texto");
    switch (*m_p) {
    case '{':
        return Type::Object;
    case '[':
        return Type::Array;
    case '"':
        return Type::String;
    case 'n':
        return Type::Null;
    case 't':
        return Type::True;
    case 'f':
        return Type::False;
    default:
        if (*m_p == '-' || isDigit(*m_p))
            return Type::Number;
        syntaxError("valor inválido");
    }
}

// Reached when the inline nextElement did not find a comma right at m_p, that is on blanks, the
// first element, or ']'. Blanks after the comma are left for the element's reader. A ']' after a
// comma fails in that element's peek.
bool JsonReader::nextElementSlow()
{
    skipBlanks();
    if (m_p >= m_end)
        syntaxError("fim inesperado do texto");
    if (*m_p == ']') {
        ++m_p;
        --m_depth;
        return false;
    }
    if (!m_first[m_depth]) {
        if (*m_p != ',')
            syntaxError("esperado ',' ou ']'");
        ++m_p;
    }
    m_first[m_depth] = false;
    return true;
}

bool JsonReader::readBool()
{
    // peek classifies by the first byte only, and expectLiteral then checks the whole word, so a
    // truncated "tru" fails there.
    const Type t = peek();
    if (t == Type::True) {
        expectLiteral("true", 4);
        return true;
    }
    if (t == Type::False) {
        expectLiteral("false", 5);
        return false;
    }
    syntaxError("lógico esperado");
}

std::string_view JsonReader::readStringFrom(const char *start)
{
    // Fast scan: printable ASCII with no escape is returned as a view into the JSON itself, with
    // no copy. The first backslash, control byte or non-ASCII byte restarts the read from the
    // string's start in the slow reader, which copies into m_scratch.
    for (const char *q = start; q < m_end; ++q) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == '"') {
            m_p = q + 1;
            return std::string_view(start, size_t(q - start));
        }
        if (c == '\\' || c < 0x20 || c >= 0x80)
            return readStringSlow(start);
    }
    // Puts the error position at the end of the text.
    m_p = m_end;
    syntaxError("texto sem fim");
}

std::string_view JsonReader::readStringSlow(const char *start)
{
    // Starts over from the string's first byte, so the bytes the fast scan passed are copied too.
    // The view returned points into m_scratch and lasts until the next slow read.
    m_scratch.clear();
    const char *q = start;
    // Reads exactly four hex digits at q, in either case, and moves q only on success.
    auto hex4 = [&](uint32_t &out) {
        if (m_end - q < 4)
            return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = q[i];
            out <<= 4;
            if (c >= '0' && c <= '9')
                out |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                out |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                out |= uint32_t(c - 'A' + 10);
            else
                return false;
        }
        q += 4;
        return true;
    };
    auto bad = [&](const char *what) {
        // Moves m_p to the offending spot first, so the message's offset points at it.
        m_p = q;
        syntaxError(what);
    };
    while (q < m_end) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == '"') {
            m_p = q + 1;
            return m_scratch;
        }
        if (c < 0x20)
            bad("caractere de controle em texto");
        if (c == '\\') {
            // A backslash as the last byte breaks out to the unterminated-string error.
            if (++q >= m_end)
                break;
            const char e = *q++;
            switch (e) {
            case '"':
            case '\\':
            case '/':
                m_scratch.push_back(e);
                break;
            case 'b':
                m_scratch.push_back('\b');
                break;
            case 'f':
                m_scratch.push_back('\f');
                break;
            case 'n':
                m_scratch.push_back('\n');
                break;
            case 'r':
                m_scratch.push_back('\r');
                break;
            case 't':
                m_scratch.push_back('\t');
                break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp))
                    bad("escape \\u inválido");
                // A low surrogate with no high surrogate before it is refused.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    bad("surrogate inválido");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low = 0;
                    if (m_end - q < 2 || q[0] != '\\' || q[1] != 'u')
                        bad("surrogate inválido");
                    q += 2;
                    if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                        bad("surrogate inválido");
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                appendUtf8(m_scratch, cp);
                break;
            }
            default:
                bad("escape inválido");
            }
            continue;
        }
        if (c < 0x80) {
            m_scratch.push_back(char(c));
            ++q;
            continue;
        }
        // A UTF-8 sequence: shortest form, no surrogates, nothing beyond U+10FFFF.
        int more = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // Lead bytes 0x80 to 0xC1 and 0xF5 and up start no sequence. lo and hi narrow the second
        // byte: after E0 and F0 they block overlong forms, after ED the surrogate range, and after
        // F4 anything beyond U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            if (c == 0xE0)
                lo = 0xA0;
            else if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            if (c == 0xF0)
                lo = 0x90;
            else if (c == 0xF4)
                hi = 0x8F;
        } else {
            bad("UTF-8 inválido");
        }
        // The lead byte and its `more` continuation bytes must all be inside the text. With more =
        // 2 and three bytes left, 3 <= 2 is false and reading goes on; with two bytes left it
        // fails.
        if (m_end - q <= more)
            bad("UTF-8 inválido");
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(q[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
                bad("UTF-8 inválido");
        }
        // Valid sequences are copied unchanged.
        m_scratch.append(q, size_t(more + 1));
        q += more + 1;
    }
    m_p = m_end;
    syntaxError("texto sem fim");
}

// Takes what readNumber's inline path passes on: a leading zero, a missing digit after '-', more
// than 18 whole digits, or an exponent right after the whole part.
JsonNumber JsonReader::readNumberFull()
{
    if (m_p >= m_end)
        syntaxError("número esperado");
    const char *q = m_p;
    const bool negative = *q == '-';
    q += negative;
    if (q >= m_end || !isDigit(*q)) {
        m_p = q;
        syntaxError("número inválido");
    }
    uint64_t mantissa = 0;
    const char *intStart = q;
    // A leading zero stands alone. In "012" the number ends at the zero and reads as 0, and "12"
    // is left in the text.
    if (*q == '0')
        ++q;
    else
        q = scanDigits(q, m_end, mantissa);
    // The digit count, not mantissa, tells readNumberRest whether mantissa still holds the exact
    // value.
    return readNumberRest(negative, int(q - intStart), mantissa, q);
}

JsonNumber JsonReader::readNumberRest(bool negative, int digits, uint64_t mantissa, const char *q)
{
    // The digits go into `mantissa`; past 19 of them it no longer holds them all, and the
    // number is read by the exact reader instead.
    const char *start = m_p;
    // Points the error at the byte where the number went wrong.
    auto invalid = [&] {
        m_p = q;
        syntaxError("número inválido");
    };
    int fraction = 0;
    bool real = false;
    if (q < m_end && *q == '.') {
        real = true;
        // A fraction needs at least one digit, so "1." and "1.e5" are refused.
        const char *fracStart = ++q;
        q = scanDigits(q, m_end, mantissa);
        fraction = int(q - fracStart);
        if (fraction == 0)
            invalid();
        digits += fraction;
    }
    int exponent = 0;
    if (q < m_end && (*q == 'e' || *q == 'E')) {
        real = true;
        ++q;
        bool negExp = false;
        if (q < m_end && (*q == '+' || *q == '-'))
            negExp = *q++ == '-';
        if (q >= m_end || !isDigit(*q))
            invalid();
        while (q < m_end && isDigit(*q)) {
            // The exponent stops growing below a million, already far beyond any double, so a long
            // exponent cannot overflow int. The remaining digits are still consumed.
            if (exponent < 100000)
                exponent = exponent * 10 + (*q - '0');
            ++q;
        }
        if (negExp)
            exponent = -exponent;
    }
    // m_p now sits after the number, which is where readNumberSlow takes the end of the text to
    // be.
    m_p = q;
    JsonNumber n;
    // Eighteen digits stay below 10^18, under INT64_MAX, so the negation is exact. Whole numbers
    // of 19 or more digits fall through to readNumberSlow.
    if (!real && digits <= 18) { // exact in 64 bits
        if (negative) {
            n.i = -int64_t(mantissa);
            n.d = double(n.i);
        } else {
            n.kind = JsonNumber::Kind::Unsigned;
            n.u = mantissa;
            n.d = double(n.u);
        }
        return n;
    }
    // The decimal exponent applied to mantissa. For "12.5e3", mantissa is 125, fraction 1 and
    // exponent 3, so scale is 2 and 125 × 100 = 12500.
    const int scale = exponent - fraction;
    // With at most 19 digits mantissa has not wrapped, because 10^19 − 1 fits in 64 bits.
    if (real && digits <= 19) {
        n.kind = JsonNumber::Kind::Real;
        // Both the digits and the power of ten exact as doubles: one rounding, the right one.
        if (mantissa <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
            double d = double(mantissa);
            d = scale < 0 ? d / kPowersOfTen[-scale] : d * kPowersOfTen[scale];
            n.d = negative ? -d : d;
            return n;
        }
        // The shortest text of most doubles has 16 or 17 digits: all of them are in
        // `mantissa`.
        if (eiselLemire(negative, mantissa, scale, n.d)) {
            // Eisel-Lemire can turn the text into infinity, or into zero from nonzero digits. Both
            // are refused, with the position at the number's start.
            if (!std::isfinite(n.d) || (n.d == 0.0 && mantissa != 0)) {
                m_p = start;
                syntaxError("número além do alcance de um double");
            }
            return n;
        }
    }
    // Reached with more than 19 digits, a whole number of 19 or more digits, or a rounding case
    // Eisel-Lemire could not settle.
    return readNumberSlow(start);
}

// Called only from readDouble, which leaves m_p on the number's first byte, so the fallback
// rereads the number from there.
double JsonReader::readDecimal(bool negative, uint64_t mantissa, int places, const char *end)
{
    // At most 19 digits and 19 places: the value can neither overflow nor vanish.
    double d = 0;
    if (!eiselLemire(negative, mantissa, -places, d))
        return readNumber().d; // a hard case: the exact reader, from the number's start
    // Only the successful path moves m_p past the number.
    m_p = end;
    return d;
}

// m_p already marks the number's end, and the grammar was checked on the way there, so start to
// m_p is exactly the number.
JsonNumber JsonReader::readNumberSlow(const char *start)
{
    const char *end = m_p;
    JsonNumber n;
    // A whole number of 19 or more digits stays exact when it fits int64 or uint64.
    // "18446744073709551615" fits uint64; one more overflows, from_chars fails, and the value
    // becomes a Real double.
    if (std::find_if(start, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
        if (*start == '-') {
            const auto r = std::from_chars(start, end, n.i);
            if (r.ec == std::errc() && r.ptr == end) {
                n.kind = JsonNumber::Kind::Signed;
                n.d = double(n.i);
                return n;
            }
        } else {
            const auto r = std::from_chars(start, end, n.u);
            if (r.ec == std::errc() && r.ptr == end) {
                n.kind = JsonNumber::Kind::Unsigned;
                n.d = double(n.u);
                return n;
            }
        }
    }
    // Exact (Eisel-Lemire, with a fallback for the hard cases). What no double holds, too
    // large or so small that it reads as zero, is refused (no value of ours looks like that).
    const auto r = fast_float::from_chars(start, end, n.d);
    const char *exponent = std::find_if(start, end, [](char c) { return c == 'e' || c == 'E'; });
    // Zero is accepted only when no digit before the exponent is nonzero, so "0.0e-999" reads as 0
    // while "1e-400" is refused.
    const bool underflow = n.d == 0.0 && std::find_if(start, exponent, [](char c) {
                                             return c >= '1' && c <= '9';
                                         }) != exponent;
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(n.d) || underflow) {
        m_p = start;
        syntaxError("número além do alcance de um double");
    }
    n.kind = JsonNumber::Kind::Real;
    return n;
}

// Walks one whole value of any shape without recursion, using m_depth instead of a stack of its
// own, and checks everything it passes. base is the depth where the value starts, and the walk
// ends once the reader is back at it.
void JsonReader::skipValue()
{
    const int base = m_depth;
    for (;;) {
        switch (peek()) {
        case Type::Object: {
            beginObject();
            std::string_view key;
            // A non-empty container goes round again to read its first value. An empty one has
            // already closed and counts as a finished value.
            if (nextMember(key))
                continue;
            break;
        }
        case Type::Array:
            beginArray();
            if (nextElement())
                continue;
            break;
        case Type::String:
            readString();
            break;
        case Type::Number:
            readNumber();
            break;
        case Type::Null:
            readNull();
            break;
        case Type::True:
        case Type::False:
            readBool();
            break;
        }
        // A value is done: close the containers it ended, up to one with more to read.
        for (;;) {
            if (m_depth == base)
                return;
            std::string_view key;
            // m_isObject picks the right way to step to the next sibling. True means another value
            // is to be read; false means this container closed, and the loop moves on to the one
            // around it.
            if (m_isObject[m_depth] ? nextMember(key) : nextElement())
                break;
        }
    }
}

// Called after the root value: trailing blanks are allowed, and anything else is an error.
void JsonReader::finish()
{
    skipBlanks();
    if (m_p != m_end)
        syntaxError("texto após o fim do documento");
}

} // namespace tavo
