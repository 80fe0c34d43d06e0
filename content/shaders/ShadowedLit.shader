// Lit with the game's shadows: under CUSTOM_SHADOWS_SCREEN the main light's
// share is taken from the screen-shadow mask _CustomScreenShadow (red, 1 where
// lit) at the fragment's place on the screen; in shadow it is tinted by
// _ShadowColor0 (black: none of it). Otherwise as Lit.
@keywords FOG_LINEAR CUSTOM_SHADOWS_SCREEN
@tag RenderType Opaque
uniform mat4 _ObjectToClip;
uniform mat4 _ObjectToWorld;
uniform vec4 _Color;

@vertex
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec3 a_normal;
out vec3 v_normal;
out vec3 v_world;
out vec4 v_clip;

void main() {
    v_normal = mat3(_ObjectToWorld) * a_normal;
    v_world = (_ObjectToWorld * vec4(a_position, 1.0)).xyz;
    gl_Position = _ObjectToClip * vec4(a_position, 1.0);
    v_clip = gl_Position;
}

@fragment
uniform vec4 _MainLightDirection;
uniform vec4 _MainLightColor;
uniform vec4 _AmbientColor;
uniform int _PointLightCount;
uniform vec4 _PointLightPosition0;
uniform vec4 _PointLightPosition1;
uniform vec4 _PointLightPosition2;
uniform vec4 _PointLightPosition3;
uniform vec4 _PointLightColor0;
uniform vec4 _PointLightColor1;
uniform vec4 _PointLightColor2;
uniform vec4 _PointLightColor3;
#ifdef FOG_LINEAR
uniform vec4 _FogColor;
uniform vec4 _FogParams;
uniform vec4 _CameraPosition;
#endif
in vec3 v_normal;
#ifdef CUSTOM_SHADOWS_SCREEN
uniform sampler2D _CustomScreenShadow;
uniform vec4 _ShadowColor0;
#endif
in vec3 v_world;
in vec4 v_clip;
layout(location = 0) out vec4 o_color;

vec3 PointLight(vec3 n, vec4 position, vec4 color) {
    vec3 d = position.xyz - v_world;
    float fade = clamp(1.0 - length(d) / max(position.w, 1e-4), 0.0, 1.0);
    return color.rgb * max(dot(n, normalize(d)), 0.0) * fade * fade;
}

void main() {
    vec3 n = normalize(v_normal);
    vec3 direct = _MainLightColor.rgb * max(dot(n, -_MainLightDirection.xyz), 0.0);
#ifdef CUSTOM_SHADOWS_SCREEN
    float mask = texture(_CustomScreenShadow, v_clip.xy / v_clip.w * 0.5 + 0.5).r;
    direct = mix(direct * _ShadowColor0.rgb, direct, mask);
#endif
    vec3 light = _AmbientColor.rgb + direct;
    if (_PointLightCount > 0) light += PointLight(n, _PointLightPosition0, _PointLightColor0);
    if (_PointLightCount > 1) light += PointLight(n, _PointLightPosition1, _PointLightColor1);
    if (_PointLightCount > 2) light += PointLight(n, _PointLightPosition2, _PointLightColor2);
    if (_PointLightCount > 3) light += PointLight(n, _PointLightPosition3, _PointLightColor3);
    vec3 c = _Color.rgb * light;
#ifdef FOG_LINEAR
    float dist = length(v_world - _CameraPosition.xyz);
    float f = clamp((_FogParams.y - dist) / max(_FogParams.y - _FogParams.x, 1e-4), 0.0, 1.0);
    c = mix(_FogColor.rgb, c, f);
#endif
    o_color = vec4(c, _Color.a);
}
