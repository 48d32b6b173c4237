#pragma once
// Worked bank-slip cases per bank: the inputs a company and a boleto give, and the bar
// code, linha digitável, "nosso número" and agency/code field the bank's layout makes of
// them. Sources in docs/boleto.md ("Worked cases"). Shared by the layout test, the
// tavo-barcode test and the PDF test.

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

struct BankSlipCase
{
    const char *name;
    const char *banco, *agencia, *conta, *carteira, *convenio, *nossoNumero;
    QMap<QString, QString> extra;
    QDate vencimento;
    const char *amount;        // reais, "135.00"
    const char *barcode;       // 44 digits
    const char *linha;         // as printed, punctuation and blanks allowed
    const char *nossoImpresso; // "nosso número" as printed
    const char *agenciaCodigo; // agency/code field as printed; empty: not checked
};

inline QString linhaDigits(const char *printed)
{
    QString out;
    for (QChar c : QString::fromLatin1(printed))
        if (c.isDigit())
            out += c;
    return out;
}

inline QList<BankSlipCase> bankSlipCases()
{
    const QMap<QString, QString> none;
    return {
        // 001 Banco do Brasil, one case per agreement size.
        {"BB 8-digit agreement", "001", "4042", "61900", "18", "12387989", "777700168", none,
         QDate(2008, 2, 1), "135.00", "00193376900000135000000001238798977770016818",
         "00190.00009 01238.798977 77700.168188 3 37690000013500", "12387989777700168",
         "4042-8 / 61900-0"},
        {"BB 7-digit agreement", "001", "4042", "61900", "18", "1238798", "7777700168", none,
         QDate(2008, 2, 3), "723.56", "00195377100000723560000001238798777770016818",
         "00190.00009 01238.798779 77700.168188 5 37710000072356", "12387987777700168",
         "4042-8 / 61900-0"},
        {"BB 6-digit agreement", "001", "4042", "61900", "18", "123879", "1234", none,
         QDate(2008, 2, 1), "135.00", "00192376900000135001238790123440420006190018",
         "00191.23876 90123.440423 00061.900189 2 37690000013500", "12387901234-5",
         "4042-8 / 61900-0"},
        {"BB 6-digit agreement, 17-digit number",
         "001",
         "4042",
         "61900",
         "16",
         "123879",
         "1234567899",
         {{QStringLiteral("our-number-length"), QStringLiteral("17")}},
         QDate(2008, 2, 1),
         "135.00",
         "00199376900000135001238790000000123456789921",
         "00191.23876 90000.000126 34567.899215 9 37690000013500",
         "00000001234567899",
         ""},
        {"BB 4-digit agreement", "001", "4042", "61900", "18", "1238", "123456", none,
         QDate(2008, 2, 1), "135.00", "00191376900000135001238012345640420006190018",
         "00191.23801 12345.640424 00061.900189 1 37690000013500", "12380123456-0", ""},
        // 104 Caixa, SIGCB with a 6-digit beneficiary code.
        {"Caixa SIGCB", "104", "1825", "", "1", "245274", "1", none, QDate(2008, 2, 3), "10.00",
         "10492377100000010002452740000100040000000017",
         "10492.45275 40000.100046 00000.000174 2 37710000001000", "14000000000000001-4",
         "1825/245274-0"},
        // 237 Bradesco.
        {"Bradesco wallet 06", "237", "1172", "0403005", "06", "", "75896452", none,
         QDate(2009, 4, 30), "2952.95", "23795422300002952951172060007589645204030050",
         "23791.17209 60007.589645 52040.300502 5 42230000295295", "06/00075896452-5", ""},
        {"Bradesco wallet 03", "237", "4042", "61900", "03", "", "777700168", none,
         QDate(2008, 2, 2), "135.00", "23791377000000135004042030077770016800619000",
         "23794.04201 30077.770011 68006.190000 1 37700000013500", "03/00777700168-5", ""},
        // 341 Itaú, the second with a due date past the 2025 factor reset.
        {"Itaú wallet 175", "341", "0810", "53678", "175", "", "12345678", none, QDate(2009, 8, 14),
         "0.00", "34191432900000000001751234567840810536789000",
         "34191.75124 34567.840813 05367.890000 1 43290000000000", "175/12345678-4",
         "0810 / 53678-9"},
        {"Itaú wallet 109, after the factor reset", "341", "1248", "02124", "109", "", "10152",
         none, QDate(2029, 5, 20), "6757.87", "34194254800006757871090001015271248021246000",
         "34191.09008 01015.271248 80212.460002 4 25480000675787", "109/00010152-7",
         "1248 / 02124-6"},
        // 033 Santander.
        {"Santander wallet 102", "033", "0059", "", "102", "1899775", "90000267", none,
         QDate(2011, 10, 9), "25.00", "03398511500000025009189977500009000026700102",
         "03399.18997 77500.009004 00267.001022 8 51150000002500", "000090000267-0",
         "0059 / 1899775"},
        {"Santander, another number", "033", "0059", "", "102", "1899775", "90002720", none,
         QDate(2012, 9, 8), "54.00", "03399545000000054009189977500009000272070102",
         "03399.18997 77500.009004 02720.701024 9 54500000005400", "000090002720-7", ""},
        // 756 Sicoob (a slip of wallet 3, modality 03).
        {"Sicoob",
         "756",
         "3069",
         "",
         "3",
         "225",
         "3",
         {{QStringLiteral("modality"), QStringLiteral("03")}},
         QDate(2016, 5, 6),
         "97.50",
         "75693678600000097503306903000022500000035001",
         "75693.30694 03000.022503 00000.350017 3 67860000009750",
         "0000003-5",
         "3069 / 0000225"},
    };
}
