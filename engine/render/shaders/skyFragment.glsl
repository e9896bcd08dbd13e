#version 330 core
// The sky gradient by view direction: ground, horizon, sky.
in vec4 vFar;
uniform vec3 uCameraPos;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - uCameraPos);
    vec3 c;
    if (dir.y >= 0.0)
        c = mix(uHorizon, uSky, sqrt(dir.y));
    else
        c = mix(uHorizon, uGround, min(1.0, -dir.y * 4.0));
    fragColor = vec4(c, 1.0);
}
