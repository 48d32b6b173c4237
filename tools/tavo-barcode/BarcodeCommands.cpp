/*
 * Turns the barcode tool's command-line arguments into bank-slip and collection-slip barcodes and
 * linhas digitáveis, and builds its help text. Each command passes its arguments to parseOptions
 * with its own list of accepted option names, takes mandatory options through required, checks
 * amount, dates and digit counts, and hands the fields to the boleto layout and rule functions.
 * Results come back as Lines of label and value. Any bad input ends in std::invalid_argument
 * carrying a readable message, and nothing is printed here.
 */
#include "BarcodeCommands.h"

#include "boletorender/BankLayouts.h"
#include "boletorender/BarcodeRules.h"

#include <QMap>
#include <QRegularExpression>

#include <stdexcept>

namespace tavo::barcode {

using namespace tavo::boleto;

namespace {

// Every input error goes through here as std::invalid_argument, with the QString message converted
// to std::string.
[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

// "--name value" or "--name=value"; --extra may repeat, every other option may not.
struct Options
{
    // Each accepted option, at most once, keyed by name without the leading dashes.
    QMap<QString, QString> values;
    // NAME=VALUE pairs from --extra. QMap::insert replaces, so a repeated NAME keeps its last
    // value.
    QMap<QString, QString> extra;
};

Options parseOptions(const QStringList &args, const QStringList &known)
{
    Options out;
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name = args[i];
        // Positional arguments are refused; every argument must be an option or an option's value.
        if (!name.startsWith(QStringLiteral("--")))
            fail(QStringLiteral("unexpected argument \"%1\"").arg(name));
        name = name.mid(2);
        QString value;
        // In the "=" form the split is at the first '=', so "--extra=A=B" gives name extra and
        // value "A=B".
        const qsizetype eq = name.indexOf(u'=');
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else {
            // The spaced form takes the next argument as the value even if it starts with "--":
            // "--amount --due" gives amount the value "--due".
            if (i + 1 >= args.size())
                fail(QStringLiteral("--%1 needs a value").arg(name));
            value = args[++i];
        }
        if (name == u"extra") {
            const qsizetype sep = value.indexOf(u'=');
            // sep <= 0 refuses both a missing '=' and an empty NAME such as "=x"; an empty VALUE
            // is allowed.
            if (sep <= 0)
                fail(QStringLiteral("--extra takes NAME=VALUE, got \"%1\"").arg(value));
            out.extra.insert(value.left(sep), value.mid(sep + 1));
            // --extra is handled before the known-name check, so no command needs to list it.
            continue;
        }
        if (!known.contains(name))
            fail(QStringLiteral("unknown option --%1").arg(name));
        // Repeats of any option other than --extra are refused.
        if (out.values.contains(name))
            fail(QStringLiteral("--%1 given twice").arg(name));
        out.values.insert(name, value);
    }
    return out;
}

QString required(const Options &o, const QString &name)
{
    // The value is trimmed, so an absent option and a blank one fail the same way.
    const QString v = o.values.value(name).trimmed();
    if (v.isEmpty())
        fail(QStringLiteral("--%1 is required").arg(name));
    return v;
}

QDate parseDue(const QString &text)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    // Besides a valid ISO date, exactly 10 characters are required, which limits the text to the
    // YYYY-MM-DD form.
    if (!d.isValid() || text.size() != 10)
        fail(QStringLiteral("--due: a date as YYYY-MM-DD, got \"%1\"").arg(text));
    return d;
}

} // namespace

// Reads reais as whole cents with no sign: 1 to 12 digits, then an optional point and 1 or 2
// digits. "841.9" pads its fraction to "90" and gives 84190; "841" pads an empty capture to "00"
// and gives 84100. The largest amount, 999999999999.99, is 99999999999999 cents, well inside
// qint64.
qint64 parseAmount(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,12})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        fail(QStringLiteral("--amount: reais with a point and up to 2 decimals (841.91), got "
                            "\"%1\"")
                 .arg(text));
    return m.captured(1).toLongLong() * 100 + m.captured(2).leftJustified(2, u'0').toInt();
}

Lines bankCommand(const QStringList &args)
{
    // Options outside this list are refused before any field is read.
    const Options o = parseOptions(
        args, {"bank", "agency", "account", "wallet", "agreement", "our-number", "due", "amount"});
    BankSlipInput in;
    in.banco = required(o, QStringLiteral("bank"));
    // Agency, account, wallet and agreement are optional here; an absent one becomes an empty
    // string.
    in.agencia = o.values.value(QStringLiteral("agency"));
    in.conta = o.values.value(QStringLiteral("account"));
    in.carteira = o.values.value(QStringLiteral("wallet"));
    in.convenio = o.values.value(QStringLiteral("agreement"));
    in.nossoNumero = required(o, QStringLiteral("our-number"));
    in.extra = o.extra;
    const QDate due = parseDue(required(o, QStringLiteral("due")));
    const qint64 cents = parseAmount(required(o, QStringLiteral("amount")));

    // The layout of the bank builds the free field and the nosso número, and the barcode is built
    // from that free field, the due date and the cents.
    const BankSlipFields fields = bankSlipFields(in);
    const QString barcode = bancoBarcode(in.banco.trimmed(), cents, due, fields.campoLivre);
    return {{QStringLiteral("barcode"), barcode},
            {QStringLiteral("linha"), bancoLinhaDigitavel(barcode)},
            {QStringLiteral("our-number"), fields.nossoNumero}};
}

Lines collectionCommand(const QStringList &args)
{
    const Options o = parseOptions(args, {"segment", "value-kind", "amount", "company", "free"});
    // parseOptions accepts --extra for every command, so it is refused here.
    if (!o.extra.isEmpty())
        fail(QStringLiteral("--extra is for bank slips only"));
    const QString segment = required(o, QStringLiteral("segment"));
    // Exactly one character, a digit from 1 to 9.
    if (segment.size() != 1 || segment[0] < u'1' || segment[0] > u'9')
        fail(QStringLiteral("--segment: one digit 1-9, got \"%1\"").arg(segment));
    const QString kind = required(o, QStringLiteral("value-kind"));
    // Only 6 and 8 are accepted: 6 gives RealMod10 and 8 gives RealMod11 below.
    if (kind != u"6" && kind != u"8")
        fail(QStringLiteral("--value-kind: 6 (real value, modulo 10) or 8 (real value, modulo "
                            "11), got \"%1\"")
                 .arg(kind));
    const QString company = required(o, QStringLiteral("company"));
    const QString free = required(o, QStringLiteral("free"));
    // Segment 6 (companies) identifies the company by 8 digits of its CNPJ, the others by
    // a 4-digit FEBRABAN code; company and free field fill 29 digits either way.
    const int companyDigits = segment == u"6" ? 8 : 4;
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (company.size() != companyDigits || !digits.match(company).hasMatch())
        fail(QStringLiteral("--company: %1 digits for segment %2, got \"%3\"")
                 .arg(companyDigits)
                 .arg(segment, company));
    // The free field gets the digits the company leaves: 25 for a 4-digit code, 21 for segment 6.
    if (free.size() != 29 - companyDigits || !digits.match(free).hasMatch())
        fail(QStringLiteral("--free: %1 digits, got %2 (\"%3\")")
                 .arg(29 - companyDigits)
                 .arg(free.size())
                 .arg(free));

    ArrecadacaoFields f;
    f.segmento = segment[0];
    f.valueId = kind == u"6" ? ValueId::RealMod10 : ValueId::RealMod11;
    // The amount is parsed only after segment, kind, company and free have passed, so its error
    // shows up last.
    f.cents = parseAmount(required(o, QStringLiteral("amount")));
    // The first four company digits are the orgao. For segment 6 the other four go in front of the
    // free field, so campoLivre has 25 digits either way: company "12345678" gives orgao "1234"
    // and campoLivre "5678" followed by the 21 free digits.
    f.orgao = company.left(4);
    f.campoLivre = company.mid(4) + free;
    const QString barcode = arrecadacaoBarcode(f);
    return {{QStringLiteral("barcode"), barcode},
            {QStringLiteral("linha"), arrecadacaoLinhaDigitavel(barcode)}};
}

QString helpText()
{
    QString extras;
    // One line per --extra name from the bank layouts, inserted as %2; the supported banks, joined
    // with commas, are %1.
    for (const BankSlipExtra &e : bankSlipExtras())
        extras += QStringLiteral("  %1  %2=VALUE  %3\n").arg(e.banco, e.name, e.description);
    return QStringLiteral(
               "Usage:\n"
               "  tavo-barcode bank --bank NNN --agency A --account C --wallet W "
               "--agreement G\n"
               "               --our-number N --due YYYY-MM-DD --amount R.CC [--extra "
               "NAME=VALUE ...] [--json]\n"
               "  tavo-barcode collection --segment S --value-kind K --amount R.CC --company "
               "NNNN --free DIGITS [--json]\n"
               "  tavo-barcode check CODE [--today YYYY-MM-DD] [--json]\n"
               "\n"
               "bank: the bank slip in the layout of the bank that collects it. Prints\n"
               "  barcode <44 digits>, linha <47 digits>, our-number <nosso número as printed>.\n"
               "  Banks: %1. --our-number is the sequence the company assigns, without the\n"
               "  agreement prefix and without check digits (BB with a 7-digit agreement: the\n"
               "  10-digit complement). --agreement is the agreement or beneficiary code (BB,\n"
               "  Caixa, Santander, Sicoob). --amount 0.00 leaves the amount to the payer.\n"
               "  --account is used by BB, Bradesco and Itaú; --agency by every bank.\n"
               "\n"
               "  --extra names, by bank:\n%2"
               "\n"
               "collection: the FEBRABAN collection slip (product 8). --value-kind 6 (DVs by\n"
               "  modulo 10) or 8 (modulo 11); --company is the 4-digit FEBRABAN code (8 digits\n"
               "  of the CNPJ for segment 6); --free fills the rest (25 digits, 21 for segment "
               "6).\n"
               "  Prints barcode <44 digits>, linha <48 digits>.\n"
               "\n"
               "check: validates a bar code (44 digits) or linha digitável (47 or 48 digits,\n"
               "  punctuation allowed) of either kind and prints what it holds. The due-date\n"
               "  factor repeats every 9000 days: the due date shown is the one nearest to\n"
               "  --today (default: today).\n"
               "\n"
               "--version prints the program's version.\n"
               "--json prints the same as one JSON object. Exit status: 0 done, 2 invalid "
               "input\n"
               "(the reason on standard error).\n")
        .arg(supportedBanks().join(QStringLiteral(", ")), extras);
}

} // namespace tavo::barcode
