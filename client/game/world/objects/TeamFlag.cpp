/*
 * Applies the server's flag position events to the view and tells listeners who carries the flag
 * or that its state changed.
 */
#include "client/game/world/objects/TeamFlag.h"

#include "client/game/Item.h"
#include "client/game/NetGame.h"
#include "client/game/world/objects/LevelEffects.h"
#include "client/game/world/objects/ObjectParams.h"
#include "engine/core/WireMath.h"
#include "engine/scene/Scene.h"
#include "model/world/SceneObjectTypes.h"

namespace MMO::Client::Vantor::World::Objects {

using namespace Oradun::Engine;
using Keys = MMO::Common::World::SceneObjectTypes::TeamFlag;

void TeamFlag::HandleEvent(int32_t iEventId, const MMO::Common::PropertyTable& param) {
    if (iEventId != static_cast<int32_t>(Keys::EEvents::ON_UPDATE_POS)) return;
    // Both are read before anything changes: a malformed event moves nothing.
    const MMO::Common::Vec3 pos = RequireParam<MMO::Common::Vec3>(param, "TeamFlag", Keys::Pos);
    const int32_t itemId = RequireParam<int32_t>(param, "TeamFlag", Keys::Owner);
    if (SceneObject* view = FindLive(GetScene(), m_view)) view->GetTransform().SetPosition(FromWire(pos));
    std::shared_ptr<Item> carrier;
    // A negative owner id means no carrier and skips the lookup; without a connection the carrier
    // stays null too.
    if (itemId >= 0)
        if (NetGame* net = Game()) carrier = net->TryGetItem(MMO::Common::Events::EItemType::Avatar, itemId);
    // Raised for each well-formed position event, also with a null carrier, so listeners must
    // accept null and learn from it that nobody holds the flag.
    onAttachToItem.Invoke(carrier);
}

void TeamFlag::OnPropertyChanged(const std::string& strName) {
    if (strName == "state") onChangeState.Invoke();
}

}  // namespace MMO::Client::Vantor::World::Objects
