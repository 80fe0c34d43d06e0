/*
 * Applies server updates to an item and announces them through its events. The state, teleport and
 * move methods store the new values first and invoke the event last, so subscribers can read the
 * item itself. Properties come either as a full set that replaces the table or as a change merged
 * key by key; the typed getters read that table with a fallback.
 */
#include "client/game/Item.h"

#include "client/game/NetGame.h"

namespace MMO::Client::Vantor {

Item::Item(int32_t id, EItemType type, NetGame& game, EAiType aiType)
    : m_game(game), m_id(id), m_type(type), m_aiType(aiType) {}

std::optional<int32_t> Item::AsInt(const PropertyValue& value) {
    if (const auto* v = std::get_if<int32_t>(&value)) return *v;
    return std::nullopt;
}

std::optional<int32_t> Item::IntProperty(const std::string& key) const {
    const auto* v = m_properties.Find(key);
    return v ? AsInt(*v) : std::nullopt;
}

// -1 stands for no team, so a missing or non-integer value stays distinct from team 0.
int32_t Item::Team() const {
    return IntProperty("team").value_or(-1);
}

std::string Item::Name() const {
    const auto* v = m_properties.Find("name");
    if (!v) return {};
    const auto* s = std::get_if<std::string>(v);
    return s ? *s : std::string();
}

int32_t Item::Xp() const {
    return IntProperty("xp").value_or(0);
}
bool Item::IsAiUser() const {
    // Only the presence of an integer counts: "ai" set to 0 still gives true.
    return IntProperty("ai").has_value();
}
bool Item::IsServerAiUser() const {
    return IntProperty("svai").has_value();
}

void Item::OnChangedVehicleStorage(
    const std::shared_ptr<MMO::Common::Events::ItemVehicleStorageInitData>& equip) {
    (void)equip;
    onChangedVehicleStorage.Invoke();
}

bool Item::RequestMove(float, const Vec3&, float, uint8_t) {
    return false;
}
bool Item::RequestLookToPoint(const Vec3&) {
    return false;
}
bool Item::RequestJump() {
    return false;
}

void Item::OnChangeState(EItemStates newState, EItemStates oldState) {
    State = newState;
    StateChanged.Invoke(newState, oldState);
}

void Item::Teleport(const Vec3& position, float rotation) {
    Position = position;
    Rotation = rotation;
    Teleported.Invoke(*this);
}

void Item::Move(const MMO::Common::Events::ItemMoved& record) {
    // PreviousPosition takes the old place before Position is overwritten; Teleport, in contrast,
    // leaves it alone.
    if (!record.m_position) return;
    PreviousPosition = Position;
    Position = *record.m_position;
    Moved.Invoke(*this, record);
}

void Item::LookTo(const Vec3& point) {
    LookingTo.Invoke(*this, point);
}

void Item::OnSetPropertiesFromSv(PropertyTable table, int32_t revision) {
    // With revision 5 held, an own item drops 4 and 5 and takes 6; other items take any revision.
    // The initial -1 lets revision 0 through.
    if (IsMine() && PropertyRevision >= revision) return;
    m_properties = std::move(table);
    PropertyRevision = revision;
    SetProperty.Invoke(*this);
}

void Item::OnChangePropertiesFromSv(const PropertyTable& table, int32_t revision) {
    // The comparison is with the last full set, as a merge does not advance PropertyRevision.
    if (IsMine() && PropertyRevision >= revision) return;
    for (const auto& [key, value] : table) {
        m_properties.Set(key, value);
        PropertyChanged.Invoke(*this, key, value);
        // A value of another kind is ignored like a missing one; the rest
        // of the merge goes on.
        if (key == kAttackCooldownKey) {
            // A value of 1500 gives 1.5. PropertyChanged has already been raised for this key, so
            // its subscribers still see the previous multiplier.
            if (auto ms = AsInt(value)) WeaponReloadMult = static_cast<float>(*ms) / 1000.0f;
        }
    }
}

}  // namespace MMO::Client::Vantor
