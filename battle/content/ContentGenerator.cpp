/*
 * Builds the battle's template, table and graph files as JSON text from the static database rows:
 * GenerateContent returns path and text pairs and writes nothing itself. Small helpers make
 * objects and components, builders such as Robot or Controller assemble them, and put adds the
 * visible parts by folder before it stores the text. ClassifyWeapon and PlaceSlot turn row columns
 * into the choices the builders follow. Parts refer to each other by object name or path, so a
 * renamed object must be renamed wherever a field names it. A bad id or slot type throws
 * ContentError and returns nothing.
 */
#include "battle/content/ContentGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "database/ContentRows.h"
#include "database/Data.h"

namespace Battle::Content {

namespace {

using namespace MMO::DbProxy::StaticData;
using J = nlohmann::ordered_json;

// Ids index the tables directly: a larger id would make a huge table out of
// one bad row.
constexpr int64_t kMaxId = 100'000;

// Slot types (weapon_slot_type rows) and bullet vocabulary.
constexpr int kSlotAuto = 0, kSlotPistol = 1, kSlotMelee = 2, kSlotGrenade = 3, kSlotArmorHead = 4,
              kSlotArmorBody = 5, kSlotModule = 6, kSlotUpMidle = 8;
constexpr int kBulletSimple = 1, kBulletMine = 2, kBulletRay = 3;
// Compared with bullet.trajectory_id. A row without one reads 0, which matches none of these and
// flies as a plain bullet.
constexpr int kTrajectoryHoming = 1, kTrajectoryGrenate = 4, kTrajectoryMlrs = 5;
// Compared with weapon.weapon_type_id, where a missing value reads 1 and so matches none of the
// three.
constexpr int kWeaponVulcan = 2, kWeaponGuided = 3, kWeaponPassive = 4;
// EWeaponFilterType.
constexpr int kFilterPistol = 0, kFilterRifle = 2, kFilterShotgun = 3, kFilterMelee = 5, kFilterGrenade = 6;

// Scenery for rays (0, 8, 31), shields and robot hit boxes; the local
// player's hit boxes (21) are added at run time for everybody else's shots.
const std::array<int, 5> kShotLayers = {0, 8, kShieldLayer, kHitBoxLayer, 31};
// What a foot's ground ray stands on.
const std::array<int, 3> kGroundLayers = {0, 8, 31};

// A column can be missing in two ways, a null pointer or a stored NULL; both come out as nullopt.
std::optional<int64_t> Opt(const VInt& v) {
    if (!v || v->IsNull()) return std::nullopt;
    return v->Value();
}
int64_t IntOr(const VInt& v, int64_t fallback) {
    return Opt(v).value_or(fallback);
}
float FloatOr(const VFloat& v, float fallback) {
    return v && !v->IsNull() ? v->Value() : fallback;
}
// Three checks, as the string inside a non-null column may itself be a null pointer; each gap
// reads as an empty string.
std::string Text(const VString& v) {
    return v && !v->IsNull() && v->Value() ? *v->Value() : std::string();
}

// Row floats are written to four places, so 0.8f reads 0.8 and not its
// binary expansion.
double Round(double v) {
    return std::round(v * 10000.0) / 10000.0;
}

template <class Row>
int64_t KeyOf(const Row& row, const char* table) {
    const auto id = Opt(row.id);
    if (!id) throw ContentError(std::string(table) + ": a row without an id");
    // Id 0 is accepted. The range is checked here, for each row read through ById, because Indexed
    // later makes a list as long as the largest id.
    if (*id < 0 || *id > kMaxId)
        throw ContentError(std::string(table) + ": id " + std::to_string(*id) + " outside 0.." +
                           std::to_string(kMaxId));
    return *id;
}

// Rows by id, in id order.
template <class Row>
std::map<int64_t, std::shared_ptr<const Row>> ById(const Table<Row>& table, const char* name) {
    std::map<int64_t, std::shared_ptr<const Row>> out;
    if (!table) return out;
    // The key is the row's own id, not the table's; null rows are skipped, and of two rows with
    // one id emplace keeps the first met.
    for (const auto& [key, row] : *table)
        if (row) out.emplace(KeyOf(*row, name), row);
    return out;
}

std::string Id(int64_t id) {
    return std::to_string(id);
}
// Paths carry no extension, since templates name each other this way; put adds ".json" for the
// file alone.
std::string Path(std::string_view rel) {
    return std::string(kRoot) + "/" + std::string(rel);
}

// Each number goes through Round, so the sizes, positions and colours made here have at most four
// decimals.
J Vec(double x, double y, double z) {
    return J::array({Round(x), Round(y), Round(z)});
}
J Layers(const auto& layers) {
    J a = J::array();
    for (int l : layers) a.push_back(l);
    return a;
}
// A layer list as the 32-bit mask a template field holds (bit n = layer n).
int32_t LayerMaskValue(const auto& layers) {
    // Unsigned, so bit 31 can be set: layers 0, 8 and 31 give 0x80000101, which as int32_t is
    // -2147483391.
    uint32_t mask = 0;
    for (int l : layers) mask |= uint32_t(1) << l;
    return int32_t(mask);
}
J Comp(const char* type, J fields = J::object()) {
    J c = {{"type", type}};
    // An empty field list is left out of the text, so a bare component is just its type.
    if (!fields.empty()) c["fields"] = std::move(fields);
    return c;
}
J Obj(const std::string& name, int layer = 0, std::optional<J> position = std::nullopt) {
    J o = {{"name", name}};
    // Layer 0 and a missing position are not written; a position of zeros that was passed in is.
    if (layer) o["layer"] = layer;
    if (position) o["position"] = std::move(*position);
    return o;
}
void Add(J& parent, const char* key, J value) {
    // The array is made on first use, so an object without children or components has no such key.
    // The value is moved in: later changes to its source do not reach the tree.
    if (!parent.contains(key)) parent[key] = J::array();
    parent[key].push_back(std::move(value));
}
J HitBox(EChunks chunk, J size) {
    // The name must equal HitBoxName(chunk), which Robot and Turret list in m_hitBoxes; the layer
    // is one of kShotLayers, so shots meet it.
    J o = Obj("HitBox." + std::string(ChunkName(chunk)), kHitBoxLayer);
    Add(o, "components", Comp("BoxCollider", {{"size", std::move(size)}}));
    // What a ray reports it hit.
    Add(o, "components", Comp("HitBox", {{"m_chunkType", int32_t(chunk)}}));
    return o;
}
J Particles(const std::string& name, std::optional<J> position = std::nullopt) {
    J o = Obj(name, 0, std::move(position));
    Add(o, "components", Comp("ParticleSystemComponent"));
    return o;
}
J Pooled(const std::string& name, double autoRelease) {
    J o = Obj(name);
    Add(o, "components", Comp("ObjectInPool", {{"m_fAvtoDeleteTime", Round(autoRelease)}}));
    return o;
}

// --- robots -------------------------------------------------------------------------

// Body and tower sizes of every stand-in robot. [Units: wu]
constexpr double kHipHeight = 1.2, kBodyHeight = 1.5, kTowerHeight = 0.5, kLegSpread = 0.5, kBoneLength = 0.6;

J Leg(bool right) {
    const std::string side = right ? "R" : "L";
    const double x = right ? kLegSpread : -kLegSpread;
    // The bones hang under the hip with the knee 0.15 out along z: 1.2 - 0.6 - 0.6 puts the foot
    // at height 0 and z 0, where Robot places the matching Ground object.
    J hip = Obj("Leg" + side, kShownPartLayer, Vec(x, kHipHeight, 0));
    J thigh = Obj("Leg" + side + ".Thigh", kShownPartLayer, Vec(0, 0, 0));
    J shin = Obj("Leg" + side + ".Shin", kShownPartLayer, Vec(0, -kBoneLength, 0.15));
    J foot = Obj("Leg" + side + ".Foot", kShownPartLayer, Vec(0, -kBoneLength, -0.15));
    // Thigh and shin reach for the ground target; the chain's root is the hip.
    Add(foot, "components", Comp("FastIKFabric", {{"ChainLength", 2}, {"Target", "Ground" + side}}));
    // Put together from the foot up: each part is moved into its parent, so anything a part needs
    // must be added before that move.
    Add(shin, "children", HitBox(EChunks::LEGS, Vec(0.35, 1.2, 0.35)));
    Add(shin, "children", std::move(foot));
    Add(thigh, "children", std::move(shin));
    Add(hip, "children", std::move(thigh));
    return hip;
}

// The walk cycle's footfalls: the right foot within (left, right), the left after right.
constexpr double kFootfallLeft = 0.1, kFootfallRight = 0.6;

// The names a robot visual finds its parts by, comma-separated.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
}
std::string HitBoxName(EChunks chunk) {
    return "HitBox." + std::string(ChunkName(chunk));
}

// Used twice, in the robot's template and in its Export/Robots row, so the two agree.
constexpr double kTraceDist = 3.0, kBodyRotationSpeed = 0.7, kTowerRotationSpeed = 1.5;

// The tree is the root, Body under it, Tower under Body and the slot mounts under Tower, with legs
// and ground points at the root. The slots are walked twice: first to collect the names TankView
// lists, then to make the mounts with those names.
J Robot(const std::string& name, const std::vector<std::shared_ptr<const vehicle_slots>>& slots) {
    J root = Obj(name);
    std::vector<std::string> aimBones,
        hitBoxes = {HitBoxName(EChunks::TOWER), HitBoxName(EChunks::BODY), HitBoxName(EChunks::LEGS)};
    for (const auto& slot : slots) {
        const SlotPlacement p = PlaceSlot(*slot);
        // The weapons that point at the look point; modules and armour do not.
        if (p.chunk != kNoChunk && p.chunk != EChunks::WEAPON_MODULE)
            aimBones.push_back("Slot" + Id(KeyOf(*slot, "vehicle_slots")));
        // Several slots may share a chunk, such as a pistol and a melee slot on the same arm, so
        // each hit box name is listed once.
        if (p.chunk != kNoChunk &&
            std::find(hitBoxes.begin(), hitBoxes.end(), HitBoxName(p.chunk)) == hitBoxes.end())
            hitBoxes.push_back(HitBoxName(p.chunk));
    }
    Add(root, "components",
        Comp("TankView", {{"m_body", "Body"},
                          {"m_bodyRenderer", "Body"},
                          {"m_effectBone", "EffectBone"},
                          {"m_towerIK", "Tower"},
                          {"m_aimBones", JoinNames(aimBones)},
                          {"m_bodyView", "Body,LegL,LegR"},
                          {"m_footBones", "LegL.Foot,LegR.Foot"},
                          {"m_hitBoxes", JoinNames(hitBoxes)},
                          {"m_deathEffect", Path("Effects/Death")},
                          {"m_animatorController", Path("Animators/Robot")},
                          {"m_bodyRotationSpeed", kBodyRotationSpeed},
                          {"m_towerRotationSpeed", kTowerRotationSpeed}}));
    Add(root, "components", Comp("AnimatorComponent"));
    // RoboIK finds the feet through the names Leg gives them, and the ground points through those
    // made in the loop at the end.
    Add(root, "components",
        Comp("RoboIK", {{"m_leftGround", "GroundL"},
                        {"m_rightGround", "GroundR"},
                        {"m_leftGroundTracePoint", "GroundTraceL"},
                        {"m_rightGroundTracePoint", "GroundTraceR"},
                        {"m_traceDist", kTraceDist},
                        {"m_traceMask", LayerMaskValue(kGroundLayers)},
                        {"m_footL", "LegL.Foot"},
                        {"m_footR", "LegR.Foot"},
                        {"m_footAddAngleL", 0.0},
                        {"m_footAddAngleR", 0.0},
                        {"m_leftFoot", "LegL.Foot"},
                        {"m_rightFoot", "LegR.Foot"}}));
    Add(root, "components",
        Comp("RoboAnimationEffects", {{"m_legLandingEffectPref", Path("Effects/FootDust")},
                                      {"m_Leg_R", "LegR.Foot"},
                                      {"m_Leg_L", "LegL.Foot"},
                                      {"m_leg_R_time", kFootfallRight},
                                      {"m_leg_L_time", kFootfallLeft}}));
    J body = Obj("Body", kShownPartLayer, Vec(0, kBodyHeight, 0));
    J tower = Obj("Tower", kShownPartLayer, Vec(0, kTowerHeight, 0));
    for (const auto& slot : slots) {
        const SlotPlacement p = PlaceSlot(*slot);
        // The mount's name repeats the "Slot" + id form collected in aimBones above. A slot
        // without a visual still gets its mount, on the hidden layer.
        J mount = Obj("Slot" + Id(KeyOf(*slot, "vehicle_slots")),
                      p.visual ? kShownPartLayer : kHiddenPartLayer, Vec(p.x, p.y, p.z));
        Add(mount, "components",
            Comp("WeaponSlot", {{"m_slotId", int32_t(KeyOf(*slot, "vehicle_slots"))},
                                {"m_visual", p.visual},
                                {"m_isRight", p.isRight}}));
        if (p.chunk != kNoChunk) Add(mount, "children", HitBox(p.chunk, Vec(0.5, 0.5, 0.8)));
        Add(tower, "children", std::move(mount));
    }
    Add(tower, "children", HitBox(EChunks::TOWER, Vec(1.2, 0.8, 1.2)));
    Add(body, "children", std::move(tower));
    Add(body, "children", Obj("EffectBone", kShownPartLayer, Vec(0, 0.2, 0)));
    // RobotLook draws the body and tower with the same sizes as these boxes; change one alone and
    // shots no longer meet what is seen.
    Add(body, "children", HitBox(EChunks::BODY, Vec(1.4, 1.0, 1.4)));
    Add(root, "children", std::move(body));
    for (bool right : {false, true}) {
        const std::string side = right ? "R" : "L";
        const double x = right ? kLegSpread : -kLegSpread;
        Add(root, "children", Leg(right));
        Add(root, "children", Obj("Ground" + side, 0, Vec(x, 0, 0)));
        // The trace starts at hip height, so 3.0 of ray reaches 1.8 below the robot's root and can
        // find ground lower than it stands on.
        Add(root, "children", Obj("GroundTrace" + side, 0, Vec(x, kHipHeight, 0)));
    }
    return root;
}

// The fixed relative of Robot: no legs, animator or RoboIK, and a single mount with slot id 0 that
// is its only aim bone. Its boxes are smaller, and RobotLook draws those sizes for id 0.
J Turret() {
    J root = Obj("Turret");
    Add(root, "components",
        Comp("TankView", {{"m_body", "Body"},
                          {"m_bodyRenderer", "Body"},
                          {"m_effectBone", "EffectBone"},
                          {"m_towerIK", "Tower"},
                          {"m_aimBones", "Slot0"},
                          {"m_bodyView", "Body"},
                          {"m_hitBoxes", JoinNames({HitBoxName(EChunks::TOWER), HitBoxName(EChunks::BODY)})},
                          {"m_deathEffect", Path("Effects/Death")}}));
    J body = Obj("Body", kShownPartLayer, Vec(0, 0.8, 0));
    J tower = Obj("Tower", kShownPartLayer, Vec(0, 0.6, 0));
    J mount = Obj("Slot0", kShownPartLayer, Vec(0, 0, 0.4));
    Add(mount, "components", Comp("WeaponSlot", {{"m_slotId", 0}, {"m_visual", true}, {"m_isRight", false}}));
    Add(tower, "children", std::move(mount));
    Add(tower, "children", HitBox(EChunks::TOWER, Vec(0.9, 0.6, 0.9)));
    Add(body, "children", std::move(tower));
    Add(body, "children", Obj("EffectBone", kShownPartLayer, Vec(0, 0.2, 0)));
    Add(body, "children", HitBox(EChunks::BODY, Vec(1.2, 0.8, 1.2)));
    Add(root, "children", std::move(body));
    return root;
}

// --- animation graphs ---------------------------------------------------------------

J Param(const char* name, const char* type, double value = 0) {
    J p = {{"name", name}, {"type", type}};
    // A Bool gets a JSON true or false, a number type the number, and a Trigger no default, as it
    // is an event and not a stored value.
    if (std::string_view(type) == "Bool")
        p["default"] = value != 0;
    else if (std::string_view(type) != "Trigger")
        p["default"] = value;
    return p;
}
J Key(double time, double value) {
    // Zero tangents make the curve flat at each key, so it eases from one value to the next
    // without overshoot.
    return {{"time", time}, {"value", value}, {"inTangent", 0}, {"outTangent", 0}};
}
J Curve(const char* parameter, std::initializer_list<std::pair<double, double>> keys) {
    J k = J::array();
    for (const auto& [t, v] : keys) k.push_back(Key(t, v));
    return {{"parameter", parameter}, {"keys", std::move(k)}};
}
J Cond(const char* parameter, const char* mode, std::optional<double> threshold = std::nullopt) {
    J c = {{"parameter", parameter}, {"mode", mode}};
    // If and IfNot test a Bool and pass no threshold; Greater, Less and Equals need one.
    if (threshold) c["threshold"] = *threshold;
    return c;
}
J Transition(const char* from, const char* to, J conditions) {
    return {{"from", from}, {"to", to}, {"conditions", std::move(conditions)}};
}

// Death is reached from any state, and Fly from Idle or Walk only; Rotate, Fly and Death all lead
// back through Idle.
J RobotGraph() {
    // Grounded_b and SpeedMult_f start at 1, so a robot counts as grounded and at normal speed
    // until something sets them.
    J params =
        J::array({Param("Speed_f", "Float"), Param("Death", "Bool"), Param("Shoot_b", "Bool"),
                  Param("Reload_b", "Bool"), Param("WeaponType_int", "Int"), Param("Grounded_b", "Bool", 1),
                  Param("BulletSpawn", "Trigger"), Param("Fly_b", "Bool"), Param("RollAngle_f", "Float"),
                  Param("SpeedMult_f", "Float", 1), Param("RotationState_b", "Bool"),
                  Param("IK_left_foot", "Float"), Param("IK_right_foot", "Float")});
    // The feet take the ground in turn: the right one around the right
    // footfall (0.1..0.6 of the cycle), the left one after it.
    J walk = {{"name", "Walk"},
              {"length", 1.0},
              {"loop", true},
              {"curves", J::array({Curve("IK_right_foot", {{0, 0}, {0.35, 1}, {0.6, 0}}),
                                   Curve("IK_left_foot", {{0.6, 0}, {0.85, 1}, {1, 0}}),
                                   Curve("SpeedMult_f", {{0, 1}, {1, 1}})})}};
    J clips = J::array({{{"name", "Idle"}, {"length", 1.0}, {"loop", true}},
                        std::move(walk),
                        {{"name", "Death"}, {"length", 1.0}, {"loop", false}}});
    // Rotate plays the Walk clip, so the feet step while the robot turns on the spot, and both
    // carry RoboAnimProxy; Fly has no clip of its own.
    J states = J::array({{{"name", "Idle"}, {"clip", "Idle"}},
                         {{"name", "Walk"}, {"clip", "Walk"}, {"behaviours", J::array({"RoboAnimProxy"})}},
                         {{"name", "Rotate"}, {"clip", "Walk"}, {"behaviours", J::array({"RoboAnimProxy"})}},
                         {{"name", "Fly"}},
                         {{"name", "Death"}, {"clip", "Death"}}});
    // At a Speed_f of exactly 0.1 neither Greater nor Less holds, so the robot stays in the state
    // it is in.
    J transitions = J::array({Transition("Idle", "Walk", J::array({Cond("Speed_f", "Greater", 0.1)})),
                              Transition("Walk", "Idle", J::array({Cond("Speed_f", "Less", 0.1)})),
                              Transition("Idle", "Rotate", J::array({Cond("RotationState_b", "If")})),
                              Transition("Rotate", "Idle", J::array({Cond("RotationState_b", "IfNot")})),
                              Transition("Idle", "Fly", J::array({Cond("Fly_b", "If")})),
                              Transition("Walk", "Fly", J::array({Cond("Fly_b", "If")})),
                              Transition("Fly", "Idle", J::array({Cond("Fly_b", "IfNot")})),
                              Transition("Death", "Idle", J::array({Cond("Death", "IfNot")}))});
    // canTransitionToSelf is false because Death stays true while the robot lies dead: otherwise
    // the any-state transition could start the clip over and over.
    J base = {{"name", "Base"},
              {"weight", 1},
              {"defaultState", "Idle"},
              {"states", std::move(states)},
              {"anyState", J::array({{{"to", "Death"},
                                      {"canTransitionToSelf", false},
                                      {"conditions", J::array({Cond("Death", "If")})}}})},
              {"transitions", std::move(transitions)}};
    // Layer 1 is the upper body, weighted off while dead.
    J upper = {
        {"name", "Upper"}, {"weight", 1}, {"defaultState", "Aim"}, {"states", J::array({{{"name", "Aim"}}})}};
    return {
        {"parameters", std::move(params)}, {"clips", std::move(clips)}, {"layers", J::array({base, upper})}};
}

J WeaponGraph() {
    J params = J::array({Param("State", "Int"), Param("Cooldown", "Float"), Param("CastBullet", "Trigger"),
                         Param("IsOpen", "Bool")});
    J states = J::array({{{"name", "Idle"}}, {{"name", "Fire"}}, {{"name", "Reload"}}});
    // State 0 is Idle, 1 Fire and 2 Reload; each pair of states has a direct way both ways, so a
    // change of State takes one transition.
    J transitions = J::array({Transition("Idle", "Fire", J::array({Cond("State", "Equals", 1)})),
                              Transition("Idle", "Reload", J::array({Cond("State", "Equals", 2)})),
                              Transition("Fire", "Idle", J::array({Cond("State", "Equals", 0)})),
                              Transition("Fire", "Reload", J::array({Cond("State", "Equals", 2)})),
                              Transition("Reload", "Idle", J::array({Cond("State", "Equals", 0)})),
                              Transition("Reload", "Fire", J::array({Cond("State", "Equals", 1)}))});
    J base = {{"name", "Base"},
              {"weight", 1},
              {"defaultState", "Idle"},
              {"states", std::move(states)},
              {"transitions", std::move(transitions)}};
    return {{"parameters", std::move(params)}, {"layers", J::array({base})}};
}

// --- weapons ------------------------------------------------------------------------

J ScatterPattern();

// The pattern of ScatterPattern as the scatter component's text "x:y,...".
std::string ScatterPointsText() {
    // dump writes the doubles in short form with a decimal, so the text starts
    // "0.0:0.0,0.0:0.2,0.1:0.4".
    std::string text;
    for (const auto& xy : ScatterPattern()) {
        if (!text.empty()) text += ",";
        text += xy.at(0).dump() + ":" + xy.at(1).dump();
    }
    return text;
}

// The controller's component (its class) with the fields of its Export row,
// and for a pattern weapon the scatter controller before it.
J ControllerComponents(const WeaponKind& kind, const J& settings) {
    // Reads settings, the weapon's Export row, which must already be filled in when this runs; a
    // key not yet set is simply not copied.
    J list = J::array();
    if (kind.scatter == "Pattern")
        list.push_back(Comp("ScatterController", {{"m_points", ScatterPointsText()},
                                                  {"m_pointsZ", 1.0},
                                                  {"m_pointsProgressReturnTime", 0.2},
                                                  {"m_randomErrorNotAIM", 0.05},
                                                  {"m_moveRandomError", 0.3},
                                                  {"m_cameraRecoil", 1.0}}));
    J fields = {{"m_shootType", int32_t(kind.shootType)},
                {"m_weaponFilterType", kind.filterType},
                {"m_rayLayerMask", LayerMaskValue(kShotLayers)}};
    // An empty path means no such effect or targeting module, and the field is then left out of
    // the template instead of written empty.
    for (const char* key : {"m_fireEffect", "m_shootDelayEffectPref", "m_targetingPref"})
        if (settings.contains(key) && !settings.at(key).get<std::string>().empty())
            fields[key] = settings.at(key);
    if (kind.controllerClass != "WeaponController") {
        if (settings.contains("m_spawnEffectPref"))
            fields["m_spawnEffectPref"] = settings.at("m_spawnEffectPref");
        // MLRS and Patriot launchers fire from four points; the names are those Controller gives
        // its children for the same classes.
        fields["m_spawnPoints"] = "LaunchPoint0,LaunchPoint1,LaunchPoint2,LaunchPoint3";
    }
    list.push_back(Comp(kind.controllerClass.c_str(), std::move(fields)));
    return list;
}

// The module's component with the fields of its Export row.
J TargetingTemplate(const std::string& name, const J& row) {
    J fields = J::object();
    for (const auto& [key, value] : row.items()) {
        if (key == "class") continue;
        // The row lists layers by number but the component's field is a bit mask, so this one
        // field is converted: a list of layer 8 alone becomes 256.
        fields[key] = key == "m_layerMask" ? J(LayerMaskValue(value.get<std::vector<int>>())) : value;
    }
    J root = Obj(name);
    Add(root, "components", Comp(row.at("class").get<std::string>().c_str(), std::move(fields)));
    return root;
}

J Controller(const std::string& name, const WeaponKind& kind, const J& settings) {
    J root = Obj(name);
    root["components"] = ControllerComponents(kind, settings);
    Add(root, "children", Obj("BulletSpawn", 0, Vec(0, 0, 0.9)));
    // i % 2 picks the side and i < 2 the height, so points 0 to 3 are upper left, upper right,
    // lower left and lower right, 0.15 from the axis each way.
    if (kind.controllerClass != "WeaponController")
        for (int i = 0; i < 4; ++i)
            Add(root, "children",
                Obj("LaunchPoint" + Id(i), 0, Vec(i % 2 ? 0.15 : -0.15, i < 2 ? 0.15 : -0.15, 0.5)));
    return root;
}

J WeaponViewTemplate(const std::string& name) {
    J root = Obj(name, kShownPartLayer);
    Add(root, "components", Comp("WeaponView", {{"m_bulletSpawnPoint", "Muzzle"}}));
    Add(root, "components", Comp("AnimatorComponent"));
    J barrel = Obj("Barrel", kShownPartLayer, Vec(0, 0, 0.4));
    // The barrel's 0.4 plus 0.5 puts the muzzle at z 0.9, where Controller has its BulletSpawn.
    Add(barrel, "children", Obj("Muzzle", kShownPartLayer, Vec(0, 0, 0.5)));
    Add(root, "children", std::move(barrel));
    return root;
}

// A fixed recoil walk for the pattern scatter: up, then side to side.
J ScatterPattern() {
    J p = J::array();
    const double pts[][2] = {{0, 0}, {0, 0.2}, {0.1, 0.4}, {-0.1, 0.5}, {0.15, 0.6}, {-0.15, 0.6}};
    // Used for the Export row's m_pattern and, as text, for the ScatterController, so both follow
    // one list.
    for (const auto& xy : pts) p.push_back(J::array({xy[0], xy[1]}));
    return p;
}

// --- projectiles --------------------------------------------------------------------

std::string BulletClass(const bullet& b) {
    // Goes by trajectory alone, with the same pairs that ClassifyWeapon uses for launchers; keep
    // the two in step, so that a Patriot launcher meets a BulletPatriot.
    const int64_t trajectory = IntOr(b.trajectory_id, 0);
    if (trajectory == kTrajectoryGrenate || trajectory == kTrajectoryMlrs) return "BulletMLRS";
    if (trajectory == kTrajectoryHoming) return "BulletPatriot";
    return "Bullet";
}

J Projectile(const std::string& name, const bullet& b) {
    // A life of 3 s with 1 s of random spread gives 3 + 1 + 2 = 6 s. A negative spread counts as
    // 0, and without a life time the release time is 0.
    const float life = FloatOr(b.life_time, 0);
    // The item's removal releases a projectile; the auto-release is the
    // bound for one whose removal never comes.
    J root = Pooled(name, life > 0 ? life + std::max(0.0f, FloatOr(b.life_time_random, 0)) + 2.0 : 0.0);
    // The Rigidbody also tells ProjectileLook that this is a rocket, so the look depends on this
    // component.
    if (BulletClass(b) != "Bullet") {
        Add(root, "components",
            Comp("Rigidbody", {{"mass", 1.0}, {"isKinematic", false}, {"useGravity", false}}));
        Add(root, "components", Comp("SphereCollider", {{"radius", 0.25}}));
    }
    Add(root, "children", Particles("View"));
    Add(root, "children", Particles("Trail", Vec(0, 0, -0.3)));
    return root;
}

// --- interactors, effects, camera -----------------------------------------------------

constexpr int kInteractorShield = 2;

J InteractorTemplate(const std::string& name, int64_t id) {
    J root = Obj(name);
    Add(root, "children", Particles("StartEffect"));
    Add(root, "children", Particles("Loop"));
    // Only this interactor has a collider; its layer is in kShotLayers, so the 2.5 sphere is there
    // for shots to hit.
    if (id == kInteractorShield) {
        J shield = Obj("Shield", kShieldLayer);
        Add(shield, "components", Comp("SphereCollider", {{"radius", 2.5}}));
        Add(root, "children", std::move(shield));
    }
    return root;
}

J Effect(const std::string& name, double autoRelease) {
    J root = Pooled(name, autoRelease);
    Add(root, "components", Comp("ParticleSystemComponent"));
    return root;
}

J Camera() {
    J root = Obj("BattleCamera");
    J pivot = Obj("Pivot", 0, Vec(0, 2.0, 0));
    // Pivot and camera add up to 3.5 above the root and 6 behind it.
    Add(pivot, "children", Obj("Camera", 0, Vec(0, 1.5, -6.0)));
    Add(root, "children", std::move(pivot));
    return root;
}

// --- looks: what the renderer draws of the templates -------------------------------
//
// Primitive meshes with built-in materials on the parts (engine/render's
// template fields) and particle settings on the effects; added to a
// template after it is made, by the template's folder.

J Mesh(const char* shape, J size, J color, J center, const char* material = "Lit") {
    return Comp("MeshRenderer", {{"mesh", shape},
                                 {"size", std::move(size)},
                                 {"center", std::move(center)},
                                 {"material", material},
                                 {"color", std::move(color)}});
}

// The looks below fill this by position, without names, so a field added in the middle would shift
// each value after it.
struct ParticleLook {
    const char* material;  // "Glow" adds, "Particles" blends over
    double r, g, b, alpha;
    int burst;    // at time 0; 0 for none
    double rate;  // per second; 0 for none
    double radius, speed, life, size;
    bool loop;
};

void SetParticles(J& object, const ParticleLook& l) {
    // maxParticles leaves room for the burst, twice what the rate keeps alive, and 8 spare: a
    // bullet trail has 0 + 120 * 0.15 * 2 + 8 = 44. The cap is 200.
    J fields = {{"playOnAwake", true},
                {"duration", 1.0},
                {"loop", l.loop},
                {"startLifetime", l.life},
                {"startSpeed", l.speed},
                {"startSize", l.size},
                {"startColor", Vec(l.r, l.g, l.b)},
                {"startAlpha", l.alpha},
                {"maxParticles", int32_t(std::min(200.0, l.burst + l.rate * l.life * 2 + 8))},
                {"rateOverTime", l.rate}};
    if (l.burst > 0) fields["burstCount"] = l.burst;
    if (l.radius > 0) fields["shapeRadius"] = l.radius;
    // Writes over the fields of the particle component made earlier, then adds the renderer in
    // white, so the tint comes from startColor alone.
    for (J& c : object["components"])
        if (c["type"] == "ParticleSystemComponent") c["fields"] = fields;
    Add(object, "components",
        Comp("ParticleSystemRenderer", {{"material", l.material}, {"color", Vec(1, 1, 1)}}));
}

J* Child(J& object, const std::string& name) {
    // Looks at direct children only. The pointer leads into the parent's array and may be lost
    // when a child is added to it.
    if (!object.contains("children")) return nullptr;
    for (J& c : object["children"])
        if (c["name"] == name) return &c;
    return nullptr;
}

// Robot colours by vehicle id; the legs are the same dark grey on all.
void RobotLook(J& node, int64_t id) {
    static constexpr double kPaint[][3] = {
        {0.56, 0.60, 0.66}, {0.52, 0.57, 0.36}, {0.70, 0.60, 0.42}, {0.46, 0.50, 0.62}, {0.62, 0.44, 0.40}};
    // Five paints taken in turn by id, so vehicles 2 and 7 look alike.
    const auto& p = kPaint[size_t(id) % std::size(kPaint)];
    const std::string name = node.value("name", "");
    const bool turret = id == 0;
    if (name == "Body") {
        Add(node, "components",
            Mesh("Box", turret ? Vec(1.2, 0.8, 1.2) : Vec(1.4, 1.0, 1.4), Vec(p[0], p[1], p[2]),
                 Vec(0, 0, 0)));
    } else if (name == "Tower") {
        // The factor lightens the tower against the body: 0.70 becomes 0.805.
        Add(node, "components",
            Mesh("Box", turret ? Vec(0.9, 0.6, 0.9) : Vec(1.2, 0.8, 1.2),
                 Vec(p[0] * 1.15, p[1] * 1.15, p[2] * 1.15), Vec(0, 0, 0)));
    } else if (name.ends_with(".Thigh")) {
        // The centre is the middle of the bone, half of (0, -0.6, 0.15), and 0.7 is a little over
        // its 0.62 length, so thigh and shin overlap at the knee.
        Add(node, "components",
            Mesh("Cylinder", Vec(0.32, 0.7, 0.32), Vec(0.32, 0.33, 0.36), Vec(0, -0.3, 0.075)));
    } else if (name.ends_with(".Shin")) {
        Add(node, "components",
            Mesh("Cylinder", Vec(0.28, 0.7, 0.28), Vec(0.32, 0.33, 0.36), Vec(0, -0.3, -0.075)));
    } else if (name.ends_with(".Foot")) {
        // 0.08 is half the height, so the sole lies at the foot bone's own level.
        Add(node, "components",
            Mesh("Box", Vec(0.45, 0.16, 0.75), Vec(0.24, 0.25, 0.27), Vec(0, 0.08, 0.12)));
    }
    // Walks the whole tree, so mounts and hit boxes pass through too; a name that matches none of
    // the tests gets nothing.
    if (node.contains("children"))
        for (J& c : node["children"]) RobotLook(c, id);
}

void WeaponViewLook(J& root) {
    Add(root, "components", Mesh("Box", Vec(0.32, 0.32, 0.6), Vec(0.22, 0.23, 0.25), Vec(0, 0, 0.1)));
    // At 0.7 long around z 0.15 the barrel ends at 0.5, where the Muzzle is.
    if (J* barrel = Child(root, "Barrel"))
        Add(*barrel, "components", Mesh("Box", Vec(0.12, 0.12, 0.7), Vec(0.15, 0.15, 0.16), Vec(0, 0, 0.15)));
}

// Rockets (the projectiles that fly by physics) are lit bodies with a
// flame trail; bullets glow with a short one.
void ProjectileLook(J& root) {
    bool rocket = false;
    for (const J& c : root["components"]) rocket = rocket || c["type"] == "Rigidbody";
    if (J* view = Child(root, "View")) {
        Add(*view, "components",
            rocket ? Mesh("Box", Vec(0.35, 0.35, 1.1), Vec(0.72, 0.72, 0.74), Vec(0, 0, 0))
                   : Mesh("Box", Vec(0.3, 0.3, 1.4), Vec(1.0, 0.85, 0.3), Vec(0, 0, 0), "Unlit"));
    }
    if (J* trail = Child(root, "Trail")) {
        SetParticles(*trail, rocket
                                 ? ParticleLook{"Glow", 1.0, 0.5, 0.15, 0.9, 0, 60, 0.05, 0, 0.5, 0.45, true}
                                 : ParticleLook{"Glow", 1.0, 0.8, 0.3, 0.8, 0, 120, 0, 0, 0.15, 0.3, true});
    }
}

void InteractorLook(J& root) {
    // StartEffect is a single burst of 30 with no rate; Loop is the reverse, a steady 12 a second
    // that repeats.
    if (J* start = Child(root, "StartEffect"))
        SetParticles(*start, {"Glow", 0.3, 0.85, 1.0, 0.9, 30, 0, 0.8, 2.0, 0.6, 0.5, false});
    if (J* loop = Child(root, "Loop"))
        SetParticles(*loop, {"Particles", 0.3, 0.85, 1.0, 0.6, 0, 12, 1.2, 0.3, 1.0, 0.3, true});
}

void EffectLook(J& root, const std::string& name) {
    static const std::map<std::string, ParticleLook> kLooks = {
        {"Death", {"Glow", 1.0, 0.4, 0.1, 1.0, 60, 0, 1.0, 4.0, 1.5, 1.2, false}},
        {"Explosion", {"Glow", 1.0, 0.45, 0.1, 0.5, 40, 0, 0.6, 3.0, 0.8, 1.0, false}},
        {"Fire", {"Particles", 1.0, 0.85, 0.35, 0.9, 6, 0, 0.1, 1.5, 0.12, 0.5, false}},
        {"FootDust", {"Particles", 0.55, 0.48, 0.38, 0.5, 6, 0, 0.2, 0.8, 0.6, 0.4, false}},
        {"Ground", {"Particles", 0.45, 0.38, 0.28, 0.7, 10, 0, 0.3, 2.0, 0.7, 0.35, false}},
        {"Hit", {"Glow", 1.0, 0.95, 0.7, 1.0, 10, 0, 0.1, 3.0, 0.25, 0.25, false}},
        {"HitBody", {"Glow", 1.0, 0.7, 0.3, 1.0, 12, 0, 0.15, 3.0, 0.3, 0.3, false}},
        {"HitHead", {"Glow", 1.0, 1.0, 1.0, 1.0, 16, 0, 0.15, 3.5, 0.3, 0.35, false}},
        {"Launch", {"Particles", 0.8, 0.8, 0.8, 0.6, 12, 0, 0.15, 2.0, 0.4, 0.5, false}},
        {"ShootDelay", {"Glow", 0.5, 0.7, 1.0, 0.8, 0, 20, 0.2, 0.5, 0.3, 0.2, true}},
        {"InteractorStart", {"Glow", 0.3, 0.85, 1.0, 0.9, 30, 0, 1.0, 2.0, 0.8, 0.5, false}}};
    // The keys are the names in GenerateContent's effects list. An effect added there without an
    // entry here keeps bare particles: no settings and no renderer.
    if (auto it = kLooks.find(name); it != kLooks.end()) SetParticles(root, it->second);
}

// The template at rel with its looks.
J WithLooks(const std::string& rel, J j) {
    const auto folder = [&](std::string_view f) { return rel.starts_with(f); };
    // The turret comes before the folder test: stoll on "Turret" would throw, as the other robots
    // are named by their vehicle id. Paths that match no branch, such as Export/ or Animators/, go
    // through unchanged.
    if (rel == "Robots/Turret")
        RobotLook(j, 0);
    else if (folder("Robots/"))
        RobotLook(j, std::stoll(rel.substr(7)));
    else if (folder("Weapons/") && rel.ends_with("View"))
        WeaponViewLook(j);
    else if (folder("Bullets/"))
        ProjectileLook(j);
    else if (folder("Interactors/"))
        InteractorLook(j);
    else if (folder("Effects/"))
        EffectLook(j, rel.substr(8));
    return j;
}

std::string Dump(const J& j) {
    // Keys come out in the order they were added, as J is an ordered json, so equal rows give
    // equal text.
    return j.dump(1) + "\n";
}

// Entries 0..max id, an empty string where no row has that id.
std::vector<std::string> Indexed(const std::map<int64_t, std::string>& byId) {
    // Ids 1 and 3 give four entries, with 0 and 2 empty: a path's position is its id, so the gaps
    // must be kept.
    std::vector<std::string> out(byId.empty() ? 0 : size_t(byId.rbegin()->first) + 1);
    for (const auto& [id, path] : byId) out[size_t(id)] = path;
    return out;
}

}  // namespace

std::string_view ChunkName(EChunks chunk) {
    switch (chunk) {
        case EChunks::TOWER:
            return "TOWER";
        case EChunks::BODY:
            return "BODY";
        case EChunks::WEAPON_LEFT:
            return "WEAPON_LEFT";
        case EChunks::WEAPON_RIGHT:
            return "WEAPON_RIGHT";
        case EChunks::WEAPON_UP_MIDLE:
            return "WEAPON_UP_MIDLE";
        case EChunks::WEAPON_MODULE:
            return "WEAPON_MODULE";
        case EChunks::LEGS:
            return "LEGS";
        case EChunks::SHIELD:
            return "SHIELD";
    }
    return "NONE";
}

WeaponKind ClassifyWeapon(const weapon& w, const bullet* b) {
    WeaponKind k;
    // Without a bullet row the weapon is treated as firing simple bullets on no special
    // trajectory.
    const int64_t bulletType = b ? IntOr(b->bullet_type_id, kBulletSimple) : kBulletSimple;
    const int64_t trajectory = b ? IntOr(b->trajectory_id, 0) : 0;
    const int64_t weaponType = IntOr(w.weapon_type_id, 1);
    const int64_t slotType = IntOr(w.weapon_slot_type_id, kSlotAuto);
    k.controllerClass = "WeaponController";
    k.scatter = "Cone";
    // The ray test comes first, so a ray weapon has no targeting module whatever its type or slot;
    // only a type 2 one takes the Pattern scatter in place of Cone.
    if (bulletType == kBulletRay) {
        k.shootType = EWeaponShootType::RAY;
        if (weaponType == kWeaponVulcan) k.scatter = "Pattern";
    } else if (weaponType == kWeaponGuided || trajectory == kTrajectoryHoming) {
        k.shootType = EWeaponShootType::GUIDED_BULLET;
        k.targeting = "SelfTargetMissile";
    } else {
        k.shootType = EWeaponShootType::BULLET;
        if (bulletType == kBulletMine)
            k.targeting = "MinePlaceTargeting";
        else if (slotType == kSlotUpMidle && weaponType != kWeaponPassive)
            k.targeting = "UpTowerTargeting";
    }
    // Chosen apart from the shoot type: the trajectory alone decides the launcher class.
    if (trajectory == kTrajectoryGrenate || trajectory == kTrajectoryMlrs)
        k.controllerClass = "MLRS";
    else if (trajectory == kTrajectoryHoming)
        k.controllerClass = "Patriot";
    // The first match wins: a type 2 weapon with 6 bullets per attack is filed as a shotgun, and
    // one in a melee slot as melee.
    if (slotType == kSlotMelee)
        k.filterType = kFilterMelee;
    else if (slotType == kSlotGrenade)
        k.filterType = kFilterGrenade;
    else if (IntOr(w.bullets_per_attack, 1) > 1)
        k.filterType = kFilterShotgun;
    else if (weaponType == kWeaponVulcan)
        k.filterType = kFilterRifle;
    else
        k.filterType = kFilterPistol;
    return k;
}

SlotPlacement PlaceSlot(const vehicle_slots& slot) {
    const std::string name = Text(slot.name);
    const auto endsWith = [&](std::string_view s) {
        return name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    // The side is read from the end of the slot's name: "arm_right" gives 1, "arm_left" -1 and
    // anything else 0, the middle.
    const int side = endsWith("_right") ? 1 : endsWith("_left") ? -1 : 0;
    SlotPlacement p;
    p.isRight = side > 0;
    const auto type = Opt(slot.weapon_slot_type_id);
    if (!type) throw ContentError("vehicle_slots " + std::to_string(IntOr(slot.id, -1)) + ": no slot type");
    switch (*type) {
        case kSlotAuto:
        case kSlotPistol:
        case kSlotMelee:
        case kSlotGrenade:
            // The arms; a middle one stands in front.
            p.x = 1.0f * float(side);
            p.z = side ? 0.3f : 0.6f;
            // A middle arm slot has side 0 and shares WEAPON_LEFT with the left one.
            p.chunk = side > 0 ? EChunks::WEAPON_RIGHT : EChunks::WEAPON_LEFT;
            break;
        case kSlotUpMidle:
            p.x = 0.4f * float(side);
            p.y = 0.6f;
            p.z = -0.1f;
            p.chunk = EChunks::WEAPON_UP_MIDLE;
            break;
        case kSlotModule:
            p.x = 0.4f * float(side);
            p.y = 0.2f;
            p.z = -0.7f;
            p.chunk = EChunks::WEAPON_MODULE;
            break;
        case kSlotArmorHead:
            // No chunk is set for armour, and visual false puts its mount on the hidden layer.
            p.y = 0.45f;
            p.visual = false;
            break;
        case kSlotArmorBody:
            p.y = -0.3f;
            p.visual = false;
            break;
        default:
            // An unknown type, 7 for one, stops the whole run rather than leaving a mount at the
            // origin.
            throw ContentError("vehicle_slots " + std::to_string(IntOr(slot.id, -1)) +
                               ": unknown slot type " + std::to_string(*type));
    }
    return p;
}

// Each section fills its map of paths as it stores its templates, and the catalogue is built from
// those maps, so it must come after them.
std::vector<GeneratedFile> GenerateContent(const Data& db) {
    std::map<std::string, std::string> files;
    // rel picks both the file name and the looks, so the folder names here and in WithLooks must
    // match. Putting the same rel twice keeps the later text.
    const auto put = [&](const std::string& rel, const J& j) {
        files[Path(rel) + ".json"] = Dump(WithLooks(rel, j));
    };
    const auto ref = [](const std::string& rel) { return Path(rel); };

    // Robots: one per vehicle row, its mounts from its slot rows in id order.
    std::map<int64_t, std::vector<std::shared_ptr<const vehicle_slots>>> slotsOf;
    for (const auto& [id, slot] : ById(db.vehicle_slots, "vehicle_slots")) {
        const auto vehicleId = Opt(slot->vehicle_id);
        if (!vehicleId) throw ContentError("vehicle_slots " + Id(id) + ": no vehicle id");
        // ById runs in id order, so each vehicle's list is sorted too; slotsOf[id] below makes an
        // empty list for a vehicle without slots.
        slotsOf[*vehicleId].push_back(slot);
    }
    std::map<int64_t, std::string> vehicles;
    J robotRows = J::array();
    const auto vehicleRows = ById(db.vehicle, "vehicle");
    for (const auto& [id, row] : vehicleRows) {
        const std::string rel = "Robots/" + Id(id);
        put(rel, Robot("Robot" + Id(id), slotsOf[id]));
        vehicles[id] = ref(rel);
    }
    {
        const auto paths = Indexed(vehicles);
        // Row n is for id n; where no vehicle has that id the row holds just the id and an empty
        // prefab, so positions still match ids.
        for (size_t n = 0; n < paths.size(); ++n) {
            J row = {{"id", int64_t(n)}, {"prefab", paths[n]}};
            if (!paths[n].empty()) {
                row["animator"] = ref("Animators/Robot");
                row["m_bodyRotationSpeed"] = kBodyRotationSpeed;
                row["m_towerRotationSpeed"] = kTowerRotationSpeed;
                row["m_traceDist"] = kTraceDist;
                row["m_traceMask"] = Layers(kGroundLayers);
                row["m_footAddAngleL"] = 0.0;
                row["m_footAddAngleR"] = 0.0;
                row["m_deathEffect"] = ref("Effects/Death");
                row["m_legLandingEffectPref"] = ref("Effects/FootDust");
                row["m_leg_L_time"] = kFootfallLeft;
                row["m_leg_R_time"] = kFootfallRight;
            }
            robotRows.push_back(std::move(row));
        }
    }
    // The turret has no vehicle row and so no line in Export/Robots; the catalogue names it on its
    // own.
    put("Robots/Turret", Turret());

    // Projectiles.
    const auto bulletRows = ById(db.bullet, "bullet");
    std::map<int64_t, std::string> bullets;
    for (const auto& [id, row] : bulletRows) {
        const std::string rel = "Bullets/" + Id(id);
        put(rel, Projectile("Bullet" + Id(id), *row));
        bullets[id] = ref(rel);
    }
    J bulletTable = J::array();
    {
        const auto paths = Indexed(bullets);
        for (size_t n = 0; n < paths.size(); ++n) {
            J r = {{"id", int64_t(n)}};
            if (!paths[n].empty()) {
                // at() finds the row, since a path is filled in only for ids taken from
                // bulletRows.
                const bullet& b = *bulletRows.at(int64_t(n));
                const std::string cls = BulletClass(b);
                r["class"] = cls;
                r["m_mask"] = Layers(kShotLayers);
                // A bullet without a blast radius names no explosion effect, an empty string, but
                // the hit effect is set for each.
                r["m_explosionEffect"] = FloatOr(b.explosion_radius, 0) > 0 ? ref("Effects/Explosion") : "";
                r["m_hitExplosionEffect"] = ref("Effects/Hit");
                r["m_destroyDelay"] = 1.0;
                // True for trajectory 4 alone; 5 shares the BulletMLRS class but gets false.
                r["m_destroyOnCollision"] = IntOr(b.trajectory_id, 0) == kTrajectoryGrenate;
                r["m_createExplosionOnEndTime"] = true;
                if (cls == "BulletMLRS") {
                    r["m_gravityDelayTime"] = 0.3;
                    r["m_gravity"] = Vec(0, -9.81, 0);
                } else if (cls == "BulletPatriot") {
                    r["m_upDelay"] = 0.3;
                    r["m_upPower"] = 8.0;
                    r["m_homingDelay"] = 0.5;
                    r["m_homingPower"] = 4.0;
                    r["m_distanceToLower"] = 10.0;
                    r["m_distanceNoPhysics"] = 3.0;
                }
            }
            bulletTable.push_back(std::move(r));
        }
    }

    // Weapons: controller and view per row, the asset table and the
    // controllers' settings by id.
    const auto weaponRows = ById(db.weapon, "weapon");
    std::map<int64_t, std::string> weapons;
    for (const auto& [id, row] : weaponRows) {
        put("Weapons/" + Id(id) + "View", WeaponViewTemplate("WeaponView" + Id(id)));
        // Only a mark that the id exists: Indexed tells gaps by the empty string, and the paths
        // are made in the loop below.
        weapons[id] = Id(id);
    }
    J weaponTable = J::array();
    J controllerTable = J::array();
    {
        const auto present = Indexed(weapons);
        for (size_t n = 0; n < present.size(); ++n) {
            J asset = {{"id", int64_t(n)}};
            J settings = {{"id", int64_t(n)}};
            if (!present[n].empty()) {
                const weapon& w = *weaponRows.at(int64_t(n));
                const bullet* b = nullptr;
                // A bullet id with no row is treated like no bullet at all.
                if (auto bid = Opt(w.bullet_id); bid && bulletRows.count(*bid)) b = bulletRows.at(*bid).get();
                const WeaponKind k = ClassifyWeapon(w, b);
                asset["controller"] = ref("Weapons/" + Id(int64_t(n)) + "Controller");
                asset["icon"] = "Weapons/Icon" + Id(int64_t(n));
                asset["filterType"] = k.filterType;
                asset["scatter"] = Round(FloatOr(w.scatter, 0));
                asset["view"] = ref("Weapons/" + Id(int64_t(n)) + "View");
                settings["class"] = k.controllerClass;
                settings["m_shootType"] = int32_t(k.shootType);
                // The names ClassifyWeapon can return are among the modules stored below, so each
                // path has its file.
                settings["m_targetingPref"] = k.targeting.empty() ? "" : ref("Targeting/" + k.targeting);
                settings["m_scatter"] = k.scatter;
                if (k.scatter == "Pattern") settings["m_pattern"] = ScatterPattern();
                settings["m_weaponFilterType"] = k.filterType;
                settings["m_rayLayerMask"] = Layers(kShotLayers);
                settings["m_fireEffect"] =
                    ref(k.shootType == EWeaponShootType::RAY ? "Effects/Fire" : "Effects/Launch");
                // An empty path here makes ControllerComponents leave the field out of the
                // template.
                settings["m_shootDelayEffectPref"] =
                    FloatOr(w.shoot_delay, 0) > 0 ? ref("Effects/ShootDelay") : "";
                if (k.controllerClass != "WeaponController")
                    settings["m_spawnEffectPref"] = ref("Effects/Launch");
                // Comes after the settings are complete, as Controller copies fields out of them,
                // and before they are moved into the table.
                put("Weapons/" + Id(int64_t(n)) + "Controller",
                    Controller("WeaponController" + Id(int64_t(n)), k, settings));
            }
            weaponTable.push_back(std::move(asset));
            controllerTable.push_back(std::move(settings));
        }
    }

    // Targeting modules: their fields are in the settings below.
    J targeting = J::array();
    for (const char* t : {"MinePlaceTargeting", "SelfTargetMissile", "SniperTargeting", "UpTowerTargeting"}) {
        J r = {{"class", t}};
        if (std::string_view(t) == "SelfTargetMissile") {
            r["m_targetingTime"] = 1.5;
            r["m_distance"] = 80.0;
            r["m_angle"] = 20.0;
            r["m_minDist"] = 5.0;
            r["m_layerMask"] = Layers(std::array<int, 1>{kHitBoxLayer});
        } else if (std::string_view(t) == "SniperTargeting") {
            r["m_delayTime"] = 2.0;
            r["m_changeViewModeOnCooldown"] = false;
        } else if (std::string_view(t) == "UpTowerTargeting") {
            r["m_distance"] = 60.0;
            r["m_angleH"] = 30.0;
            r["m_angleV"] = 20.0;
            r["m_minDist"] = 3.0;
            r["m_layerMask"] = Layers(std::array<int, 1>{kHitBoxLayer});
        }
        // Each row serves twice, as the source of the template and as a line of the table; the
        // move below empties it, so this comes first.
        put(std::string("Targeting/") + t, TargetingTemplate(t, r));
        targeting.push_back(std::move(r));
    }

    // Interactor views.
    std::map<int64_t, std::string> interactors;
    for (const auto& [id, row] : ById(db.interactor, "interactor")) {
        const std::string rel = "Interactors/" + Id(id);
        put(rel, InteractorTemplate("Interactor." + Text(row->name), id));
        interactors[id] = ref(rel);
    }

    // Effects: auto-release times in seconds; 0 for those their owner releases.
    const std::pair<const char*, double> effects[] = {
        {"Death", 4.0},  {"Explosion", 3.0},  {"Fire", 0.0},           {"FootDust", 1.0},
        {"Ground", 1.5}, {"Hit", 1.5},        {"HitBody", 1.5},        {"HitHead", 1.5},
        {"Launch", 1.0}, {"ShootDelay", 0.0}, {"InteractorStart", 3.0}};
    for (const auto& [name, time] : effects) put(std::string("Effects/") + name, Effect(name, time));

    put("Camera", Camera());
    // The avatar views the game singleton makes by name: the local player on
    // its character controller, and the remote robot view for the others.
    {
        J own = Obj("Player_Module");
        Add(own, "components", Comp("CharacterController"));
        Add(own, "components", Comp("Player"));
        put("Objects/Player_Module", own);
        for (const char* name : {"ForeignPlayer", "AiForeignPlayer"}) {
            J other = Obj(name);
            // The body the robot's hit boxes attach to: what a ray finds the view by.
            Add(other, "components", Comp("Rigidbody", {{"isKinematic", true}, {"useGravity", false}}));
            Add(other, "components", Comp("ForeignPlayer"));
            put(std::string("Objects/") + name, other);
        }
    }
    put("Animators/Robot", RobotGraph());
    put("Animators/Weapon", WeaponGraph());

    J catalogue = J::object();
    const auto array = [](const std::vector<std::string>& v) {
        J a = J::array();
        for (const auto& s : v) a.push_back(s);
        return a;
    };
    // These three lists go by position, entry n for id n, with an empty string in the gaps.
    catalogue["m_bullets"] = array(Indexed(bullets));
    catalogue["m_interactors"] = array(Indexed(interactors));
    catalogue["m_vehicles"] = array(Indexed(vehicles));
    catalogue["m_hitEffectBody"] = ref("Effects/HitBody");
    catalogue["m_hitEffectHead"] = ref("Effects/HitHead");
    // Name and path come from one string, so each name here needs its file under Objects/ from the
    // block above.
    catalogue["m_arObjects"] = J::array();
    for (const char* name : {"Player_Module", "ForeignPlayer", "AiForeignPlayer"})
        catalogue["m_arObjects"].push_back(
            {{"m_strName", name}, {"m_prefab", ref(std::string("Objects/") + name)}});
    catalogue["m_turret"] = ref("Robots/Turret");
    catalogue["m_camera"] = ref("Camera");
    put("Catalogue", catalogue);
    // The tables are moved out, so nothing may read them after this. The inner braces are a key
    // and a value, which makes each file an object.
    put("Export/Weapons", J{{"db", std::move(weaponTable)}});
    put("Export/WeaponControllers",
        J{{"db", std::move(controllerTable)}, {"targeting", std::move(targeting)}});
    put("Export/Bullets", J{{"db", std::move(bulletTable)}});
    put("Export/Robots", J{{"db", std::move(robotRows)}});

    std::vector<GeneratedFile> out;
    out.reserve(files.size());
    // The map hands the files over sorted by path, so their order does not depend on the order of
    // the put calls.
    for (auto& [path, text] : files) out.push_back({path, std::move(text)});
    return out;
}

}  // namespace Battle::Content
