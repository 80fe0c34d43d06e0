// A flat colour: _Color times the vertex colour (VERTEX_COLOR) and the
// texture _MainTex (TEXTURED), each instance moved by its own offset
// (INSTANCED), or by its own object-to-world matrix (INSTANCED_TRANSFORM:
// batched draws).
@keywords VERTEX_COLOR INSTANCED TEXTURED INSTANCED_TRANSFORM
uniform mat4 _ObjectToClip;
uniform vec4 _Color;

@vertex
layout(location = 0) in vec3 a_position;
#ifdef VERTEX_COLOR
layout(location = 1) in vec4 a_color;
#endif
#ifdef INSTANCED
layout(location = 2) in vec2 a_offset;
#endif
#ifdef TEXTURED
layout(location = 3) in vec2 a_uv;
out vec2 v_uv;
#endif
#ifdef INSTANCED_TRANSFORM
layout(location = 5) in vec4 a_world0;
layout(location = 6) in vec4 a_world1;
layout(location = 7) in vec4 a_world2;
layout(location = 8) in vec4 a_world3;
uniform mat4 _WorldToClip;
#endif
out vec4 v_color;

void main() {
    vec3 p = a_position;
#ifdef INSTANCED
    p.xy += a_offset;
#endif
#ifdef VERTEX_COLOR
    v_color = _Color * a_color;
#else
    v_color = _Color;
#endif
#ifdef TEXTURED
    v_uv = a_uv;
#endif
#ifdef INSTANCED_TRANSFORM
    gl_Position = _WorldToClip * mat4(a_world0, a_world1, a_world2, a_world3) * vec4(p, 1.0);
#else
    gl_Position = _ObjectToClip * vec4(p, 1.0);
#endif
}

@fragment
in vec4 v_color;
#ifdef TEXTURED
uniform sampler2D _MainTex;
in vec2 v_uv;
#endif
layout(location = 0) out vec4 o_color;

void main() {
#ifdef TEXTURED
    o_color = v_color * texture(_MainTex, v_uv);
#else
    o_color = v_color;
#endif
}
