// Holidays and working days, national and of each company.
#include "service/Calendar.h"
#include "service/HandlerSupport.h"
#include "shared/common/Exceptions.h"
#include "store/Store.h"

namespace tavo::server {

namespace {

QDate dateArgument(MethodCall &call, int pos)
{
    const QDate day = parseUserDate(call.string(pos));
    if (!day.isValid())
        throw Exception(QStringLiteral("%1: data inválida \"%2\" (use dd/mm/aaaa)")
                            .arg(call.method().methodName, call.string(pos)));
    return day;
}

MunicipalHolidays holidaysOf(MethodCall &call, const QString &empresa)
{
    Store &store = call.store();
    return [&store, empresa](int year) { return store.feriadosMunicipais(empresa, year); };
}

} // namespace

void registerCalendarMethods(const AddHandler &add)
{
    addForEveryClass(add, "_EhFeriado", [](MethodCall &call) {
        const QDate day = dateArgument(call, 1);
        const MunicipalHolidays municipal = holidaysOf(call, call.string(0));
        // Asked even for a national holiday, so that an unknown company is always an error.
        const bool companyHoliday = municipal(day.year()).contains(day);
        call.setResult(companyHoliday || isNationalHoliday(day));
    });
    addForEveryClass(add, "_ProximoDiaUtil", [](MethodCall &call) {
        const QDate day = dateArgument(call, 1);
        const MunicipalHolidays municipal = holidaysOf(call, call.string(0));
        municipal(day.year()); // an unknown company is an error even on a plain working day
        call.setResult(formatUserDate(nextBusinessDay(day, municipal)));
    });
}

} // namespace tavo::server
