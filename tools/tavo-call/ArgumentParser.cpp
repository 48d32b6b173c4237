/*
 * Turns command-line texts into typed values for a proxy call. next() advances m_pos before each
 * read, so the readers must be called once per parameter, in position order. fail reports the
 * parameter at m_pos together with its proxy kind from argumentKindName. parseCurrency and
 * parseDateTime do the text parsing. JSON can be given inline or as "@file" through jsonText, and
 * the datasets built from it live in m_dataSets as long as the parser does.
 */
#include "ArgumentParser.h"

#include "ArgumentKinds.h"

#include "shared/wire/Messages.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tavo::call {

std::optional<Currency> parseCurrency(const QString &text)
{
    // Exact: digits are counted, never passed through a double.
    static const QRegularExpression re(QStringLiteral(R"(^([+-]?)(\d{1,15})(?:[.,](\d{1,4}))?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 whole = m.captured(2).toLongLong();
    // The decimals are padded on the right to four places, so "12.5" gives fraction 5000 and
    // 125000 units.
    const qint64 fraction = m.captured(3).leftJustified(4, u'0').toLongLong();
    // Rejects any whole part for which whole*10000+fraction would not fit in qint64.
    if (whole > (std::numeric_limits<qint64>::max() - fraction) / 10000)
        return std::nullopt;
    const qint64 units = whole * 10000 + fraction;
    // The sign is applied last, so "-0.00" gives 0.
    return Currency{m.captured(1) == u"-" ? -units : units};
}

QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    // Day-first formats are tried before ISO, so "03/04/..." means the 3rd of April.
    for (const char *format :
         {"dd/MM/yyyy HH:mm:ss.zzz", "dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy"}) {
        const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
        if (dt.isValid())
            return dt;
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // A bare ISO date with no time falls back to midnight.
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    // Rebuilding from date and time keeps the wall-clock time but drops any offset the ISO text
    // carried.
    return dt.isValid() ? QDateTime(dt.date(), dt.time())
                        : QDateTime(); // local, as the proxy takes it
}

ArgumentParser::ArgumentParser(const MethodInfo &method, QStringList texts)
    : m_method(method), m_texts(std::move(texts))
{
}

const QString &ArgumentParser::next()
{
    // m_pos starts at -1, so the first read lands on position 0. A missing text is reported at the
    // position just past the last one.
    ++m_pos;
    if (m_pos >= m_texts.size())
        fail(QStringLiteral("falta o argumento"));
    return m_texts[m_pos];
}

void ArgumentParser::fail(const QString &what) const
{
    // value() returns a default ParamInfo when m_pos is past the declared parameters, so the
    // message can still be built.
    const ParamInfo &p = m_method.params.value(m_pos);
    throw EBadArgument(QStringLiteral("%1: argumento %2 (%3, %4): %5")
                           .arg(m_method.commandText)
                           .arg(m_pos + 1)
                           .arg(p.name, argumentKindName(m_method, m_pos), what));
}

QByteArray ArgumentParser::jsonText(const QString &text) const
{
    // Only a leading "@" means a file. Any other text is taken as the JSON itself.
    if (!text.startsWith(u'@'))
        return text.toUtf8();
    QFile f(text.mid(1));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("não foi possível ler %1: %2").arg(f.fileName(), f.errorString()));
    return f.readAll();
}

QString ArgumentParser::readString()
{
    return next();
}

int ArgumentParser::readInteger()
{
    const QString &t = next();
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok)
        fail(QStringLiteral("\"%1\" não é um inteiro de 32 bits").arg(t));
    return v;
}

double ArgumentParser::readDouble()
{
    const QString &t = next();
    bool ok = false;
    // Copies the text because t is a const reference. The comma becomes a dot, so "1,5" reads as
    // 1.5.
    const double v = QString(t).trimmed().replace(u',', u'.').toDouble(&ok);
    // nan and inf have no place on the wire, which carries finite numbers only.
    if (!ok || !std::isfinite(v))
        fail(QStringLiteral("\"%1\" não é um número finito").arg(t));
    return v;
}

Currency ArgumentParser::readCurrency()
{
    const QString &t = next();
    const auto v = parseCurrency(t);
    if (!v)
        fail(QStringLiteral("\"%1\" não é um valor com até 4 decimais").arg(t));
    return *v;
}

QDateTime ArgumentParser::readDateTime()
{
    const QString &t = next();
    const QDateTime v = parseDateTime(t);
    if (!v.isValid())
        fail(QStringLiteral("\"%1\" não é uma data (dd/mm/aaaa [hh:mm[:ss[.zzz]]])").arg(t));
    return v;
}

QVariant ArgumentParser::readVariant()
{
    const QString &t = next();
    // Only the exact text "null" gives an empty variant; " null" stays a string.
    if (t == QLatin1String("null"))
        return QVariant();
    if (t.startsWith(u'@') || t.trimmed().startsWith(u'{')) {
        try {
            return QVariant::fromValue(decodePacket(jsonText(t)));
        } catch (const WireError &e) {
            // fail does not return, so an invalid packet never falls through to being used as
            // plain text.
            fail(QStringLiteral("pacote de dados inválido: %1").arg(e.message()));
        }
    }
    return t;
}

ClientDataSet &ArgumentParser::readDataSet()
{
    const QString &t = next();
    // Each dataset is kept behind a unique_ptr, so the returned reference stays valid when
    // m_dataSets grows.
    auto ds = std::make_unique<ClientDataSet>();
    try {
        ds->setData(decodePacket(jsonText(t)));
    } catch (const WireError &e) {
        fail(QStringLiteral("pacote de dados inválido: %1").arg(e.message()));
    }
    m_dataSets.push_back(std::move(ds));
    return *m_dataSets.back();
}

QJsonArray ArgumentParser::readJSONArray()
{
    const QString &t = next();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(jsonText(t), &error);
    // The offset locates the error within the JSON text (or the file's contents) passed to
    // fromJson.
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("JSON inválido na posição %1: %2")
                 .arg(error.offset)
                 .arg(error.errorString()));
    if (!doc.isArray())
        fail(QStringLiteral("o JSON deve ser um array"));
    return doc.array();
}

} // namespace tavo::call
