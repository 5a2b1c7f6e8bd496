#version 120
// One direction of a blur with triangle weights over plus and minus delta,
// the sample positions jittered per pixel so that few samples leave no bands.
// Alpha stays the pixel's.
uniform sampler2D texture;
uniform float iteration;  // samples each side; 1 to 128, kept so by the layer
uniform vec2 delta;
varying vec2 tc;

float random(vec3 scale, float seed)
{
    return fract(sin(dot(gl_FragCoord.xyz + seed, scale)) * 43758.5453 + seed);
}

void main()
{
    float jitter = random(vec3(12.9898, 78.233, 151.7182), 0.0);
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int k = 0; k <= 256; k++) {
        float t = float(k) - iteration;
        if (t > iteration) break;
        float p = (t + jitter - 0.5) / iteration;
        float w = 1.0 - abs(p);
        sum += w * texture2D(texture, tc + delta * p);
        total += w;
    }
    gl_FragColor = vec4(sum.rgb / total, texture2D(texture, tc).a);
}
