#pragma once
// Game-server events about a level's scene objects and interactors (effects
// such as a shield, heal or speed change attached to items).
#include <cstdint>
#include <optional>
#include <vector>

#include "model/events/Data.h"
#include "model/events/ItemCustomProperties.h"

namespace MMO::Common::Events {

class SceneObjectReplication : public EventRecord<SceneObjectReplication, EDataType::SceneObjectReplication> {
public:
    // Scene object id; -1 marks a compound record whose content is m_compaund.
    int32_t m_id = 0;
    ItemCustomProperties m_properties;  // the object's changed properties
    ItemCustomProperties m_compaund;

    SceneObjectReplication() = default;
    SceneObjectReplication(int32_t id, ItemCustomProperties properties, ItemCustomProperties compaund)
        : m_id(id), m_properties(std::move(properties)), m_compaund(std::move(compaund)) {}
    VORB_RECORD(SceneObjectReplication, m_id, m_properties, m_compaund)
};

class SceneObjectEvent : public EventRecord<SceneObjectEvent, EDataType::SceneObjectEvent> {
public:
    int32_t m_id = 0;
    int32_t m_eventId = 0;  // event number of the object's kind
    ItemCustomProperties m_params;

    SceneObjectEvent() = default;
    SceneObjectEvent(int32_t id, int32_t eventId, ItemCustomProperties params)
        : m_id(id), m_eventId(eventId), m_params(std::move(params)) {}
    VORB_RECORD(SceneObjectEvent, m_id, m_eventId, m_params)
};

class CreateInteractor : public EventRecord<CreateInteractor, EDataType::CreateInteractor> {
public:
    int32_t m_interactorId = 0;  // the interactor's kind (row id)
    int32_t m_instanceId = 0;
    // Item ids of the avatars it applies to; absent applies it to none.
    std::optional<std::vector<int32_t>> m_objects = std::vector<int32_t>();

    CreateInteractor() = default;
    CreateInteractor(int32_t interactorId, int32_t instanceId, std::optional<std::vector<int32_t>> objects)
        : m_interactorId(interactorId), m_instanceId(instanceId), m_objects(std::move(objects)) {}
    VORB_RECORD(CreateInteractor, m_interactorId, m_instanceId, m_objects)
};

class DestroyInteractor : public EventRecord<DestroyInteractor, EDataType::DestroyInteractor> {
public:
    int32_t m_instanceId = 0;

    DestroyInteractor() = default;
    explicit DestroyInteractor(int32_t instanceId) : m_instanceId(instanceId) {}
    VORB_RECORD(DestroyInteractor, m_instanceId)
};

class Sv2Cl_InteractorSynch : public EventRecord<Sv2Cl_InteractorSynch, EDataType::Sv2Cl_InteractorSynch> {
public:
    int32_t item = 0;              // avatar's item id
    int32_t interactorInstId = 0;  // interactor instance
    int32_t message = 0;           // a message to that instance

    Sv2Cl_InteractorSynch() = default;
    Sv2Cl_InteractorSynch(int32_t item_, int32_t interactorInstId_, int32_t message_)
        : item(item_), interactorInstId(interactorInstId_), message(message_) {}
    VORB_RECORD(Sv2Cl_InteractorSynch, item, interactorInstId, message)
};

}  // namespace MMO::Common::Events
