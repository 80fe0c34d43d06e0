// The UI pass: screen-pixel vertices to clip space, vertex colour times the
// texture; ALPHA8 reads an R8 texture (the glyph atlas) as coverage.
@keywords ALPHA8
uniform mat4 _ScreenToClip;

@vertex
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 3) in vec2 a_uv;
out vec4 v_color;
out vec2 v_uv;

void main() {
    v_color = a_color;
    v_uv = a_uv;
    gl_Position = _ScreenToClip * vec4(a_position.xy, 0.0, 1.0);
}

@fragment
uniform sampler2D _MainTex;
in vec4 v_color;
in vec2 v_uv;
layout(location = 0) out vec4 o_color;

void main() {
#ifdef ALPHA8
    o_color = vec4(v_color.rgb, v_color.a * texture(_MainTex, v_uv).r);
#else
    o_color = v_color * texture(_MainTex, v_uv);
#endif
}
