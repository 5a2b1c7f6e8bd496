#version 120
// A zoom blur: samples evenly spaced from the offset point to the pixel
// itself, averaged and tinted; alpha stays the pixel's. One sample reads the
// pixel alone.
uniform sampler2D texture;
uniform vec2 offset;
uniform int samples;  // 1 to 512, kept so by the layer
uniform vec4 color;
uniform float strength;
varying vec2 tc;

void main()
{
    vec4 sum = vec4(0.0, 0.0, 0.0, 1.0);
    vec2 u = tc - offset;
    float last = float(samples - 1);
    for (int i = 0; i < 512; i++) {
        if (i >= samples) break;
        float along = samples > 1 ? float(i) / last : 1.0;
        sum += texture2D(texture, u * along + offset);
    }
    vec4 colour = sum / float(samples) * color * strength;
    colour.a = texture2D(texture, tc).a;
    gl_FragColor = colour;
}
