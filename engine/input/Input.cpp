/*
 * Injected events wait in a queue and typed text in a pending buffer until Update turns them into
 * one frame's state, which the readers then see unchanged until the next Update. Update runs in a
 * fixed order: it ends the previous frame's transitions, replays the queue in injection order,
 * then derives touch deltas and moves the axes. The axes come last because they follow the keys
 * held after the replay. Touches, keys and buttons each carry both a lasting state and one-frame
 * marks.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace Oradun::Engine {

void Input::Queue(Event e) {
    // When the queue is full the newest event is lost, releases included, so a key or button can
    // stay held until a later release arrives.
    if (m_queue.size() < size_t(kMaxQueuedEvents)) m_queue.push_back(e);
}

void Input::InjectText(std::string_view utf8) {
    // Once cut, the frame's text takes nothing more: a later piece that
    // fits would read as typed right after the cut.
    if (m_pendingTextCut) return;
    // The min keeps the unsigned subtraction from wrapping below zero.
    size_t room = kMaxFrameTextBytes - std::min(kMaxFrameTextBytes, m_pendingText.size());
    if (utf8.size() > room) {
        // Back off continuation bytes so the cut lands before a lead byte.
        while (room > 0 && (static_cast<unsigned char>(utf8[room]) & 0xC0) == 0x80) --room;
        // With room 2 and a one-byte character followed by a three-byte one, byte 2 is a
        // continuation, so room drops to 1 and just the first character is kept.
        utf8 = utf8.substr(0, room);
        m_pendingTextCut = true;
    }
    m_pendingText.append(utf8);
}

std::optional<Touch> Input::GetTouch(int index) const {
    if (index < 0 || index >= touchCount()) return std::nullopt;
    return m_touches[size_t(index)];
}

bool Input::GetMouseButton(int b) const {
    return b >= 0 && b < kMouseButtons && m_buttons[b];
}
bool Input::GetMouseButtonDown(int b) const {
    return b >= 0 && b < kMouseButtons && m_buttonsDown[b];
}
bool Input::GetMouseButtonUp(int b) const {
    return b >= 0 && b < kMouseButtons && m_buttonsUp[b];
}

// Adding a key can reallocate m_keys, so a returned pointer holds only until the next key is
// created. Entries stay for good; the list grows with the number of distinct keys pressed.
Input::KeyState* Input::Key(KeyCode key, bool create) {
    for (auto& k : m_keys)
        if (k.key == key) return &k;
    if (!create) return nullptr;
    m_keys.push_back({key});
    return &m_keys.back();
}

const Input::KeyState* Input::Key(KeyCode key) const {
    for (const auto& k : m_keys)
        if (k.key == key) return &k;
    return nullptr;
}

bool Input::GetKey(KeyCode key) const {
    auto k = Key(key);
    return k && k->held;
}
bool Input::GetKeyDown(KeyCode key) const {
    auto k = Key(key);
    return k && k->down;
}
bool Input::GetKeyUp(KeyCode key) const {
    auto k = Key(key);
    return k && k->up;
}

// Also finds a touch that ended earlier in the same frame, since those stay listed until the next
// Update.
Touch* Input::FindTouch(int fingerId) {
    for (auto& t : m_touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

float Input::RawAxis(int axis) const {
    KeyCode neg1 = axis == 0 ? KeyCode::A : KeyCode::S,
            neg2 = axis == 0 ? KeyCode::LeftArrow : KeyCode::DownArrow;
    KeyCode pos1 = axis == 0 ? KeyCode::D : KeyCode::W,
            pos2 = axis == 0 ? KeyCode::RightArrow : KeyCode::UpArrow;
    // Two keys for one direction count once, and opposite directions cancel: A with D gives 0.
    float v = 0.0f;
    if (GetKey(pos1) || GetKey(pos2)) v += 1.0f;
    if (GetKey(neg1) || GetKey(neg2)) v -= 1.0f;
    return v;
}

float Input::GetAxisRaw(std::string_view name) const {
    if (name == "Horizontal") return RawAxis(0);
    if (name == "Vertical") return RawAxis(1);
    return 0.0f;
}

float Input::GetAxis(std::string_view name) const {
    if (name == "Horizontal") return m_axis[0];
    if (name == "Vertical") return m_axis[1];
    return 0.0f;
}

void Input::Update(float deltaTime) {
    // A negative, NaN or infinite step counts as 0: events still apply but the axes hold, apart
    // from the reset on a reversal.
    m_dt = deltaTime > 0.0f && std::isfinite(deltaTime) ? deltaTime : 0.0f;
    // End of last frame's transitions.
    std::erase_if(m_touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : m_touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    // Matched to m_touches by index. That holds because finished touches are erased before this
    // copy and the replay below only appends, to both lists together.
    m_touchBefore.clear();
    for (const auto& t : m_touches) m_touchBefore.push_back(t.position);
    for (auto& k : m_keys) k.down = k.up = false;
    for (int b = 0; b < kMouseButtons; ++b) m_buttonsDown[b] = m_buttonsUp[b] = false;
    m_scroll = {};
    // The swap hands last frame's buffer back for reuse, so it must be cleared before new text is
    // appended.
    m_text.swap(m_pendingText);
    m_pendingText.clear();
    m_pendingTextCut = false;

    for (const Event& e : m_queue) {
        switch (e.kind) {
            case Event::KeyDown:
                // A repeated key down while held raises no second down mark. A press and release
                // within one frame leaves both marks set and held false.
                if (auto* k = Key(e.key, true); !k->held) k->held = k->down = true;
                break;
            case Event::KeyUp:
                if (auto* k = Key(e.key, false); k && k->held) {
                    k->held = false;
                    k->up = true;
                }
                break;
            case Event::MouseMove:
                m_mouse = e.position;
                break;
            case Event::MouseScroll:
                m_scroll = m_scroll + e.position;
                break;
            case Event::MouseDown:
                if (e.id >= 0 && e.id < kMouseButtons && !m_buttons[e.id])
                    m_buttons[e.id] = m_buttonsDown[e.id] = true;
                break;
            case Event::MouseUp:
                if (e.id >= 0 && e.id < kMouseButtons && m_buttons[e.id]) {
                    m_buttons[e.id] = false;
                    m_buttonsUp[e.id] = true;
                }
                break;
            case Event::TouchBegin:
                // A finger id that ended this frame still blocks a new begin with the same id
                // until the next frame.
                if (!FindTouch(e.id) && touchCount() < kMaxTouches) {
                    m_touches.push_back({e.id, e.position, {}, TouchPhase::Began});
                    m_touchBefore.push_back(e.position);
                }
                break;
            case Event::TouchMove:
                if (Touch* t = FindTouch(e.id);
                    t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled) {
                    t->position = e.position;
                    // Began outlasts moves in its first frame, so readers don't miss the start.
                    if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                }
                break;
            case Event::TouchEnd:
            case Event::TouchCancel:
                if (Touch* t = FindTouch(e.id);
                    t && t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled)
                    t->phase = e.kind == Event::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
                break;
        }
    }
    m_queue.clear();
    // Taken once after the replay, so several moves add up: from 10 to 14 to 20 gives 10.
    for (size_t i = 0; i < m_touches.size(); ++i)
        m_touches[i].deltaPosition = m_touches[i].position - m_touchBefore[i];

    for (int a = 0; a < 2; ++a) {
        const float target = RawAxis(a);
        float& v = m_axis[a];
        // With a step of 0.1 s, -0.6 turning positive goes to 0 and then 0.3. On release, 0.2
        // would fall to -0.1, and the max stops it at 0.
        if (target != 0.0f && v * target < 0.0f) v = 0.0f;  // a reversal starts from the centre
        if (target != 0.0f)
            v = std::clamp(v + target * kAxisSensitivity * m_dt, -1.0f, 1.0f);
        else if (v > 0.0f)
            v = std::max(0.0f, v - kAxisGravity * m_dt);
        else
            v = std::min(0.0f, v + kAxisGravity * m_dt);
    }
}

}  // namespace Oradun::Engine
