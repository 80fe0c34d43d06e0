// The dialog background's blur: the mean of four bilinear taps of _MainTex
// around each fragment, at the offsets _Taps01 (xy, zw) and _Taps23 (xy, zw)
// in texels of _MainTex; a full-screen triangle with no vertex inputs.
uniform sampler2D _MainTex;
uniform vec4 _Taps01;
uniform vec4 _Taps23;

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
    vec2 texel = 1.0 / vec2(textureSize(_MainTex, 0));
    o_color = (texture(_MainTex, v_uv + _Taps01.xy * texel) + texture(_MainTex, v_uv + _Taps01.zw * texel) +
               texture(_MainTex, v_uv + _Taps23.xy * texel) + texture(_MainTex, v_uv + _Taps23.zw * texel)) *
              0.25;
}
