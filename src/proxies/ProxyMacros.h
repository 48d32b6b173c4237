#pragma once

// Turns catalog rows into proxy classes: declarations, command fields and bodies that
// follow the call pattern. Each proxy source file applies them to its class's list.

#include "CallPattern.h"
#include "shared/catalog/CatalogMacros.h"
#include "shared/catalog/ServerMethods.def"
#include "shared/wire/WireValue.h"

#include <QDateTime>
#include <QJsonArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace tavo {
// Reads a proxy's private command fields; defined where needed (the catalog tests).
template <typename Proxy> struct ProxyFields;
} // namespace tavo

// clang-format off
#define TAVO_TYPE_In_String const QString &
#define TAVO_TYPE_InOut_String QString &
#define TAVO_TYPE_In_IntText int
#define TAVO_TYPE_In_Integer int
#define TAVO_TYPE_InOut_Integer int &
#define TAVO_TYPE_In_Boolean bool
#define TAVO_TYPE_In_Double double
#define TAVO_TYPE_InOut_Double double &
#define TAVO_TYPE_In_Currency tavo::Currency
#define TAVO_TYPE_In_DateTime const QDateTime &
#define TAVO_TYPE_In_Variant const QVariant &
#define TAVO_TYPE_In_DataSet tavo::ClientDataSet &
#define TAVO_TYPE_In_JSONArray const std::optional<QJsonArray> &

#define TAVO_RESULT_None void
#define TAVO_RESULT_String QString
#define TAVO_RESULT_Integer int
#define TAVO_RESULT_Boolean bool
#define TAVO_RESULT_Double double
#define TAVO_RESULT_Currency tavo::Currency
#define TAVO_RESULT_DateTime QDateTime
#define TAVO_RESULT_Variant QVariant
#define TAVO_RESULT_JSONArray std::optional<QJsonArray>

#define TAVO_RETURN_None (void)pos;
#define TAVO_RETURN_String return call.resultString(pos);
#define TAVO_RETURN_Integer return call.resultInteger(pos);
#define TAVO_RETURN_Boolean return call.resultBoolean(pos);
#define TAVO_RETURN_Double return call.resultDouble(pos);
#define TAVO_RETURN_Currency return call.resultCurrency(pos);
#define TAVO_RETURN_DateTime return call.resultDateTime(pos);
#define TAVO_RETURN_Variant return call.resultVariant(pos);
#define TAVO_RETURN_JSONArray return call.resultJSONArray(pos);

#define TAVO_READBACK_In(Kind, Name) ++pos;
#define TAVO_READBACK_InOut(Kind, Name) call.read##Kind(pos++, Name);

#define TAVO_PARAM_DECL(Dir, Kind, Name) TAVO_TYPE_##Dir##_##Kind Name
#define TAVO_PARAM_WRITE(Dir, Kind, Name) call.write##Kind(pos++, Name);
#define TAVO_PARAM_READBACK(Dir, Kind, Name) TAVO_READBACK_##Dir(Kind, Name)

#define TAVO_PROXY_METHOD_DECL(C, Name, R, N, ...) \
    TAVO_RESULT_##R Name(TAVO_LIST_##N(TAVO_PARAM_DECL, __VA_ARGS__));
#define TAVO_PROXY_COMMAND_FIELD(C, Name, R, N, ...) tavo::TDBXCommand *F##Name##Command = nullptr;
#define TAVO_PROXY_COMMAND_FREE(C, Name, R, N, ...) delete F##Name##Command; F##Name##Command = nullptr;

#define TAVO_PROXY_METHOD_DEF(C, Name, R, N, ...) \
    TAVO_RESULT_##R C##Client::Name(TAVO_LIST_##N(TAVO_PARAM_DECL, __VA_ARGS__)) \
    { \
        tavo::ServerMethodCall call(FDBXConnection, F##Name##Command, #C "." #Name); \
        int pos = 0; \
        TAVO_EACH_##N(TAVO_PARAM_WRITE, __VA_ARGS__) \
        call.execute(); \
        pos = 0; \
        TAVO_EACH_##N(TAVO_PARAM_READBACK, __VA_ARGS__) \
        TAVO_RETURN_##R \
    }

// The class body shared by the three proxies.
#define TAVO_DECLARE_PROXY(C, LIST) \
    class C##Client \
    { \
    public: \
        explicit C##Client(tavo::TDBXConnection *ADBXConnection); \
        C##Client(tavo::TDBXConnection *ADBXConnection, bool AInstanceOwner); \
        C##Client(const C##Client &) = delete; \
        C##Client &operator=(const C##Client &) = delete; \
        ~C##Client(); \
        LIST(TAVO_PROXY_METHOD_DECL) \
        tavo::TDBXConnection *FDBXConnection = nullptr; \
        bool FInstanceOwner = true; \
    private: \
        template <typename> friend struct tavo::ProxyFields; \
        LIST(TAVO_PROXY_COMMAND_FIELD) \
    };

#define TAVO_DEFINE_PROXY(C, LIST) \
    C##Client::C##Client(tavo::TDBXConnection *ADBXConnection) : C##Client(ADBXConnection, true) {} \
    C##Client::C##Client(tavo::TDBXConnection *ADBXConnection, bool AInstanceOwner) \
    { \
        tavo::checkProxyConnection(ADBXConnection); \
        FDBXConnection = ADBXConnection; \
        FInstanceOwner = AInstanceOwner; \
    } \
    C##Client::~C##Client() { LIST(TAVO_PROXY_COMMAND_FREE) } \
    LIST(TAVO_PROXY_METHOD_DEF)
// clang-format on
