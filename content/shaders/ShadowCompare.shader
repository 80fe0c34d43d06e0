// A full-screen triangle (no vertex inputs) that shows a depth texture
// compared against _Reference: white where the comparison passes.
uniform highp sampler2DShadow _ShadowMap;
uniform float _Reference;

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
    float lit = texture(_ShadowMap, vec3(v_uv, _Reference));
    o_color = vec4(lit, lit, lit, 1.0);
}
