#pragma once
// The base of every operation class of the catalogue: binds the class to its
// code, its route (who sends it to whom) and its delivery.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/EnumList.h"
#include "base/OrderedMap.h"
#include "model/net/Delivery.h"
#include "model/operations/BaseOperation.h"
#include "model/operations/EType.h"
#include "model/operations/OperationData.h"
#include "model/serializer/VorbRecord.h"
#include "model/serializer/VorbValues.h"

namespace MMO::Common::Operations {

// Who sends the request to whom, named as the class prefixes: Cl client, Rc
// reception server, Sv game server, St stats server, Cmd command console.
#define RC_EOPERATIONROUTE_LIST(X) \
    X(Cl2Rc, 0)                    \
    X(Cl2Sv, 1)                    \
    X(Cl2St, 2)                    \
    X(Sv2Rc, 3)                    \
    X(Cmd2Rc, 4)
RC_ENUM(EOperationRoute, uint8_t, RC_EOPERATIONROUTE_LIST)

// The class prefix a route's operations carry ("Cl2Rc_"); operations named
// without one (Login, Move, ...) go by their use.
constexpr std::string_view RoutePrefix(EOperationRoute route) {
    return EnumName(route);
}

// Code: the EType member named as the class. Route: sender and receiver.
// Reliable: sent ordered and reliable; false only for movement and aim,
// which go sequenced so that a late, older one is dropped, never resent.
// ClientRegisters: a client connection registers it (also the ones it never
// sends, so a server-started exchange finds them).
template <EType Code, EOperationRoute Route, bool Reliable = true,
          bool ClientRegisters = Route == EOperationRoute::Cl2Rc || Route == EOperationRoute::Cl2Sv ||
                                 Route == EOperationRoute::Cl2St>
class CatalogOperation : public BaseOperation {
public:
    static constexpr EType kType = Code;
    static constexpr EOperationRoute kRoute = Route;
    static constexpr bool kReliable = Reliable;
    static constexpr bool kClientRegisters = ClientRegisters;
    // The transport delivery that the reliable flag picks (docs/PROTOCOL.md).
    static constexpr MMO::Network::Delivery kDelivery =
        Reliable ? MMO::Network::Delivery::ReliableOrdered : MMO::Network::Delivery::Sequenced;

    EType OpType() const override { return Code; }
};

using NString = Oradun::Vorb::NString;
using DateTime = Oradun::Vorb::DateTime;
using TimeSpan = Oradun::Vorb::TimeSpan;
template <class K, class V>
using OrderedMap = Oradun::Vorb::OrderedMap<K, V>;

// A record without fields: the one presence byte.
#define RC_EMPTY_OPERATION_RECORD(Name)                  \
    struct Name : ::MMO::Common::OperationRecord<Name> { \
        VORB_RECORD(Name)                                \
    };

}  // namespace MMO::Common::Operations
