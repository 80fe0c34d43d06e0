/*
 * Turns JSON text into an AnimatorController, replacing names with indices on the way. The order
 * of reading matters: parameters come first because curves and conditions refer to them, then
 * clips because states refer to them, and within a layer the states come before the transitions
 * that join them. Small accessors fetch and check members, and report a mismatch through Fail,
 * which throws. The graph is handed out only once it has been read completely, so an error leaves
 * the caller with nothing.
 */
#include "engine/animation/AnimatorControllerReader.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/animation/AnimatorHash.h"

namespace Oradun::Engine {

namespace {

using nlohmann::json;

// Being noreturn, it can end a lookup function that has no result to give.
[[noreturn]] void Fail(const std::string& what) {
    throw AnimatorDataError("animator data: " + what);
}

const json& Member(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end()) Fail(std::string("missing \"") + key + "\"");
    return *it;
}

// A key holding JSON null counts as present, so the type checks of the callers refuse it instead
// of using the fallback.
const json* Optional(const json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// An absent optional array reads as empty, so callers can loop without a test. The static gives
// that case a reference that outlives the call; other results point into the parsed document and
// last only as long as it does. The limit is inclusive.
const json& Array(const json& obj, const char* key, size_t limit, bool required = false) {
    static const json empty = json::array();
    const json* v = required ? &Member(obj, key) : Optional(obj, key);
    if (!v) return empty;
    if (!v->is_array()) Fail(std::string("\"") + key + "\" is not an array");
    if (v->size() > limit) Fail(std::string("too many entries in \"") + key + "\"");
    return *v;
}

const json& Object(const json& v, const char* what) {
    if (!v.is_object()) Fail(std::string(what) + " is not an object");
    return v;
}

std::string Name(const json& obj, const char* key) {
    const json& v = Member(obj, key);
    if (!v.is_string()) Fail(std::string("\"") + key + "\" is not a string");
    std::string s = v.get<std::string>();
    // The size is in bytes, so a name with multi-byte characters reaches the limit sooner.
    if (s.empty() || s.size() > AnimatorControllerReader::kMaxNameBytes) Fail("bad name length");
    return s;
}

// With required set, a missing key throws and the fallback goes unused.
float Number(const json& obj, const char* key, float fallback, bool required = false) {
    const json* v = required ? &Member(obj, key) : Optional(obj, key);
    if (!v) return fallback;
    if (!v->is_number()) Fail(std::string("\"") + key + "\" is not a number");
    double d = v->get<double>();
    float f = static_cast<float>(d);
    // Both widths are tested because 1e300 is a finite double but has no finite float.
    if (!std::isfinite(d) || !std::isfinite(f)) Fail(std::string("\"") + key + "\" is not finite");
    return f;
}

bool Flag(const json& obj, const char* key, bool fallback) {
    const json* v = Optional(obj, key);
    if (!v) return fallback;
    if (!v->is_boolean()) Fail(std::string("\"") + key + "\" is not a boolean");
    return v->get<bool>();
}

// The text must equal an entry's name exactly, case included. Numeric values are refused, since
// Name accepts strings only.
template <class E>
E EnumByName(const json& obj, const char* key) {
    std::string s = Name(obj, key);
    for (const auto& e : Enums::Entries<E>())
        if (e.name == s) return e.value;
    Fail("unknown " + std::string(key) + " \"" + s + "\"");
}

// Searches the parameters read so far, so it is of use only after ReadParameters has filled them.
int ParameterIndex(const AnimatorController& c, const std::string& name) {
    for (size_t i = 0; i < c.parameters.size(); ++i)
        if (c.parameters[i].name == name) return static_cast<int>(i);
    Fail("unknown parameter \"" + name + "\"");
}

AnimationCurve ReadCurve(const json& obj) {
    std::vector<Keyframe> keys;
    for (const json& k : Array(obj, "keys", AnimatorControllerReader::kMaxKeysPerCurve, true)) {
        Object(k, "key");
        // Time and value are required, while a missing tangent is 0, which is flat. An empty key
        // array passes this function.
        keys.push_back({Number(k, "time", 0, true), Number(k, "value", 0, true), Number(k, "inTangent", 0),
                        Number(k, "outTangent", 0)});
    }
    return AnimationCurve(std::move(keys));
}

AnimatorCondition ReadCondition(const AnimatorController& c, const json& obj) {
    Object(obj, "condition");
    AnimatorCondition cond;
    cond.parameter = ParameterIndex(c, Name(obj, "parameter"));
    cond.mode = EnumByName<AnimatorConditionMode>(obj, "mode");
    cond.threshold = Number(obj, "threshold", 0);
    using T = AnimatorControllerParameterType;
    using M = AnimatorConditionMode;
    // Bool takes If and IfNot, Trigger only If, Float only Greater and Less, and Int the four
    // comparing modes. A Float with Equals is therefore refused here, and code that evaluates
    // conditions meets only these pairs.
    T type = c.parameters[cond.parameter].type;
    bool flagMode = cond.mode == M::If || cond.mode == M::IfNot;
    bool ok = (type == T::Bool && flagMode) || (type == T::Trigger && cond.mode == M::If) ||
              (type == T::Float && (cond.mode == M::Greater || cond.mode == M::Less)) ||
              (type == T::Int && !flagMode);
    if (!ok) Fail("condition mode does not fit parameter \"" + c.parameters[cond.parameter].name + "\"");
    return cond;
}

int StateIndex(const AnimatorControllerLayer& layer, const std::string& name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    Fail("unknown state \"" + name + "\"");
}

// The layer must already hold its states, because the destination is looked up by name and stored
// as an index.
AnimatorStateTransition ReadTransition(const AnimatorController& c, const AnimatorControllerLayer& layer,
                                       const json& obj) {
    AnimatorStateTransition t;
    t.destination = StateIndex(layer, Name(obj, "to"));
    const json* exit = Optional(obj, "exitTime");
    // The presence of the key decides, not its value: an exitTime of 0 still counts as an exit
    // time, and is enough for a transition without conditions.
    t.hasExitTime = exit != nullptr;
    t.exitTime = Number(obj, "exitTime", 1.0f);
    if (t.exitTime < 0) Fail("negative exit time");
    t.canTransitionToSelf = Flag(obj, "canTransitionToSelf", false);
    for (const json& cond : Array(obj, "conditions", AnimatorControllerReader::kMaxConditions))
        t.conditions.push_back(ReadCondition(c, cond));
    // Such a transition would fire on every update.
    if (!t.hasExitTime && t.conditions.empty()) Fail("transition without condition or exit time");
    return t;
}

void ReadParameters(AnimatorController& c, const json& root) {
    for (const json& p : Array(root, "parameters", AnimatorControllerReader::kMaxParameters)) {
        Object(p, "parameter");
        AnimatorControllerParameter par;
        par.name = Name(p, "name");
        par.nameHash = StringToHash(par.name);
        par.type = EnumByName<AnimatorControllerParameterType>(p, "type");
        // Compares ids, not names, so two different names with the same 32-bit hash are refused
        // too. FindParameter would otherwise always return the first of them.
        if (c.FindParameter(par.nameHash) >= 0) Fail("duplicate parameter id for \"" + par.name + "\"");
        switch (par.type) {
            case AnimatorControllerParameterType::Float:
                par.defaultFloat = Number(p, "default", 0);
                break;
            case AnimatorControllerParameterType::Int: {
                float v = Number(p, "default", 0);
                // The bound is the largest float below 2^31: floats there lie 128 apart, and
                // 2147483648 - 128 = 2147483520. Anything within it can be cast to int32_t without
                // overflow. A fraction such as 1.5 fails the first test.
                if (v != std::trunc(v) || std::fabs(v) > 2147483520.0f) Fail("bad int default");
                par.defaultInt = static_cast<int32_t>(v);
                break;
            }
            case AnimatorControllerParameterType::Bool:
                par.defaultBool = Flag(p, "default", false);
                break;
            case AnimatorControllerParameterType::Trigger:
                // A trigger takes no default, and one given in the file is not read.
                break;
        }
        c.parameters.push_back(std::move(par));
    }
}

void ReadClips(AnimatorController& c, const json& root) {
    for (const json& cj : Array(root, "clips", AnimatorControllerReader::kMaxClips)) {
        Object(cj, "clip");
        AnimationClipData clip;
        clip.name = Name(cj, "name");
        if (c.FindClip(clip.name)) Fail("duplicate clip \"" + clip.name + "\"");
        clip.length = Number(cj, "length", 1.0f, true);
        if (!(clip.length > 0)) Fail("clip length must be positive");
        clip.loop = Flag(cj, "loop", false);
        for (const json& cv : Array(cj, "curves", AnimatorControllerReader::kMaxCurvesPerClip)) {
            Object(cv, "curve");
            ClipParameterCurve pc;
            pc.parameter = ParameterIndex(c, Name(cv, "parameter"));
            // The parameter's type is known here only because the parameters were read before the
            // clips.
            if (c.parameters[pc.parameter].type != AnimatorControllerParameterType::Float)
                Fail("a curve drives a float parameter only");
            pc.curve = ReadCurve(cv);
            clip.curves.push_back(std::move(pc));
        }
        c.clips.push_back(std::move(clip));
    }
}

AnimatorControllerLayer ReadLayer(const AnimatorController& c, const json& lj) {
    Object(lj, "layer");
    AnimatorControllerLayer layer;
    layer.name = Name(lj, "name");
    layer.defaultWeight = Number(lj, "weight", 1.0f);
    if (layer.defaultWeight < 0 || layer.defaultWeight > 1) Fail("layer weight outside 0..1");
    const json& states = Array(lj, "states", AnimatorControllerReader::kMaxStatesPerLayer, true);
    if (states.empty()) Fail("layer without states");
    for (const json& sj : states) {
        Object(sj, "state");
        AnimatorState s;
        s.name = Name(sj, "name");
        s.nameHash = StringToHash(s.name);
        // Uniqueness is by id and within this layer only; another layer may use the same state
        // name.
        for (const auto& other : layer.states)
            if (other.nameHash == s.nameHash) Fail("duplicate state id for \"" + s.name + "\"");
        if (Optional(sj, "clip")) {
            std::string clip = Name(sj, "clip");
            const AnimationClipData* cd = c.FindClip(clip);
            if (!cd) Fail("unknown clip \"" + clip + "\"");
            // FindClip returns a pointer into c.clips, so the difference from its start is the
            // index. An index, unlike the pointer, stays right when the controller is moved or
            // copied.
            s.clip = static_cast<int>(cd - c.clips.data());
        }
        s.speed = Number(sj, "speed", 1.0f);
        if (s.speed < 0) Fail("negative state speed");
        const json& beh = Array(sj, "behaviours", AnimatorControllerReader::kMaxBehavioursPerState);
        for (const json& b : beh) {
            if (!b.is_string() || b.get<std::string>().empty() ||
                b.get<std::string>().size() > AnimatorControllerReader::kMaxNameBytes)
                Fail("bad behaviour name");
            s.behaviours.push_back(b.get<std::string>());
        }
        layer.states.push_back(std::move(s));
    }
    // Has to follow the loop above, since the name is looked up among the finished states. Without
    // the key, state 0 is used, which exists because an empty list was refused.
    layer.defaultState = Optional(lj, "defaultState") ? StateIndex(layer, Name(lj, "defaultState")) : 0;
    for (const json& tj : Array(lj, "anyState", AnimatorControllerReader::kMaxTransitionsPerState)) {
        Object(tj, "transition");
        layer.anyStateTransitions.push_back(ReadTransition(c, layer, tj));
    }
    // Transitions form one flat list for the layer, capped at 64 * 256 = 16384 entries. That cap
    // alone would let one state own them all, so this counts them by source state, and the 65th
    // from the same state fails.
    std::vector<size_t> perState(layer.states.size(), 0);
    for (const json& tj : Array(lj, "transitions",
                                AnimatorControllerReader::kMaxTransitionsPerState *
                                    AnimatorControllerReader::kMaxStatesPerLayer)) {
        Object(tj, "transition");
        int from = StateIndex(layer, Name(tj, "from"));
        if (++perState[from] > AnimatorControllerReader::kMaxTransitionsPerState)
            Fail("too many transitions from one state");
        // Appending keeps the order of the file, which is the order in which a state's transitions
        // are checked.
        layer.states[from].transitions.push_back(ReadTransition(c, layer, tj));
    }
    return layer;
}

}  // namespace

std::shared_ptr<const AnimatorController> AnimatorControllerReader::Read(std::string_view text) {
    // Tested before parsing, so the limit also bounds the work and memory of the parser.
    if (text.size() > kMaxTextBytes) Fail("file too large");
    // The last argument turns parse exceptions off; bad text gives a discarded value, tested next.
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) Fail("not valid JSON");
    Object(root, "document");
    auto c = std::make_shared<AnimatorController>();
    try {
        ReadParameters(*c, root);
        ReadClips(*c, root);
        const json& layers = Array(root, "layers", kMaxLayers, true);
        if (layers.empty()) Fail("no layers");
        for (const json& lj : layers) {
            c->layers.push_back(ReadLayer(*c, lj));
            // The new layer is already in the list, so it must be left out of the comparison with
            // itself.
            for (const auto& other : c->layers)
                if (&other != &c->layers.back() && other.name == c->layers.back().name)
                    Fail("duplicate layer \"" + other.name + "\"");
        }
    } catch (const json::exception& e) {
        // Gives errors of the JSON library the same type as the others, so callers need to catch
        // only AnimatorDataError for bad data.
        Fail(e.what());
    }
    return c;
}

}  // namespace Oradun::Engine
