#pragma once

#include "shared/wire/Messages.h"

#include <QList>
#include <QString>

namespace tavo {

// One server method as the wire sees it: command text "Class.Method", its parameters in
// position order, then the return value (direction Return) when it has one.
struct MethodInfo
{
    QString className;
    QString methodName;
    QString commandText;
    QList<ParamInfo> params; // parameters, then the return value
    ValueKind result = ValueKind::None;
    int paramCount = 0; // without the return value
};

// Every method of the three server classes, in catalog order (class by class:
// TdtmFrenteCaixa, TdtmFinanceiro, TdtmPrincipal).
const QList<MethodInfo> &serverMethods();
// By command text, exact; nullptr when no such method.
const MethodInfo *findServerMethod(QStringView commandText);
// The methods of one class, in order.
QList<const MethodInfo *> serverMethodsOf(QStringView className);

} // namespace tavo
