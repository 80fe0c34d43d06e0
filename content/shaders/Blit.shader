// Copies _MainTex over the whole target, tinted by _Color (a blit through a
// material); a full-screen triangle with no vertex inputs.
uniform vec4 _Color;
uniform sampler2D _MainTex;

@vertex
out vec2 v_uv;

void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}

@fragment
in vec2 v_uv;
layout(location = 0) out vec4 o_color;

void main() {
    o_color = texture(_MainTex, v_uv) * _Color;
}
