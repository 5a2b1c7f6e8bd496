#version 120
#pragma optionNV (unroll all)
// Ambient occlusion from the depth buffer alone: sixteen fixed offsets, each
// reflected about a vector from a tiled noise texture, compare their depth
// with the pixel's; nearer samples occlude. The colour input gives alpha.
uniform sampler2D depthTexture;
uniform sampler2D noiseTexture;
uniform sampler2D colorTexture;
uniform float width;
uniform float height;
uniform float znear;
uniform float zfar;
uniform float kernelSize;
uniform float scale;
uniform float deltaSize;
varying vec2 tc;

const vec3 kernel[16] = vec3[16](
    vec3(0.53812504, 0.18565957, -0.43192),
    vec3(0.13790712, 0.24864247, 0.44301823),
    vec3(0.33715037, 0.56794053, -0.005789503),
    vec3(-0.6999805, -0.04511441, -0.0019965635),
    vec3(0.06896307, -0.15983082, -0.85477847),
    vec3(0.056099437, 0.006954967, -0.1843352),
    vec3(-0.014653638, 0.14027752, 0.0762037),
    vec3(0.010019933, -0.1924225, -0.034443386),
    vec3(-0.35775623, -0.5301969, -0.43581226),
    vec3(-0.3169221, 0.106360726, 0.015860917),
    vec3(0.010350345, -0.58698344, 0.0046293875),
    vec3(-0.08972908, -0.49408212, 0.3287904),
    vec3(0.7119986, -0.0154690035, -0.09183723),
    vec3(-0.053382345, 0.059675813, -0.5411899),
    vec3(0.035267662, -0.063188605, 0.54602677),
    vec3(-0.47761092, 0.2847911, -0.0271716));

// Eye distance over the far plane, from a depth-buffer value.
float linearDepth(float d)
{
    return 2.0 * znear / (zfar + znear - d * (zfar - znear));
}

void main()
{
    vec2 t = tc / 64.0 * vec2(width, height) * 16.0 + 0.5 / 64.0;
    vec3 jitter = normalize(texture2D(noiseTexture, t).rgb * 2.0 - 1.0);
    float depth = linearDepth(texture2D(depthTexture, tc).r);
    float acc = 0.0;
    for (int i = 0; i < 16; i++) {
        vec3 p = reflect(kernel[i] * kernelSize, jitter);
        float delta = linearDepth(texture2D(depthTexture, tc + p.xy).r) - depth;
        acc += scale * delta / (delta * delta * deltaSize + 1.0);
    }
    float ao = clamp(acc + 1.0, 0.0, 1.0);
    gl_FragColor = vec4(vec3(ao), texture2D(colorTexture, tc).a);
}
