// Copies the depth texture _MainTex into the bound depth target: a
// full-screen triangle whose fragments take the depth read at their place.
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
    float d = texture(_MainTex, v_uv).r;
    gl_FragDepth = d;
    o_color = vec4(d);
}
