#pragma once
// The reception server's top list, asked at most once per 60 s of game time.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "model/operations/EOpRet.h"

namespace MMO::Common {
class IOperationHandler;
}

namespace MMO::Client::Vantor {

class Rc;

struct TopPlayersItem {
    int32_t pos = 0;
    std::string name;
    int32_t xp = 0;
    int32_t clanId = 0;
    std::string clanName;
};

class TopPlayers {
public:
    // [Units: s] game time that must pass between two requests.
    static constexpr float kUpdatePeriod = 60.0f;

    float m_oldUpdateTime = -9999.0f;  // game time of the last request
    std::vector<TopPlayersItem> m_top;
    TopPlayersItem m_myPos;
    bool Inited = false;
    Oradun::Engine::Event<> onUpdateData{"TopPlayers.onUpdateData"};

    // Asks the server when the window has passed, else raises onUpdateData.
    void TryUpdateData(Rc& rc);
    void OnReciveData(MMO::Common::EOpRet ret);
};

}  // namespace MMO::Client::Vantor
