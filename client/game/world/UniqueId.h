#pragma once
// The id component of a level object: the id the server addresses it by
// and the mode it belongs to. Ids are handed out while a level is authored
// (RebuildId); at run time they are what the level set.
#include <cstdint>

#include "engine/scene/Component.h"
#include "model/world/EGameRules.h"

namespace MMO::Client::Vantor::World::Objects {

class UniqueId : public Oradun::Engine::Component {
public:
    UniqueId() : Oradun::Engine::Component(0, Oradun::Engine::kPassNone) {}

    // The last id handed out by RebuildId in this run (0 before the first).
    // The authoring export's one counter: it holds no client state.
    static int32_t s_oldId();

    int32_t id = 0;
    // UNDEFINED: common to all modes.
    MMO::Common::World::EGameRules rulesId = MMO::Common::World::EGameRules::UNDEFINED;

    // Takes the next id of the run and the mode of the nearest ancestor
    // that carries a rules object (UNDEFINED without one).
    void RebuildId();
};

}  // namespace MMO::Client::Vantor::World::Objects
