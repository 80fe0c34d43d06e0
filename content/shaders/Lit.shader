// A lit colour: _Color under the main directional light, up to four point
// lights and the ambient light (from the sky above, the ground below), with
// linear fog (FOG_LINEAR); the object-to-world matrix per instance
// (INSTANCED_TRANSFORM: batched draws).
@keywords FOG_LINEAR INSTANCED_TRANSFORM
@tag RenderType Opaque
uniform mat4 _ObjectToClip;
uniform mat4 _ObjectToWorld;
uniform vec4 _Color;

@vertex
layout(location = 0) in vec3 a_position;
layout(location = 4) in vec3 a_normal;
#ifdef INSTANCED_TRANSFORM
layout(location = 5) in vec4 a_world0;
layout(location = 6) in vec4 a_world1;
layout(location = 7) in vec4 a_world2;
layout(location = 8) in vec4 a_world3;
uniform mat4 _WorldToClip;
#endif
out vec3 v_normal;
out vec3 v_world;

void main() {
#ifdef INSTANCED_TRANSFORM
    mat4 world = mat4(a_world0, a_world1, a_world2, a_world3);
    mat4 toClip = _WorldToClip * world;
#else
    mat4 world = _ObjectToWorld;
    mat4 toClip = _ObjectToClip;
#endif
    v_normal = mat3(world) * a_normal;
    v_world = (world * vec4(a_position, 1.0)).xyz;
    gl_Position = toClip * vec4(a_position, 1.0);
}

@fragment
uniform vec4 _MainLightDirection;
uniform vec4 _MainLightColor;
uniform vec4 _AmbientColor;
uniform vec4 _AmbientGroundColor;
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
in vec3 v_world;
layout(location = 0) out vec4 o_color;

vec3 PointLight(vec3 n, vec4 position, vec4 color) {
    vec3 d = position.xyz - v_world;
    float fade = clamp(1.0 - length(d) / max(position.w, 1e-4), 0.0, 1.0);
    return color.rgb * max(dot(n, normalize(d)), 0.0) * fade * fade;
}

void main() {
    vec3 n = normalize(v_normal);
    vec3 ambient = mix(_AmbientGroundColor.rgb, _AmbientColor.rgb, n.y * 0.5 + 0.5);
    vec3 light = ambient + _MainLightColor.rgb * max(dot(n, -_MainLightDirection.xyz), 0.0);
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
