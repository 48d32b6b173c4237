#include "Output.h"

#include "ArgumentKinds.h"

#include "shared/dataset/DataPacket.h"
#include "shared/wire/Messages.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavo::call {

namespace {

constexpr int kMaxColumnWidth = 40; // wider cells are cut, so rows stay on one line

QString dateTimeText(const QDateTime &dt)
{
    return dt.toString(dt.time().msec() ? QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")
                                        : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

QString cellText(const QVariant &v, FieldType type)
{
    if (!v.isValid())
        return QString();
    switch (type) {
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::DateTime:
        return dateTimeText(v.toDateTime());
    case FieldType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case FieldType::Currency:
        return currencyText(Currency::fromDouble(v.toDouble()));
    case FieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Blob:
        return QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
    default:
        return v.toString().replace(u'\n', u' ').replace(u'\r', u' ');
    }
}

bool rightAligned(FieldType type)
{
    return type == FieldType::Integer || type == FieldType::Float || type == FieldType::Currency;
}

QString fit(const QString &text, int width, bool right)
{
    const QString cut = text.size() > width ? text.left(width - 1) + u'~' : text;
    return right ? cut.rightJustified(width) : cut.leftJustified(width);
}

QString tableText(const DataPacket &packet)
{
    const FieldDefs &fields = packet.fields();
    QList<int> widths;
    for (const FieldDef &f : fields)
        widths << int(f.name.size());
    QList<QStringList> cells;
    for (int r = 0; r < packet.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < fields.size(); ++c) {
            row << cellText(packet.value(r, c), fields[c].type);
            widths[c] = qMin(kMaxColumnWidth, qMax(widths[c], int(row.last().size())));
        }
        cells << row;
    }
    const auto line = [&](const QStringList &row, bool header) {
        QStringList parts;
        for (int c = 0; c < fields.size(); ++c)
            parts << fit(row[c], widths[c], !header && rightAligned(fields[c].type));
        QString text = parts.join(QStringLiteral("  "));
        while (text.endsWith(u' ')) // trailing only: a right-aligned first column keeps its place
            text.chop(1);
        return text + u'\n';
    };
    QStringList names, rules;
    for (int c = 0; c < fields.size(); ++c) {
        names << fields[c].name;
        rules << QString(widths[c], u'-');
    }
    QString out = line(names, true) + rules.join(QStringLiteral("  ")) + u'\n';
    for (const QStringList &row : cells)
        out += line(row, false);
    out += QStringLiteral("(%1 %2)\n")
               .arg(packet.rowCount())
               .arg(packet.rowCount() == 1 ? "linha" : "linhas");
    return out;
}

QString valueText(const OutValue &v)
{
    if (v.value.userType() == qMetaTypeId<DataPacket>())
        return tableText(v.value.value<DataPacket>());
    if (!v.value.isValid())
        return QStringLiteral("(nulo)");
    switch (v.kind) {
    case ValueKind::Boolean:
        return v.value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Double:
        return QString::number(v.value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case ValueKind::Currency:
        return currencyText(v.value.value<Currency>());
    case ValueKind::DateTime:
        return dateTimeText(v.value.toDateTime());
    case ValueKind::JSONArray:
        return QString::fromUtf8(
                   QJsonDocument(v.value.toJsonArray()).toJson(QJsonDocument::Indented))
            .trimmed();
    default:
        if (v.value.typeId() == QMetaType::QDateTime)
            return dateTimeText(v.value.toDateTime());
        if (v.value.typeId() == QMetaType::QByteArray)
            return QStringLiteral("<%1 bytes>").arg(v.value.toByteArray().size());
        return v.value.toString();
    }
}

QJsonValue valueJson(const OutValue &v)
{
    if (v.value.userType() == qMetaTypeId<DataPacket>())
        return QJsonDocument::fromJson(encodePacket(v.value.value<DataPacket>())).object();
    if (!v.value.isValid())
        return QJsonValue(QJsonValue::Null);
    if (v.kind == ValueKind::Currency)
        return currencyText(v.value.value<Currency>());
    if (v.value.typeId() == QMetaType::QDateTime)
        return v.value.toDateTime().toString(Qt::ISODateWithMs);
    if (v.value.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.value.toByteArray().toBase64());
    return QJsonValue::fromVariant(v.value);
}

QString signature(const MethodInfo &m)
{
    QStringList params;
    for (int i = 0; i < m.paramCount; ++i) {
        const ParamInfo &p = m.params[i];
        params << QStringLiteral("%1: %2%3")
                      .arg(p.name, argumentKindName(m, i),
                           p.direction == ParamDirection::InOut ? QStringLiteral(" (in/out)")
                                                                : QString());
    }
    return QStringLiteral("%1(%2): %3")
        .arg(m.commandText, params.join(QStringLiteral(", ")),
             m.result == ValueKind::None ? QStringLiteral("-") : valueKindName(m.result));
}

} // namespace

QString currencyText(Currency value)
{
    const bool negative = value.units < 0;
    const quint64 magnitude = negative ? quint64(-(value.units + 1)) + 1 : quint64(value.units);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

QString formatText(const CallResult &result)
{
    QString out;
    if (result.hasResult) {
        out = valueText(result.result);
        if (!out.endsWith(u'\n'))
            out += u'\n';
    }
    for (const OutValue &v : result.inOut)
        out += QStringLiteral("%1 = %2\n").arg(v.name, valueText(v));
    return out;
}

QByteArray formatJson(const CallResult &result)
{
    QJsonObject inOut;
    for (const OutValue &v : result.inOut)
        inOut.insert(v.name, valueJson(v));
    QJsonObject doc{{QStringLiteral("method"), result.method->commandText},
                    {QStringLiteral("inOut"), inOut}};
    if (result.hasResult)
        doc.insert(QStringLiteral("result"), valueJson(result.result));
    return QJsonDocument(doc).toJson(QJsonDocument::Compact) + '\n';
}

QString catalogText()
{
    QString out;
    for (const MethodInfo &m : serverMethods())
        out += signature(m) + u'\n';
    return out;
}

QByteArray catalogJson()
{
    QJsonArray methods;
    for (const MethodInfo &m : serverMethods()) {
        QJsonArray params;
        for (int i = 0; i < m.params.size(); ++i) {
            const ParamInfo &p = m.params[i];
            params.append(
                QJsonObject{{QStringLiteral("name"), p.name},
                            {QStringLiteral("kind"), argumentKindName(m, i)},
                            {QStringLiteral("direction"), paramDirectionName(p.direction)}});
        }
        methods.append(QJsonObject{{QStringLiteral("method"), m.commandText},
                                   {QStringLiteral("params"), params}});
    }
    return QJsonDocument(methods).toJson(QJsonDocument::Indented);
}

} // namespace tavo::call
