/*
 * Builds, for six banks, the 25-digit free field of a bank slip together with the printed nosso
 * número, agency/code and wallet. bankSlipFields trims the bank code and rejects any extra key
 * that bankSlipExtras does not register for that bank. It then dispatches through the kLayouts
 * table to one per-bank function. Each layout validates and zero-pads its inputs with field and
 * bankNumber, computes its bank's check digits, and assembles the strings. Input errors leave as
 * std::invalid_argument through fail. bankSlipProblem turns those into a message, but it lets
 * through the std::logic_error raised for a free field of the wrong shape.
 */
#include "boletorender/BankLayouts.h"

#include "boletorender/BarcodeRules.h"

#include <stdexcept>

namespace tavo::boleto {

namespace {

// Every input error in this file ends here, so callers and bankSlipProblem can catch a single
// exception type.
[[noreturn]] void fail(const QString &message)
{
    throw std::invalid_argument(message.toStdString());
}

// Returns false for empty text, so a blank agreement also fails the Banco do Brasil size check.
bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return !text.isEmpty();
}

// A number the company assigns or the bank gave it, digits only, left-padded to `width`.
// Missing, non-digit or longer values are refused, never cut.
QString field(const QString &value, int width, const QString &what)
{
    // Surrounding spaces are dropped before checking, while error messages quote the value as
    // given; for example " 42" with width 5 becomes "00042".
    const QString v = value.trimmed();
    if (v.isEmpty())
        fail(QStringLiteral("%1: required").arg(what));
    if (!allDigits(v))
        fail(QStringLiteral("%1: digits only, got \"%2\"").arg(what, value));
    if (v.size() > width)
        fail(QStringLiteral("%1: at most %2 digits, got \"%3\"").arg(what).arg(width).arg(value));
    return v.rightJustified(width, u'0');
}

// An agency or account as banks write it ("3306", "3306-2", "61.900-0"): the number
// left-padded to `width` and the check digit as written (null when none).
struct Written
{
    QString number;
    QChar dv;
};

// Blank text is refused here with a "required" message before parsing; the syntax and the digit
// limit are left to parseBankNumber.
Written bankNumber(const QString &text, int width, const QString &what)
{
    if (text.trimmed().isEmpty())
        fail(QStringLiteral("%1: required").arg(what));
    // The UTF-8 copy is kept alive in `name` until parseBankNumber returns, because that function
    // takes only a raw pointer to its bytes.
    const QByteArray name = what.toUtf8();
    const BankNumber parsed = parseBankNumber(text, width, name.constData());
    // For example "61.900-0" with width 8 gives number "00061900" and check digit '0'.
    return {parsed.number.rightJustified(width, u'0'), parsed.checkDigit};
}

QString printed(const Written &w)
{
    // {"3306", '2'} prints "3306-2", and {"3306", null} prints "3306".
    return w.dv.isNull() ? w.number : w.number + u'-' + w.dv;
}

// Sum of the digits weighted 2, 3 ... maxWeight, 2, 3 ... from the rightmost one.
int weightedSum(QStringView digits, int maxWeight)
{
    // For example "123" with maxWeight 9 gives 3×2 + 2×3 + 1×4 = 16.
    int sum = 0;
    int weight = 2;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits[i].digitValue() * weight;
        // After maxWeight the weight restarts at 2; with maxWeight 7 the seventh digit from the
        // right takes weight 2 again.
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    return sum;
}

// Modulo 11, weights 2-9: 11 - remainder, and 0 where that gives 10 or 11 (Caixa).
int mod11ZeroAbove9(QStringView digits)
{
    // A weighted sum of 16 leaves remainder 5 and gives DV 6; remainders 0 and 1 give 11 and 10,
    // which both become 0.
    const int dv = 11 - weightedSum(digits, 9) % 11;
    return dv > 9 ? 0 : dv;
}

QString extra(const BankSlipInput &in, const QString &name, const QString &fallback)
{
    // A key that is absent or holds only spaces yields the fallback; a present value comes back
    // trimmed.
    const QString v = in.extra.value(name).trimmed();
    return v.isEmpty() ? fallback : v;
}

void requireWallet(const QString &wallet, const QStringList &allowed, const QString &what)
{
    // Matching is exact string comparison, so callers normalise the wallet first: Banco do Brasil
    // pads it to 2 digits, while Sicoob only trims it.
    if (!allowed.contains(wallet))
        fail(QStringLiteral("carteira: %1 takes wallet %2, got \"%3\"")
                 .arg(what, allowed.join(QStringLiteral(", ")), wallet));
}

// --- 001 Banco do Brasil -----------------------------------------------------

// Modulo 11 of the bank: weights 9..2 from the right, i.e. 11 - (sum with weights
// 2..9) % 11; 10 prints as X, 11 as 0.
QChar bbDv(QStringView digits)
{
    // For "123" the sum is 16, the remainder 5 and the DV '6'; remainder 1 gives 10, printed as
    // 'X', and remainder 0 gives 11, printed as '0'.
    const int dv = 11 - weightedSum(digits, 9) % 11;
    return dv == 10 ? u'X' : QChar(u'0' + (dv == 11 ? 0 : dv));
}

// The agreement size picks one of three free-field layouts, each adding up to 25 digits; agency
// and account are read for the printed field in every branch.
BankSlipFields bancoDoBrasil(const BankSlipInput &in)
{
    const QString convenio = in.convenio.trimmed();
    // Sizes 5 and 9 or more are refused here, before any other field is read.
    if (!allDigits(convenio) || (convenio.size() != 4 && convenio.size() != 6 &&
                                 convenio.size() != 7 && convenio.size() != 8))
        fail(QStringLiteral("convenio: Banco do Brasil agreements have 4, 6, 7 or 8 digits, "
                            "got \"%1\"")
                 .arg(in.convenio));
    const QString wallet = field(in.carteira, 2, QStringLiteral("carteira"));
    const QString variation = extra(in, QStringLiteral("variation"), QString());
    if (!variation.isEmpty() && (!allDigits(variation) || variation.size() > 3))
        fail(QStringLiteral("variation: up to 3 digits, got \"%1\"").arg(variation));

    BankSlipFields out;
    // With variation "19" and wallet 18, the printed wallet is "18-019".
    out.carteira = variation.isEmpty() ? wallet : wallet + u'-' + variation.rightJustified(3, u'0');
    const QStringList wallets = {QStringLiteral("16"), QStringLiteral("17"), QStringLiteral("18")};
    // our-number-length matters only for 6-digit agreements; for other sizes it passes the extras
    // check and is ignored.
    const bool long17 =
        convenio.size() == 6 && extra(in, QStringLiteral("our-number-length"), "5") == u"17";
    if (convenio.size() == 6 && !long17 &&
        extra(in, QStringLiteral("our-number-length"), "5") != u"5")
        fail(QStringLiteral("our-number-length: 5 or 17 for a 6-digit agreement"));

    if (convenio.size() == 7 || convenio.size() == 8) {
        // Agreement + complement make the 17-digit nosso número, printed without a DV.
        requireWallet(wallet, wallets, QStringLiteral("a %1-digit agreement").arg(convenio.size()));
        // The complement is 10 digits for a 7-digit agreement and 9 for an 8-digit one, so
        // "000000" (6) + 17 + wallet (2) = 25 digits.
        const QString complemento =
            field(in.nossoNumero, 17 - int(convenio.size()), QStringLiteral("nossoNumero"));
        out.campoLivre = QStringLiteral("000000") + convenio + complemento + wallet;
        out.nossoNumero = convenio + complemento;
    } else if (long17) {
        // Free number of 17 digits with service code 21: wallets 16 and 18 only.
        requireWallet(wallet, {QStringLiteral("16"), QStringLiteral("18")},
                      QStringLiteral("a 17-digit free number"));
        const QString numero = field(in.nossoNumero, 17, QStringLiteral("nossoNumero"));
        // 6 + 17 + "21" = 25 digits.
        out.campoLivre = convenio + numero + QStringLiteral("21");
        out.nossoNumero = numero;
    } else {
        // 4 + 7 or 6 + 5 digits of nosso número with its DV, then agency, account, wallet.
        requireWallet(wallet, wallets, QStringLiteral("a %1-digit agreement").arg(convenio.size()));
        // A 4-digit agreement takes 7 digits of number and a 6-digit one takes 5; the 11-digit
        // number plus agency 4, account 8 and wallet 2 make 25.
        const QString numero = convenio + field(in.nossoNumero, 11 - int(convenio.size()),
                                                QStringLiteral("nossoNumero"));
        const Written agencia = bankNumber(in.agencia, 4, QStringLiteral("agencia"));
        const Written conta = bankNumber(in.conta, 8, QStringLiteral("conta"));
        out.campoLivre = numero + agencia.number + conta.number + wallet;
        // Only this branch prints nosso número with a DV, computed by bbDv over all 11 digits.
        out.nossoNumero = numero + u'-' + bbDv(numero);
    }
    const Written agencia = bankNumber(in.agencia, 4, QStringLiteral("agencia"));
    const Written conta = bankNumber(in.conta, 8, QStringLiteral("conta"));
    // A written check digit is kept as is; only a missing one is computed with bbDv.
    const QChar agDv = agencia.dv.isNull() ? bbDv(agencia.number) : agencia.dv;
    const QChar ccDv = conta.dv.isNull() ? bbDv(conta.number) : conta.dv;
    // The account passes through toLongLong to drop its padding zeros, so "00010456" prints as
    // "10456"; the agency keeps all 4 digits.
    out.agenciaCodigo = agencia.number + u'-' + agDv + QStringLiteral(" / ") +
                        QString::number(conta.number.toLongLong()) + u'-' + ccDv;
    return out;
}

// --- 104 Caixa (SIGCB, 6-digit beneficiary code) -------------------------------

BankSlipFields caixa(const BankSlipInput &in)
{
    // The 6-digit beneficiary code gets its own DV by mod11ZeroAbove9, which follows it in both
    // the free field and agenciaCodigo.
    const QString codigo = field(in.convenio, 6, QStringLiteral("convenio"));
    const QString modalidade = in.carteira.trimmed();
    if (modalidade != u"1" && modalidade != u"2")
        fail(QStringLiteral("carteira: Caixa takes 1 (registered) or 2 (unregistered), got \"%1\"")
                 .arg(in.carteira));
    // Only issuer 4 is accepted; an absent or blank value defaults to it.
    const QString emissao = extra(in, QStringLiteral("issuer"), QStringLiteral("4"));
    if (emissao != u"4")
        fail(QStringLiteral("issuer: only 4 (the beneficiary prints the slip) is supported"));
    const QString seq = field(in.nossoNumero, 15, QStringLiteral("nossoNumero"));
    const Written agencia = bankNumber(in.agencia, 4, QStringLiteral("agencia"));

    const QString codigoDv = QString::number(mod11ZeroAbove9(codigo));
    // The 15-digit sequence is split into pieces of 3, 3 and 9 around wallet and issuer: 6 + 1 + 3
    // + 1 + 3 + 1 + 9 = 24 digits, and the DV appended next makes 25.
    const QString semDv =
        codigo + codigoDv + seq.mid(0, 3) + modalidade + seq.mid(3, 3) + emissao + seq.mid(6, 9);
    BankSlipFields out;
    out.campoLivre = semDv + QString::number(mod11ZeroAbove9(semDv));
    // Wallet, issuer and the 15-digit sequence make the 17 printed digits before their DV.
    const QString nn = modalidade + emissao + seq;
    out.nossoNumero = nn + u'-' + QString::number(mod11ZeroAbove9(nn));
    out.agenciaCodigo = agencia.number + u'/' + codigo + u'-' + codigoDv;
    // Wallet 1 prints as "RG" and wallet 2 as "SR".
    out.carteira = modalidade == u"1" ? QStringLiteral("RG") : QStringLiteral("SR");
    return out;
}

// --- 237 Bradesco --------------------------------------------------------------

BankSlipFields bradesco(const BankSlipInput &in)
{
    const QString wallet = field(in.carteira, 2, QStringLiteral("carteira"));
    const QString numero = field(in.nossoNumero, 11, QStringLiteral("nossoNumero"));
    // Agency and account enter the free field without their check digits, but are printed with
    // them when written.
    const Written agencia = bankNumber(in.agencia, 4, QStringLiteral("agencia"));
    const Written conta = bankNumber(in.conta, 7, QStringLiteral("conta"));

    BankSlipFields out;
    // 4 + 2 + 11 + 7 + the trailing 0 = 25 digits.
    out.campoLivre = agencia.number + wallet + numero + conta.number + u'0';
    // Modulo 11, weights 2-7: remainder 0 gives 0, remainder 1 gives P.
    const int r = weightedSum(QString(wallet + numero), 7) % 11;
    // Remainders 2 to 10 give 11 - r; for example remainder 3 gives 8.
    const QChar dv = r == 0 ? u'0' : r == 1 ? u'P' : QChar(u'0' + (11 - r));
    out.nossoNumero = wallet + u'/' + numero + u'-' + dv;
    out.agenciaCodigo = printed(agencia) + QStringLiteral(" / ") + printed(conta);
    out.carteira = wallet;
    return out;
}

// --- 341 Itaú ----------------------------------------------------------------------

BankSlipFields itau(const BankSlipInput &in)
{
    const QString wallet = field(in.carteira, 3, QStringLiteral("carteira"));
    // The wallets of the "seu número" layout carry other fields; they are not issued here.
    static const QStringList seuNumero = {"106", "107", "122", "142", "143", "195", "196", "198"};
    // The check runs on the wallet after padding, so "106" and " 106" are both refused.
    if (seuNumero.contains(wallet))
        fail(QStringLiteral("carteira: Itaú wallet %1 uses the \"seu número\" layout, which is "
                            "not supported")
                 .arg(wallet));
    const QString numero = field(in.nossoNumero, 8, QStringLiteral("nossoNumero"));
    const Written agencia = bankNumber(in.agencia, 4, QStringLiteral("agencia"));
    const Written conta = bankNumber(in.conta, 5, QStringLiteral("conta"));

    // DAC of nosso número: over agency, account, wallet and number, except the wallets
    // whose DAC covers wallet and number only.
    static const QStringList walletOnly = {"126", "131", "146", "150", "168"};
    const QString dacInput = walletOnly.contains(wallet)
                                 ? wallet + numero
                                 : agencia.number + conta.number + wallet + numero;
    // The account's DAC is the mod10 of agency plus account and does not depend on the wallet.
    const QString nnDac = QString::number(mod10(dacInput));
    const QString contaDac = QString::number(mod10(QString(agencia.number + conta.number)));

    BankSlipFields out;
    // 3 + 8 + 1 + 4 + 5 + 1 + "000" = 25 digits.
    out.campoLivre =
        wallet + numero + nnDac + agencia.number + conta.number + contaDac + QStringLiteral("000");
    out.nossoNumero = wallet + u'/' + numero + u'-' + nnDac;
    // The agency prints without any written check digit, and the account with the computed DAC
    // rather than a written one.
    out.agenciaCodigo = agencia.number + QStringLiteral(" / ") + conta.number + u'-' + contaDac;
    out.carteira = wallet;
    return out;
}

// --- 033 Santander -----------------------------------------------------------------

BankSlipFields santander(const BankSlipInput &in)
{
    const QString codigo = field(in.convenio, 7, QStringLiteral("convenio"));
    const QString wallet = field(in.carteira, 3, QStringLiteral("carteira"));
    requireWallet(wallet, {"101", "102", "104", "201"}, QStringLiteral("Santander"));
    const QString iof = extra(in, QStringLiteral("iof"), QStringLiteral("0"));
    // Values such as "10" or "a" are refused; a blank value takes the default 0.
    if (iof.size() != 1 || !allDigits(iof))
        fail(QStringLiteral("iof: one digit (0, or the insurer's IOF rate), got \"%1\"").arg(iof));
    const QString numero = field(in.nossoNumero, 12, QStringLiteral("nossoNumero"));
    const Written agencia = bankNumber(in.agencia, 4, QStringLiteral("agencia"));

    // Modulo 11, weights 2-9: remainder 10 gives 1, remainders 0 and 1 give 0.
    const int r = weightedSum(numero, 9) % 11;
    // For example remainder 5 gives DV 6, and remainder 10 gives 1.
    const QString dv = QString::number(r == 10 ? 1 : r <= 1 ? 0 : 11 - r);

    BankSlipFields out;
    // "9" + 7 + 12 + 1 + 1 + 3 = 25 digits.
    out.campoLivre = u'9' + codigo + numero + dv + iof + wallet;
    out.nossoNumero = numero + u'-' + dv;
    out.agenciaCodigo = printed(agencia) + QStringLiteral(" / ") + codigo;
    out.carteira = wallet;
    return out;
}

// --- 756 Sicoob --------------------------------------------------------------------

BankSlipFields sicoob(const BankSlipInput &in)
{
    // For Sicoob the agency field holds the cooperative number.
    const Written cooperativa = bankNumber(in.agencia, 4, QStringLiteral("agencia"));
    const QString cliente = field(in.convenio, 7, QStringLiteral("convenio"));
    const QString wallet = in.carteira.trimmed();
    requireWallet(wallet, {"1", "3"}, QStringLiteral("Sicoob"));
    const QString modalidade = field(extra(in, QStringLiteral("modality"), QStringLiteral("01")), 2,
                                     QStringLiteral("modality"));
    const QString parcela = field(extra(in, QStringLiteral("installment"), QStringLiteral("001")),
                                  3, QStringLiteral("installment"));
    // "0", "00" and "000" all pad to "000" and are refused.
    if (parcela == u"000")
        fail(QStringLiteral("installment: 001 or more"));
    const QString numero = field(in.nossoNumero, 7, QStringLiteral("nossoNumero"));

    // DV: cooperative (4), client (10) and number (7) weighted 3, 1, 9, 7 from the left.
    const QString seq = cooperativa.number + cliente.rightJustified(10, u'0') + numero;
    // These weights run from the left, not the right: the 1st, 5th, 9th and later digits take 3.
    // The sequence is 4 + 10 + 7 = 21 digits, with the client padded to 10 only for this sum.
    static const int weights[] = {3, 1, 9, 7};
    int sum = 0;
    for (qsizetype i = 0; i < seq.size(); ++i)
        sum += seq[i].digitValue() * weights[i % 4];
    const int r = sum % 11;
    // Remainders 0 and 1 give 0, and others give 11 - r; for example remainder 4 gives 7.
    const QString dv = QString::number(r <= 1 ? 0 : 11 - r);

    BankSlipFields out;
    // 1 + 4 + 2 + 7 + 7 + 1 + 3 = 25 digits, with the client at its 7-digit width here.
    out.campoLivre = wallet + cooperativa.number + modalidade + cliente + numero + dv + parcela;
    out.nossoNumero = numero + u'-' + dv;
    out.agenciaCodigo = cooperativa.number + QStringLiteral(" / ") + cliente;
    out.carteira = wallet;
    return out;
}

// Pairs a 3-digit bank code with the function that builds that bank's fields.
struct Layout
{
    const char *banco;
    BankSlipFields (*fields)(const BankSlipInput &);
};

// The order of these entries is the order in which supportedBanks lists the banks.
const Layout kLayouts[] = {
    {"001", bancoDoBrasil}, {"104", caixa},     {"237", bradesco},
    {"341", itau},          {"033", santander}, {"756", sicoob},
};

} // namespace

// Extras are checked before the layout runs, so an unknown key fails even when every other field
// is valid. The code is trimmed only for matching; the layout function receives the input as
// given.
BankSlipFields bankSlipFields(const BankSlipInput &input)
{
    const QString banco = input.banco.trimmed();
    for (const Layout &layout : kLayouts) {
        if (banco == QLatin1String(layout.banco)) {
            for (auto it = input.extra.cbegin(); it != input.extra.cend(); ++it) {
                bool known = false;
                for (const BankSlipExtra &e : bankSlipExtras())
                    known = known || (e.banco == banco && e.name == it.key());
                if (!known)
                    fail(QStringLiteral("extra: bank %1 takes no \"%2\"").arg(banco, it.key()));
            }
            BankSlipFields out = layout.fields(input);
            // Every layout's result is checked here. A failure is a std::logic_error rather than
            // an input error, so bankSlipProblem does not catch it.
            if (out.campoLivre.size() != 25 || !allDigits(out.campoLivre))
                throw std::logic_error("bank layout: free field is not 25 digits");
            return out;
        }
    }
    // The message lists the supported codes joined by commas.
    fail(QStringLiteral("banco: no slip layout for bank \"%1\" (supported: %2)")
             .arg(input.banco, supportedBanks().join(QStringLiteral(", "))));
}

// Runs the full build and discards the result. Only std::invalid_argument becomes text; any other
// exception reaches the caller.
QString bankSlipProblem(const BankSlipInput &input)
{
    try {
        bankSlipFields(input);
        return {};
    } catch (const std::invalid_argument &e) {
        return QString::fromStdString(e.what());
    }
}

QStringList supportedBanks()
{
    QStringList out;
    for (const Layout &layout : kLayouts)
        out << QLatin1String(layout.banco);
    return out;
}

bool isSupportedBank(const QString &banco)
{
    // Surrounding spaces are ignored, matching how bankSlipFields trims the code.
    return supportedBanks().contains(banco.trimmed());
}

QList<BankSlipExtra> bankSlipExtras()
{
    // This list is also what bankSlipFields checks extra keys against, so a new extra must be
    // added here before a layout can read it.
    return {
        {"001", "variation", "wallet variation, printed beside the wallet (18-019); 3 digits"},
        {"001", "our-number-length",
         "6-digit agreements: 5 (default) or 17 (free number, service 21, wallets 16 and 18)"},
        {"104", "issuer", "who issues the slip: 4, the beneficiary (default and only value)"},
        {"033", "iof", "IOF digit: 0 (default), or the rate of an insurer"},
        {"756", "modality", "modality, 2 digits: 01 simple (default), 02, 03 pledged"},
        {"756", "installment", "installment number, 3 digits, 001 (default) or more"},
    };
}

} // namespace tavo::boleto
