#version 330 core
// One triangle covering the screen on the far plane.
uniform mat4 uInvViewProj;
out vec4 vFar; // the far-plane point, homogeneous, so it interpolates exactly
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vFar = uInvViewProj * vec4(p, 1.0, 1.0);
    gl_Position = vec4(p, 1.0, 1.0);
}
