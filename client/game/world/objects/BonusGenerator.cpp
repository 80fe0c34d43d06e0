/*
 * Draws a random bonus id from a type's pool and passes replicated changes on to the pickup and
 * its listeners.
 */
#include "client/game/world/objects/BonusGenerator.h"

#include "client/game/world/objects/LevelEffects.h"
#include "database/rules/BonusDb.h"
#include "engine/core/EngineContext.h"
#include "engine/scene/Scene.h"

namespace MMO::Server::World::Objects {

using namespace Oradun::Engine;
using MMO::DbProxy::StaticData::Bonuses::BonusDb;
using MMO::DbProxy::StaticData::Bonuses::EBonusType;

void BonusGenerator::GenRandomBonus() {
    GenRandomBonus(BonusDb::Instance(), GetScene().Context().Rand());
}

void BonusGenerator::GenRandomBonus(const BonusDb& pools, Random& rand) {
    const std::vector<int32_t>& pool = pools.m_type2bouse.At(static_cast<EBonusType>(bonusType));
    if (pool.empty()) return;
    const int32_t size = static_cast<int32_t>(pool.size());
    // For kHalfEmptyType the range is widened below zero by the pool's size: with 4 entries r runs
    // from -4 to 3, so half of the draws are negative and leave bonusId as it was.
    const int32_t r = rand.Range(bonusType == kHalfEmptyType ? -size : 0, size);
    if (r < 0) return;
    bonusId = pool[static_cast<size_t>(r)];
}

void BonusGenerator::OnPropertyChanged(const std::string& strName) {
    // Without a live view neither branch runs, so onChangeBonus stays silent too.
    SceneObject* view = MMO::Client::Vantor::World::Objects::FindLive(GetScene(), m_view);
    if (!view) return;
    if (strName == "haveBonus")
        view->SetActive(haveBonus);
    else if (strName == "bonusId")
        onChangeBonus.Invoke(bonusId);
}

}  // namespace MMO::Server::World::Objects
