#version 120
// Square blocks of "size" (in texture coordinates), each the nearest of the
// sixteen colours of the home computer's palette. Distances are taken in
// whole 8-bit steps, so a colour equally near to two entries is a true tie,
// and a tie keeps the lower entry.
varying vec2 tc;
vertex:
void main()
{
    tc = 0.5 * (1.0 + gl_Vertex.xy);
    gl_Position = gl_Vertex;
}
fragment:
uniform sampler2D texture;
uniform float size;

const vec3 palette[16] = vec3[16](
    vec3(0.0, 0.0, 0.0),
    vec3(255.0, 255.0, 255.0),
    vec3(116.0, 67.0, 53.0),
    vec3(124.0, 172.0, 186.0),
    vec3(123.0, 72.0, 144.0),
    vec3(100.0, 151.0, 79.0),
    vec3(64.0, 50.0, 133.0),
    vec3(191.0, 205.0, 122.0),
    vec3(123.0, 91.0, 47.0),
    vec3(79.0, 69.0, 0.0),
    vec3(163.0, 114.0, 101.0),
    vec3(80.0, 80.0, 80.0),
    vec3(120.0, 120.0, 120.0),
    vec3(164.0, 215.0, 142.0),
    vec3(120.0, 106.0, 189.0),
    vec3(159.0, 159.0, 150.0));

void main()
{
    // A size from a document may lie below its range: no block is smaller.
    float block = max(size, 0.0001);
    vec4 s = texture2D(texture, floor(tc / block) * block);
    vec3 c = floor(s.rgb * 255.0 + 0.5);
    vec3 best = palette[0];
    vec3 d = c - best;
    float nearest = dot(d, d);
    for (int i = 1; i < 16; i++) {
        d = c - palette[i];
        float distance2 = dot(d, d);
        if (distance2 < nearest) {
            nearest = distance2;
            best = palette[i];
        }
    }
    gl_FragColor = vec4(best / 255.0, s.a);
}
