// One step of the screen-shadow mask's blur: three taps of _MainTex along
// _Params.xy (in texels of the source), averaged; a full-screen triangle.
uniform sampler2D _MainTex;
uniform vec4 _Params;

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
    vec2 stepUv = _Params.xy / vec2(textureSize(_MainTex, 0));
    o_color = (texture(_MainTex, v_uv - stepUv) + texture(_MainTex, v_uv) + texture(_MainTex, v_uv + stepUv)) / 3.0;
}
