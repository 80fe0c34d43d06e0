// The screen-shadow mask: the screen-shadow camera draws the receivers with
// it; white where the main light reaches, black in shadow. The cascade is
// the first whose depth interval (_ShadowCascadeCenters,
// _ShadowCascadeSqHalfSizes, over the value -z of the camera's projection
// times (0, 0, distance, 1)) holds the point; its matrix
// _World2CustomShadow<i> gives the point's place and depth in its texture.
@keywords CUSTOM_SHADOWS_CASCADES_2 CUSTOM_SHADOWS_CASCADES_3 CUSTOM_SHADOWS_CASCADES_4
@keywords CUSTOM_SHADOW_MAPS_2_0 CUSTOM_SHADOW_MAPS_2_01 CUSTOM_SHADOW_MAPS_2_012 CUSTOM_SHADOW_MAPS_3
@keywords CUSTOM_SHADOW_MAPS_3_01 CUSTOM_SHADOW_MAPS_3_12 CUSTOM_SHADOW_MAPS_4
@keywords CUSTOM_SHADOWS_PCF4 CUSTOM_SHADOWS_PCF4_FAR
@tag RenderType Opaque
uniform mat4 _ObjectToWorld;

@vertex
uniform mat4 _WorldToCamera;
uniform mat4 _CameraProjection;
layout(location = 0) in vec3 a_position;
out vec3 v_world;
out float v_range;

void main() {
    vec4 world = _ObjectToWorld * vec4(a_position, 1.0);
    v_world = world.xyz;
    float d = -(_WorldToCamera * world).z;
    // Linear in the distance, so it may be interpolated.
    v_range = -(_CameraProjection[2][2] * d + _CameraProjection[3][2]);
    gl_Position = _CameraProjection * (_WorldToCamera * world);
}

@fragment
#if defined(CUSTOM_SHADOWS_CASCADES_4)
#define CASCADES 4
#elif defined(CUSTOM_SHADOWS_CASCADES_3)
#define CASCADES 3
#elif defined(CUSTOM_SHADOWS_CASCADES_2)
#define CASCADES 2
#else
#define CASCADES 1
#endif

// The texture of cascades 1..3 and the PCF offsets of each texture (its own
// vector, or that of the first texture of its size).
#if defined(CUSTOM_SHADOW_MAPS_2_0)
#define MAPS 2
#define MAP1 _CustomShadowMap1
#define MAP2 _CustomShadowMap1
#define MAP3 _CustomShadowMap1
#if CASCADES == 2
#define OFS1 _CustomPCFOffsets0
#else
#define OFS1 _CustomPCFOffsets1
#endif
#define OFS2 OFS1
#define OFS3 OFS1
#elif defined(CUSTOM_SHADOW_MAPS_2_01)
#define MAPS 2
#define MAP1 _CustomShadowMap0
#define MAP2 _CustomShadowMap1
#define MAP3 _CustomShadowMap1
#define OFS1 _CustomPCFOffsets0
#if CASCADES == 3
#define OFS2 _CustomPCFOffsets1
#else
#define OFS2 _CustomPCFOffsets0
#endif
#define OFS3 OFS2
#elif defined(CUSTOM_SHADOW_MAPS_2_012)
#define MAPS 2
#define MAP1 _CustomShadowMap0
#define MAP2 _CustomShadowMap0
#define MAP3 _CustomShadowMap1
#define OFS1 _CustomPCFOffsets0
#define OFS2 _CustomPCFOffsets0
#define OFS3 _CustomPCFOffsets1
#elif defined(CUSTOM_SHADOW_MAPS_3)
#define MAPS 3
#define MAP1 _CustomShadowMap1
#define MAP2 _CustomShadowMap2
#define MAP3 _CustomShadowMap2
#define OFS1 _CustomPCFOffsets0
#if CASCADES == 3
#define OFS2 _CustomPCFOffsets0
#else
#define OFS2 _CustomPCFOffsets2
#endif
#define OFS3 OFS2
#elif defined(CUSTOM_SHADOW_MAPS_3_01)
#define MAPS 3
#define MAP1 _CustomShadowMap0
#define MAP2 _CustomShadowMap1
#define MAP3 _CustomShadowMap2
#define OFS1 _CustomPCFOffsets0
#define OFS2 _CustomPCFOffsets1
#define OFS3 _CustomPCFOffsets1
#elif defined(CUSTOM_SHADOW_MAPS_3_12)
#define MAPS 3
#define MAP1 _CustomShadowMap1
#define MAP2 _CustomShadowMap1
#define MAP3 _CustomShadowMap2
#define OFS1 _CustomPCFOffsets1
#define OFS2 _CustomPCFOffsets1
#define OFS3 _CustomPCFOffsets0
#elif defined(CUSTOM_SHADOW_MAPS_4)
#define MAPS 4
#define MAP1 _CustomShadowMap1
#define MAP2 _CustomShadowMap2
#define MAP3 _CustomShadowMap3
#define OFS1 _CustomPCFOffsets0
#define OFS2 _CustomPCFOffsets0
#define OFS3 _CustomPCFOffsets0
#else
#define MAPS 1
#define MAP1 _CustomShadowMap0
#define MAP2 _CustomShadowMap0
#define MAP3 _CustomShadowMap0
#define OFS1 _CustomPCFOffsets0
#define OFS2 _CustomPCFOffsets0
#define OFS3 _CustomPCFOffsets0
#endif

#if defined(CUSTOM_SHADOWS_PCF4)
#define PCF_NEAR true
#define PCF_FAR true
#elif defined(CUSTOM_SHADOWS_PCF4_FAR)
#define PCF_NEAR false
#define PCF_FAR true
#else
#define PCF_NEAR false
#define PCF_FAR false
#endif

uniform highp sampler2DShadow _CustomShadowMap0;
#if MAPS > 1
uniform highp sampler2DShadow _CustomShadowMap1;
#endif
#if MAPS > 2
uniform highp sampler2DShadow _CustomShadowMap2;
#endif
#if MAPS > 3
uniform highp sampler2DShadow _CustomShadowMap3;
#endif
uniform mat4 _World2CustomShadow0;
uniform mat4 _World2CustomShadow1;
uniform mat4 _World2CustomShadow2;
uniform mat4 _World2CustomShadow3;
uniform vec4 _CustomPCFOffsets0;
uniform vec4 _CustomPCFOffsets1;
uniform vec4 _CustomPCFOffsets2;
uniform vec4 _ShadowCascadeCenters;
uniform vec4 _ShadowCascadeSqHalfSizes;
uniform float _CustomShadowBias;
in vec3 v_world;
in float v_range;
layout(location = 0) out vec4 o_color;

float Lit(highp sampler2DShadow map, mat4 toShadow, vec4 offsets, bool pcf) {
    vec3 c = (toShadow * vec4(v_world, 1.0)).xyz;
    if (c.z >= 1.0) {
        return 1.0;  // beyond the cascade's far plane: nothing casts there
    }
    c.z -= _CustomShadowBias;
    if (!pcf) {
        return texture(map, c);
    }
    return 0.25 * (texture(map, c + vec3(offsets.xy, 0.0)) + texture(map, c + vec3(offsets.zw, 0.0)) +
                   texture(map, c - vec3(offsets.xy, 0.0)) + texture(map, c - vec3(offsets.zw, 0.0)));
}

void main() {
    vec4 d = vec4(v_range) - _ShadowCascadeCenters;
    d *= d;
    float lit = 1.0;
    if (d.x < _ShadowCascadeSqHalfSizes.x) {
        lit = Lit(_CustomShadowMap0, _World2CustomShadow0, _CustomPCFOffsets0, PCF_NEAR);
    }
#if CASCADES > 1
    else if (d.y < _ShadowCascadeSqHalfSizes.y) {
        lit = Lit(MAP1, _World2CustomShadow1, OFS1, PCF_FAR);
    }
#endif
#if CASCADES > 2
    else if (d.z < _ShadowCascadeSqHalfSizes.z) {
        lit = Lit(MAP2, _World2CustomShadow2, OFS2, PCF_FAR);
    }
#endif
#if CASCADES > 3
    else if (d.w < _ShadowCascadeSqHalfSizes.w) {
        lit = Lit(MAP3, _World2CustomShadow3, OFS3, PCF_FAR);
    }
#endif
    o_color = vec4(lit, lit, lit, 1.0);
}
