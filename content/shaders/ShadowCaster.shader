// Depth only: the cascade cameras draw the shadow casters with it into the
// shadow-map textures (no colour attachment).
@tag RenderType Opaque
uniform mat4 _ObjectToClip;

@vertex
layout(location = 0) in vec3 a_position;

void main() {
    gl_Position = _ObjectToClip * vec4(a_position, 1.0);
}

@fragment
void main() {
}
