#version 120
// The grey of blocks of downSample pixels raised to a power and exposed,
// mixed back towards the blocks by colorMix.
uniform sampler2D texture;
uniform float width;
uniform float height;
uniform float power;
uniform float exposure;
uniform float downSample;
uniform float colorMix;
varying vec2 tc;

void main()
{
    // A block is at least one pixel, whatever a document says.
    vec2 cell = vec2(max(downSample, 1.0) / width, max(downSample, 1.0) / height);
    vec4 o = texture2D(texture, floor(tc / cell) * cell);
    float g = (o.r + o.g + o.b) / 3.0;
    vec4 e = vec4(vec3(pow(g, power) * exposure), o.a);
    gl_FragColor = mix(e, o, colorMix);
}
