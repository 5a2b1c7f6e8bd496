#version 120
// A twist inside radius around offset; progress runs the twist up to its
// strongest at 0.5 and back down to nothing at 1.
uniform sampler2D texture;
uniform float radius;
uniform vec2 offset;
uniform float progress;
varying vec2 tc;

void main()
{
    vec2 uv = tc - offset;
    float dist = length(uv);
    if (dist < radius) {
        float percent = (radius - dist) / radius;
        float a = progress <= 0.5 ? progress / 0.5 : 1.0 - (progress - 0.5) / 0.5;
        float theta = percent * percent * a * 8.0 * 3.14;
        float s = sin(theta);
        float c = cos(theta);
        uv = vec2(dot(uv, vec2(c, -s)), dot(uv, vec2(s, c)));
    }
    gl_FragColor = texture2D(texture, uv + offset);
}
