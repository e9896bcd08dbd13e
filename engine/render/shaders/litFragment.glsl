#version 330 core
// Ambient plus up to four directional lights; the first may be shadowed. Optional fog.
in vec3 vNormal;
in vec4 vColor;
in vec4 vLightPos;
in vec3 vWorld;
in float vReceive;
uniform int uLightCount;
uniform vec3 uLightDir[4];
uniform vec3 uLightColor[4];
uniform vec3 uAmbient;
uniform int uShadowMode;      // 0 none, 1 hard, 2 soft
uniform float uShadowStrength;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform vec3 uCameraPos;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;

float shadowAt(vec3 p) {
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0)
        return 1.0;
    float z = p.z - 0.0008;
    if (uShadowMode == 1)
        return texture(uShadowMap, vec3(p.xy, z));
    // Soft: two filtered taps half a texel apart, each comparing a 2 x 2 block.
    vec2 o = vec2(0.5, -0.5) * uShadowTexel;
    return 0.5 * (texture(uShadowMap, vec3(p.xy + o, z)) +
                  texture(uShadowMap, vec3(p.xy - o, z)));
}

void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing)
        n = -n;
    // A touch of sky from above keeps unlit sides readable.
    vec3 light = uAmbient * (0.8 + 0.2 * n.y);
    if (uLightCount > 0) {
        float d = max(dot(n, -uLightDir[0]), 0.0);
        // Only faces turned to the light can be shadowed.
        if (d > 0.0 && uShadowMode > 0 && vReceive > 0.5) {
            vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
            d *= mix(1.0, shadowAt(p), uShadowStrength);
        }
        light += uLightColor[0] * d;
    }
    for (int i = 1; i < uLightCount; ++i)
        light += uLightColor[i] * max(dot(n, -uLightDir[i]), 0.0);
    vec3 c = vColor.rgb * light;
    if (uFog != 0) {
        float dist = length(vWorld - uCameraPos) * uFogDensity;
        c = mix(uFogColor, c, exp(-dist * dist));
    }
    fragColor = vec4(c, vColor.a);
}
