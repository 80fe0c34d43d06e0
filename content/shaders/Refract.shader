// A refracting surface: the camera's opaque texture (opaque and transparent
// geometry behind it) read at the fragment's screen place, shifted by
// _Distortion along the surface's uv and tinted by _Color.
uniform mat4 _ObjectToClip;
uniform vec4 _Color;
uniform float _Distortion;
uniform sampler2D _CameraOpaqueTexture;
// 1 / the size of the target drawn into (the copy may be smaller).
uniform vec4 _CameraOpaqueTexture_Scale;

@vertex
layout(location = 0) in vec3 a_position;
layout(location = 3) in vec2 a_uv;
out vec2 v_uv;

void main() {
    v_uv = a_uv;
    gl_Position = _ObjectToClip * vec4(a_position, 1.0);
}

@fragment
in vec2 v_uv;
layout(location = 0) out vec4 o_color;

void main() {
    vec2 uv = gl_FragCoord.xy * _CameraOpaqueTexture_Scale.xy + (v_uv - 0.5) * _Distortion;
    o_color = vec4(texture(_CameraOpaqueTexture, uv).rgb, 1.0) * _Color;
}
