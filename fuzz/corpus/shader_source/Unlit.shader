// A flat colour: _Color times the vertex colour (VERTEX_COLOR), each
// instance moved by its own offset (INSTANCED).
@keywords VERTEX_COLOR INSTANCED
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
    gl_Position = _ObjectToClip * vec4(p, 1.0);
}

@fragment
in vec4 v_color;
layout(location = 0) out vec4 o_color;

void main() {
    o_color = v_color;
}
