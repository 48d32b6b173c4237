#include "JsonReader.h"

#include "Messages.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace tavo {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Powers of ten that a double holds exactly.
constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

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
    if (m_depth >= kMaxJsonDepth) {
        throw WireError(QStringLiteral("JSON inválido na posição %1: aninhado além de %2 níveis")
                            .arg(offset())
                            .arg(kMaxJsonDepth));
    }
    ++m_depth;
    m_first[m_depth] = true;
    ++m_p;
}

void JsonReader::beginObject()
{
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
    key = readString();
    skipBlanks();
    if (m_p >= m_end || *m_p != ':')
        syntaxError("esperado ':'");
    ++m_p;
    return true;
}

void JsonReader::expectLiteral(const char *word, int n)
{
    if (m_end - m_p < n || memcmp(m_p, word, size_t(n)) != 0)
        syntaxError("valor inválido");
    m_p += n;
}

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
    for (const char *q = start; q < m_end; ++q) {
        const auto c = static_cast<unsigned char>(*q);
        if (c == '"') {
            m_p = q + 1;
            return std::string_view(start, size_t(q - start));
        }
        if (c == '\\' || c < 0x20 || c >= 0x80)
            return readStringSlow(start);
    }
    m_p = m_end;
    syntaxError("texto sem fim");
}

std::string_view JsonReader::readStringSlow(const char *start)
{
    m_scratch.clear();
    const char *q = start;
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
        if (m_end - q <= more)
            bad("UTF-8 inválido");
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(q[i]);
            if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF))
                bad("UTF-8 inválido");
        }
        m_scratch.append(q, size_t(more + 1));
        q += more + 1;
    }
    m_p = m_end;
    syntaxError("texto sem fim");
}

JsonNumber JsonReader::readNumberFull()
{
    if (m_p >= m_end)
        syntaxError("número esperado");
    const char *start = m_p;
    const char *q = m_p;
    const bool negative = *q == '-';
    q += negative;
    auto invalid = [&] {
        m_p = q;
        syntaxError("número inválido");
    };
    if (q >= m_end || !isDigit(*q))
        invalid();
    // The digits go into `mantissa`; past 19 of them it no longer holds them all, and the
    // number is read by the exact reader below.
    uint64_t mantissa = 0;
    const char *intStart = q;
    if (*q == '0') {
        ++q;
    } else {
        while (q < m_end && isDigit(*q))
            mantissa = mantissa * 10 + uint64_t(*q++ - '0');
    }
    int digits = int(q - intStart);
    int fraction = 0;
    bool real = false;
    if (q < m_end && *q == '.') {
        real = true;
        const char *fracStart = ++q;
        while (q < m_end && isDigit(*q))
            mantissa = mantissa * 10 + uint64_t(*q++ - '0');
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
            if (exponent < 100000)
                exponent = exponent * 10 + (*q - '0');
            ++q;
        }
        if (negExp)
            exponent = -exponent;
    }
    m_p = q;
    JsonNumber n;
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
    // Both the digits and the power of ten exact as doubles: one rounding, the right one.
    const int scale = exponent - fraction;
    if (real && digits <= 19 && mantissa <= (uint64_t(1) << 53) && scale >= -22 && scale <= 22) {
        double d = double(mantissa);
        d = scale < 0 ? d / kExact[-scale] : d * kExact[scale];
        n.kind = JsonNumber::Kind::Real;
        n.d = negative ? -d : d;
        return n;
    }
    return readNumberSlow(start);
}

JsonNumber JsonReader::readNumberSlow(const char *start)
{
    const char *end = m_p;
    JsonNumber n;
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
    // from_chars is exact, and refuses what no double holds (no value of ours looks like that).
    const auto r = std::from_chars(start, end, n.d);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(n.d)) {
        m_p = start;
        syntaxError("número além do alcance de um double");
    }
    n.kind = JsonNumber::Kind::Real;
    return n;
}

void JsonReader::skipValue()
{
    const int base = m_depth;
    for (;;) {
        switch (peek()) {
        case Type::Object: {
            beginObject();
            std::string_view key;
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
            if (m_isObject[m_depth] ? nextMember(key) : nextElement())
                break;
        }
    }
}

void JsonReader::finish()
{
    skipBlanks();
    if (m_p != m_end)
        syntaxError("texto após o fim do documento");
}

} // namespace tavo
