#version 330 core
// Lit shapes, instanced: model matrix, normal matrix, colour and shadow flag per instance.
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec3 iN0;
layout(location = 7) in vec3 iN1;
layout(location = 8) in vec3 iN2;
layout(location = 9) in vec4 iColor;
layout(location = 10) in float iReceive;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLightPos;
out vec3 vWorld;
out float vReceive;
void main() {
    vec4 w = iModel * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iN0, iN1, iN2) * aNormal);
    vWorld = w.xyz;
    vNormal = n;
    vColor = iColor;
    vReceive = iReceive;
    vLightPos = uLightViewProj * vec4(w.xyz + n * uNormalOffset, 1.0);
    gl_Position = uViewProj * w;
}
