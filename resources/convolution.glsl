#version 120
// A 3x3 kernel blended from the identity (interpolate 0) to the layer's own
// (interpolate 1), sampled radius texels apart, divided by sum, with the
// untouched input added back by add. Alpha is always the input's.
varying vec2 tc;
vertex:
void main()
{
    tc = 0.5 * (1.0 + gl_Vertex.xy);
    gl_Position = gl_Vertex;
}
fragment:
#define KERNEL_SIZE 9
uniform sampler2D texture;
uniform float width;
uniform float height;
uniform float kernel[KERNEL_SIZE];
uniform vec2 offset[KERNEL_SIZE];
uniform float sum;
uniform float radius;
uniform float interpolate;
uniform float add;

void main()
{
    float r = mix(1.0, radius, interpolate);
    vec2 step = vec2(r / width, r / height);
    vec4 colour = vec4(0.0, 0.0, 0.0, 1.0);
    for (int i = 0; i < KERNEL_SIZE; i++) {
        // The identity: weight 1 in the centre, offsets one texel apart.
        vec2 o = vec2(float(i - (i / 3) * 3) - 1.0, float(i / 3) - 1.0);
        float k = i == 4 ? 1.0 : 0.0;
        colour += texture2D(texture, tc + step * mix(o, offset[i], interpolate)) * mix(k, kernel[i], interpolate);
    }
    // A sum of 0 (within its range) would divide by zero: it reads as 1.
    float divisor = mix(1.0, sum == 0.0 ? 1.0 : sum, interpolate);
    colour.rgb /= divisor == 0.0 ? 1.0 : divisor;
    vec4 source = texture2D(texture, tc);
    colour.rgb += source.rgb * add;
    colour.a = source.a;
    gl_FragColor = colour;
}
